#!/usr/bin/env bash
# Installs what is missing, builds the program, prepares its data root and runs it.
# With an "auth.json" of your own in build/data/ (or LUMORA_AUTH pointing at one)
# it talks to the real service; without one it starts the local stand-in service
# with generated demo data and demo credentials.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j "$(nproc)" lumora
bash scripts/prepare-data.sh build/data

if [ -n "${LUMORA_AUTH:-}" ]; then install -m 0600 "$LUMORA_AUTH" build/data/auth.json; fi

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

datadir=build/data
if [ ! -s build/data/auth.json ]; then
  # The demo runs in its own copy of the data root, so its credentials never
  # stand in for an account of yours in build/data.
  echo "run: no build/data/auth.json: starting the demo stand-in service on loopback"
  demo=build/demo
  datadir=build/demo-data
  mkdir -p "$demo" "$datadir"
  cp -a build/data/. "$datadir/"
  install -m 0600 tools/fixtures/demo_auth.json "$datadir/auth.json"
  rm -f "$demo/service.out"
  bash tools/demo_service.sh "$demo" >"$demo/service.out" &
  pids+=($!)
  port=""
  for _ in $(seq 600); do
    port=$(awk '/^PORT /{print $2; exit}' "$demo/service.out" 2>/dev/null)
    [ -n "$port" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || { echo "run: the demo service did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$port" ] || { echo "run: the demo service did not report its port" >&2; exit 1; }
  export SPACETRACK_URL="https://127.0.0.1:$port"
  export CURL_CA_BUNDLE="$root/$demo/certs/ca.pem"
fi

if [ -z "${DISPLAY:-}" ]; then
  # No display: a private Xvfb, and the scripted tour drives the program through its
  # main road (with its own stand-in service), saving a screenshot at every step.
  display_num=77
  while [ -e "/tmp/.X${display_num}-lock" ]; do display_num=$((display_num + 1)); done
  Xvfb ":$display_num" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$display_num"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  status=0
  python3 tools/tour.py --build build --out build/tour || status=$?
  echo "run: the tour's screenshots and logs are in build/tour"
  exit $status
fi
LUMORA_DATA="$root/$datadir" build/lumora

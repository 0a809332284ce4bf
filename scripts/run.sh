#!/usr/bin/env bash
# Installs what is missing, builds the program, prepares its data root and runs it.
# Without a display it runs the scripted tour under a private Xvfb instead (the tour
# starts its own stand-in service and data). With an "auth.json" of your own in
# build/data/ (or LUMORA_AUTH pointing at one) it talks to the real service; without
# one it starts the local stand-in service with generated demo data and demo credentials.
#
# Helpers started in the background (the demo service and its data generator, the X
# server) run in a process group of their own; however the run ends (the program
# quits, an error, Ctrl-C), those groups are ended and half-written files removed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

groups=()     # process groups of the background helpers
partial=()    # files that only exist while something is being written
cleanup() {
  trap - EXIT INT TERM
  local g
  for g in "${groups[@]}"; do kill -TERM -- "-$g" 2>/dev/null || true; done
  for g in "${groups[@]}"; do
    for _ in $(seq 100); do kill -0 -- "-$g" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$g" 2>/dev/null || true
    wait "$g" 2>/dev/null || true
  done
  local f
  # shellcheck disable=SC2086  # the entries are glob patterns
  for f in "${partial[@]}"; do rm -f -- $f; done
}
trap cleanup EXIT
trap 'cleanup; exit 130' INT
trap 'cleanup; exit 143' TERM

# Starts a command in the background as the leader of a new process group.
start_group() {
  setsid "$@" &
  groups+=($!)
}

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j "$(nproc)" lumora
bash scripts/prepare-data.sh build/data

if [ -n "${LUMORA_AUTH:-}" ]; then install -m 0600 "$LUMORA_AUTH" build/data/auth.json; fi

if [ -z "${DISPLAY:-}" ]; then
  # No display: a private Xvfb, and the scripted tour drives the program through its
  # main road (with its own stand-in service), saving a screenshot at every step.
  display_num=77
  while [ -e "/tmp/.X${display_num}-lock" ]; do display_num=$((display_num + 1)); done
  start_group Xvfb ":$display_num" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1
  export DISPLAY=":$display_num"
  for _ in $(seq 600); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  status=0
  python3 tools/tour.py --build build --out build/tour || status=$?
  echo "run: the tour's screenshots and logs are in build/tour"
  exit $status
fi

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
  partial+=("$demo/satcat_*.json.tmp" "$demo/gp_*.json.tmp")
  start_group bash tools/demo_service.sh "$demo" >"$demo/service.out"
  port=""
  for _ in $(seq 6000); do
    port=$(awk '/^PORT /{print $2; exit}' "$demo/service.out" 2>/dev/null)
    [ -n "$port" ] && break
    kill -0 "${groups[-1]}" 2>/dev/null || { echo "run: the demo service did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$port" ] || { echo "run: the demo service did not report its port" >&2; exit 1; }
  export SPACETRACK_URL="https://127.0.0.1:$port"
  export CURL_CA_BUNDLE="$root/$demo/certs/ca.pem"
fi

(cd "$datadir" && LUMORA_DATA="$root/$datadir" "$root/build/lumora")

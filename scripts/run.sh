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

if [ ! -s build/data/auth.json ]; then
  echo "run: no auth.json: starting the demo stand-in service on loopback"
  demo=build/demo
  mkdir -p "$demo"
  bash tools/make_test_ca.sh "$demo/ca" >/dev/null
  [ -s "$demo/satcat.json" ] || python3 tools/make_catalogue.py --out-satcat "$demo/satcat.json" --out-gp "$demo/gp.json"
  rm -f "$demo/port.fifo"; mkfifo "$demo/port.fifo"
  python3 tools/standin_service.py --port 0 --cert "$demo/ca/server.pem" --key "$demo/ca/server.key" \
    --email demo@example.org --password demo-password \
    --satcat "$demo/satcat.json" --gp "$demo/gp.json" --throttle 4000000 >"$demo/port.fifo" &
  pids+=($!)
  read -r _ port <"$demo/port.fifo"
  printf '{ "email": "demo@example.org", "password": "demo-password" }\n' >build/data/auth.json
  chmod 600 build/data/auth.json
  export SPACETRACK_URL="https://127.0.0.1:$port"
  export CURL_CA_BUNDLE="$root/$demo/ca/ca.pem"
fi

if [ -z "${DISPLAY:-}" ]; then
  # No display: run under a private Xvfb and drive the program through its main road.
  Xvfb :77 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=:77
  sleep 1
  if [ -f tools/tour.py ]; then
    python3 tools/tour.py --build build --out build/tour
    exit $?
  fi
  (cd build/data && timeout 15 ../lumora) || true
  import -window root build/run-screenshot.png && echo "run: screenshot in build/run-screenshot.png"
  exit 0
fi
(cd build/data && ../lumora)

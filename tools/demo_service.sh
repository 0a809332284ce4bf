#!/usr/bin/env bash
# Starts the stand-in service for a demo: test certificates, a generated catalogue with its
# element sets (made once, then reused) and the demo credentials of tools/fixtures/demo_auth.json.
# Usage: tools/demo_service.sh [STATE_DIR]     (default: out/demo in the repository)
# The first line on standard output is "PORT <n>"; point the program at it with
#   SPACETRACK_URL=https://127.0.0.1:<n>  CURL_CA_BUNDLE=STATE_DIR/certs/ca.pem
# Environment: PORT (default 0 = any free port), THROTTLE bytes/s (default 4000000),
# OBJECTS (default 33000).
set -euo pipefail

tools=$(cd "$(dirname "$0")" && pwd)
state=${1:-"$tools/../out/demo"}
mkdir -p "$state"
state=$(cd "$state" && pwd)

"$tools/make_test_ca.sh" "$state/certs" >&2
objects=${OBJECTS:-33000}
if [ ! -s "$state/satcat_$objects.json" ] || [ ! -s "$state/gp_$objects.json" ]; then
  echo "demo_service: generating $objects objects in $state" >&2
  python3 "$tools/make_catalogue.py" --objects "$objects" \
    --out-satcat "$state/satcat_$objects.json.tmp" --out-gp "$state/gp_$objects.json.tmp"
  mv -f "$state/satcat_$objects.json.tmp" "$state/satcat_$objects.json"
  mv -f "$state/gp_$objects.json.tmp" "$state/gp_$objects.json"
fi

exec python3 "$tools/standin_service.py" \
  --port "${PORT:-0}" \
  --cert "$state/certs/server.pem" --key "$state/certs/server.key" \
  --credentials "$tools/fixtures/demo_auth.json" \
  --satcat "$state/satcat_$objects.json" --gp "$state/gp_$objects.json" \
  --throttle "${THROTTLE:-4000000}" \
  --log "$state/service.log"

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed time, starting
# from seeds made of the committed fixtures. A crash leaves its input in
# BUILD/fuzz-artifacts/ and makes the script fail.
#   usage: tests/fuzz/run.sh [BUILD_DIR] [SECONDS_EACH]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-fuzz}
seconds=${2:-20}
mkdir -p "$build"
build=$(cd "$build" && pwd)   # the fuzzers work in a temporary directory of their own

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMORA_FUZZ=ON -DLUMORA_BENCH=OFF >/dev/null
fuzzers=$(cd tests/fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
# shellcheck disable=SC2086
ninja -C "$build" $fuzzers >/dev/null

corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
python3 - "$corpus" <<'EOF'
import os, sys, glob
corpus = sys.argv[1]
fx = "tools/fixtures"
def put(name, seed, data):
    d = os.path.join(corpus, name)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, seed), "wb") as f:
        f.write(data)
def read(p):
    with open(p, "rb") as f:
        return f.read()
gp = sorted(glob.glob(f"{fx}/gp_*.json"))
satcat = sorted(glob.glob(f"{fx}/satcat_*.json"))
for p in gp:
    put("element_set_fuzz", os.path.basename(p), read(p))
for p in satcat + gp:
    put("catalogue_reader_fuzz", os.path.basename(p), read(p))
# Two bytes with the catalogue's length, the catalogue, then the element sets.
tiny_gp = read(f"{fx}/gp_tiny.json")
for p in satcat:
    s = read(p)[:65535]
    put("catalogue_load_fuzz", os.path.basename(p), bytes([len(s) & 255, len(s) >> 8]) + s + tiny_gp)
# A settings byte, then curl's standard error.
for p in (f"{fx}/curl_meter_ok.txt", f"{fx}/curl_meter_refused.txt", f"{fx}/login_failed.json"):
    for settings in (0, 4, 22 << 3, 0x80 | 9 << 3):
        put("progress_meter_fuzz", f"{os.path.basename(p)}.{settings}", bytes([settings]) + read(p))
EOF

status=0
for f in $fuzzers; do
  mkdir -p "$corpus/$f"
  echo "fuzz: $f for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
       "$build/$f" "$corpus/$f" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
       -max_len=16384 -artifact_prefix="$artifacts/$f-" -print_final_stats=1 >"$build/$f.log" 2>&1; then
    echo "fuzz: $f FAILED; see $build/$f.log and $artifacts/"
    tail -40 "$build/$f.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|cov:" "$build/$f.log" | tail -2 || true
  fi
done
exit $status

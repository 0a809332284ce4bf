#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: the unit
# tests (with the soak's short run), the tools' self-tests, the window tests and
# the scripted tour under a private Xvfb; then the unit tests and the tour again
# built with the address and undefined-behaviour sanitizers; then each fuzzer for
# a fixed time. The data root the tests need is prepared by ctest itself.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

bash scripts/install-deps.sh

SECONDS=0
echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j "$jobs"

# A private X server for the window tests, stopped whatever happens; its log stays
# with the build.
display_num=$((90 + RANDOM % 100))
while [ -e "/tmp/.X${display_num}-lock" ]; do display_num=$((display_num + 1)); done
Xvfb ":$display_num" -screen 0 1024x768x24 -nolisten tcp >"$root/build/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
export DISPLAY=":$display_num"
for _ in $(seq 600); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "test: the X server did not start (see build/xvfb.log)" >&2; exit 1; }

echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build and unit tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=ON -DLUMORA_BENCH=OFF >/dev/null
ninja -C build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L unit

echo "== scripted tour of the sanitizer build"
ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -R '^window\.tour_test$'

echo "== fuzzers, ${LUMORA_FUZZ_SECONDS:-20} s each (clang, libFuzzer)"
bash tests/fuzz/run.sh build-fuzz "${LUMORA_FUZZ_SECONDS:-20}"
echo "== all tests passed in ${SECONDS}s"

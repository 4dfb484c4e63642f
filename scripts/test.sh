#!/usr/bin/env bash
# The test command: install what is missing, build everything with warnings as errors
# (benchmarks included) and run the whole suite on Qt's offscreen platform; then build the
# fuzz harnesses with clang, ASan and UBSan and replay every seed through them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
fuzz_build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=$(nproc)

BUILD_DIR=$build "$root/scripts/build.sh" -DVELMORA_WERROR=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300

cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON \
  -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$fuzz_build" --target fuzzers --parallel "$jobs"
ctest --test-dir "$fuzz_build" --output-on-failure --parallel "$jobs" --timeout 300

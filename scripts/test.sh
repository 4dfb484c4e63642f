#!/usr/bin/env bash
# The test command: install what is missing, build everything with warnings as errors
# (benchmarks included) and run the whole suite on Qt's offscreen platform; then build the
# suite again with ASan and UBSan and run it, stopping at the first error; then build the fuzz
# harnesses with clang, ASan and UBSan and replay every harness over its corpus
# (fuzz/corpus/<harness>/: seeds and every finding kept). Any sanitizer report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
asan_build=${ASAN_BUILD_DIR:-$root/build-asan}
fuzz_build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=$(nproc)

BUILD_DIR=$build "$root/scripts/build.sh" -DVELMORA_WERROR=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 300

# Leaks inside the system's own libraries (fontconfig, Qt, glib, X11) are suppressed by name
# in lsan.supp; ours never are. The options also apply while the build lists the tests.
# Warnings were made errors above; GCC warns falsely on sanitized code, so not here.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0
cmake -S "$root" -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_WERROR=OFF -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$asan_build" --parallel "$jobs"
# The package is checked once, from the plain build: a sanitized one is never shipped.
ctest --test-dir "$asan_build" --output-on-failure --parallel "$jobs" --timeout 600 \
  --exclude-regex '^packaging\.'

# Every harness replays a corpus of its own: a harness without one would test nothing.
for source in "$root"/fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  if [ -z "$(ls -A "$root/fuzz/corpus/$name" 2>/dev/null)" ]; then
    echo "fuzz harness $name has no corpus in fuzz/corpus/$name/" >&2
    exit 1
  fi
done
cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON \
  -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$fuzz_build" --target fuzzers --parallel "$jobs"
ctest --test-dir "$fuzz_build" --output-on-failure --parallel "$jobs" --timeout 300

#!/usr/bin/env bash
# Installs what is missing, builds larkbench and runs every test (unit and command-line).
# With LARKBENCH_SANITIZE=1 it builds in build-asan/ under AddressSanitizer and
# UndefinedBehaviorSanitizer instead. With LARKBENCH_FUZZ=1 it builds the fuzz targets with clang
# in build-fuzz/ and runs each of them for a bounded number of executions from its seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
if [ "${LARKBENCH_FUZZ:-0}" = 1 ]; then
  dir=build-fuzz
  cmake -S . -B "$dir" -G Ninja -DLARKBENCH_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
    -DLARKBENCH_BENCH=OFF >/dev/null
  cmake --build "$dir" --target lark_fuzz
  # Two targets at a time, one per core.
  ctest --test-dir "$dir" --output-on-failure -R '^fuzz/' -j 2
  exit
fi
if [ "${LARKBENCH_SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  cmake -S . -B "$dir" -G Ninja -DLARKBENCH_SANITIZE=ON -DLARKBENCH_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  dir=build
  cmake -S . -B "$dir" -G Ninja >/dev/null
fi
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure

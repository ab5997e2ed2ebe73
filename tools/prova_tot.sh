#!/usr/bin/env bash
# Builds and runs every test: a normal build with warnings as errors, then a
# clang build of everything whose lock contracts clang checks
# (-Wthread-safety as an error), then the same tests under ThreadSanitizer and
# under AddressSanitizer with UBSan, then the fuzz targets and the stress
# program for a bounded time each.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

construeix() {
  local dir=$1
  shift
  # The tests are optional for a plain build; here they are the point.
  cmake -S . -B "$dir" -G Ninja -DTRAMELIQUORVAND_WERROR=ON \
    -DCMAKE_REQUIRE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_REQUIRE_FIND_PACKAGE_benchmark=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== build: RelWithDebInfo, warnings as errors"
construeix build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== build: clang, lock contracts checked (-Wthread-safety as an error)"
CC=clang CXX=clang++ construeix build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build-clang --output-on-failure -j "$jobs"

# The sanitizer builds leave the _mpi programs out: Open MPI's own
# libraries trip LSan and TSan. The core they share with the programs
# without _mpi stays tested here by its own tests.
echo "== build: ThreadSanitizer"
construeix build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRAMELIQUORVAND_SANITIZE=thread -DTRAMELIQUORVAND_BENCH=OFF \
  -DTRAMELIQUORVAND_MPI=OFF
# allocator_may_return_null: a block too large for the machine is refused,
# as without a sanitizer, instead of ending the test (the program probes
# for the memory a run's messages need).
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs"

echo "== build: AddressSanitizer + UndefinedBehaviorSanitizer"
construeix build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRAMELIQUORVAND_SANITIZE=address,undefined -DTRAMELIQUORVAND_BENCH=OFF \
  -DTRAMELIQUORVAND_MPI=OFF
ASAN_OPTIONS="detect_leaks=1 allocator_may_return_null=1" \
  UBSAN_OPTIONS="print_stacktrace=1" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

if [ -x tools/fuzz.sh ]; then
  echo "== fuzz targets"
  tools/fuzz.sh
fi
if [ -x tools/estres.sh ]; then
  echo "== stress runs"
  tools/estres.sh
fi
echo "== every test passed"

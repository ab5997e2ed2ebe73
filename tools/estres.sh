#!/usr/bin/env bash
# Builds the stress program under ThreadSanitizer in build-estres and runs it
# for a bounded time: many whole simulations on random networks, each checked
# against its invariants. Fails on the first violated invariant or data race.
#   tools/estres.sh [SECONDS] [SEED]     (defaults: 60, a different seed daily)
set -euo pipefail
cd "$(dirname "$0")/.."
segons=${1:-60}
llavor=${2:-$(date +%Y%m%d)}

dir=build-estres
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRAMELIQUORVAND_SANITIZE=thread -DTRAMELIQUORVAND_TESTS=OFF \
  -DTRAMELIQUORVAND_BENCH=OFF -DTRAMELIQUORVAND_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target estres

echo "== estres under ThreadSanitizer: ${segons} s, --llavor $llavor"
# Fewer hand-offs per run than the default: every one is a few lock and
# wake-up operations, which ThreadSanitizer makes many times slower.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$dir/estres" --execucions 1000000 --segons "$segons" --llavor "$llavor" \
  --salts 40000

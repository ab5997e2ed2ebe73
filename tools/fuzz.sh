#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan) in
# build-fuzz and runs each one for a bounded time on a copy of its seed
# corpus (fuzz/corpus/<target>, plus the sample networks in xarxes/).
# Fails on the first crash, leak, timeout or out-of-memory; the input that
# caused it is left in build-fuzz/fuzz/artefactes/.
#   tools/fuzz.sh [SECONDS_PER_TARGET]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
segons=${1:-60}

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz.sh: clang not found, fuzz targets skipped"
  exit 0
fi

dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAMELIQUORVAND_FUZZ=ON \
  -DTRAMELIQUORVAND_TESTS=OFF -DTRAMELIQUORVAND_BENCH=OFF \
  -DTRAMELIQUORVAND_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target fuzz_xarxa fuzz_dialeg fuzz_execucio \
  fuzz_resultats fuzz_arguments

treball="$dir/fuzz/corpus"
artefactes="$dir/fuzz/artefactes"
mkdir -p "$artefactes"

# The whole-run target reads three bytes (messages, protocol, seed) before
# the network file.
prepara_corpus() {
  local objectiu=$1 desti="$treball/$1"
  mkdir -p "$desti"
  cp fuzz/corpus/"$objectiu"/* "$desti"/ 2>/dev/null || true
  if [ -d xarxes ]; then
    for f in xarxes/*.net; do
      [ -f "$f" ] || continue
      case $objectiu in
        xarxa) cp "$f" "$desti/mostra_$(basename "$f")" ;;
        execucio) { printf '\x0a\x00\x01'; cat "$f"; } > "$desti/mostra1_$(basename "$f")"
                  { printf '\x0a\x01\x02'; cat "$f"; } > "$desti/mostra2_$(basename "$f")" ;;
      esac
    done
  fi
}

declare -A max_len=([xarxa]=4096 [dialeg]=256 [execucio]=2048 [resultats]=4096
                    [arguments]=512)
# The tools' parsers are small: at most 25 s each.
declare -A temps=([xarxa]=$segons [dialeg]=$segons [execucio]=$segons
                  [resultats]=$(( segons < 25 ? segons : 25 ))
                  [arguments]=$(( segons < 25 ? segons : 25 )))
estat=0
for objectiu in xarxa dialeg execucio resultats arguments; do
  prepara_corpus "$objectiu"
  registre="$dir/fuzz/$objectiu.log"
  echo "== fuzz_$objectiu: ${temps[$objectiu]} s"
  if ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=0" \
     UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
     "$dir/fuzz/fuzz_$objectiu" "$treball/$objectiu" \
       -max_total_time="${temps[$objectiu]}" -timeout=20 -rss_limit_mb=2048 \
       -max_len="${max_len[$objectiu]}" -print_final_stats=1 \
       -artifact_prefix="$artefactes/${objectiu}-" >"$registre" 2>&1; then
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units)' "$registre" || true
  else
    echo "fuzz_$objectiu FAILED; see $registre"
    grep -E 'ERROR|SUMMARY|fuzz:|Test unit written' "$registre" || tail -20 "$registre"
    estat=1
  fi
done
exit $estat

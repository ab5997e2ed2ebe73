#!/usr/bin/env bash
# experimenta_mpi --repartit under mpirun, against experimenta's sweep:
#   mpi/prova_experimenta_repartit.sh MPIEXEC BUILD SRC RANKS [MPIRUN ARGS...]
# - each run spread over RANKS ranks gives the rows of one process's sweep
#   in what does not hang on the order of the draws (the network, protocol,
#   messages, seed, state, deliveries, losses, rate, reason), and with no
#   hop limit every message is delivered;
# - a network that cannot be read gives experimenta's line and status, and
#   every rank ends; so does --csv-missatges, refused with --repartit (only
#   rank 0's hops would be recorded); experimenta itself refuses --repartit.
# shellcheck source=mpi/prova_comu.sh
. "$(dirname "$0")/prova_comu.sh"
mpi_q() {
  timeout 120 "$mpiexec" -q -np "$rangs" --oversubscribe --bind-to none \
    "${extra[@]}" "$build/experimenta_mpi" --repartit "$@"
}
# The columns that do not hang on the draws' order: xarxa..lliurats (1-9)
# and motiu..limit_salts (15-19); salts and distances (10-12) do, and the
# timings (13-14) differ anyway. The header is checked, so that a column
# added or moved shows here.
capcalera='xarxa,nodes,arestes,protocol,missatges,llavor,fils,estat,lliurats,salts,distancia_maxima,distancia_mitjana,segons,salts_per_segon,motiu,perduts,taxa_lliurament,fitxer,limit_salts'
fixes() { cut -d, -f1-9,15- "$1"; }

# shellcheck disable=SC2054  # the commas are the options' own
escombrat=(--protocol "1,2" --missatges "1,40" --repeticions 3
           --genera anell:9,16 "$src/xarxes/anell.net")
"$build/experimenta" "${escombrat[@]}" --csv "$dir/u.csv" > /dev/null ||
  falla "experimenta ha fallat"
mpi_q "${escombrat[@]}" --csv "$dir/m.csv" > /dev/null 2> "$dir/m.err" ||
  falla "experimenta_mpi --repartit ha fallat: $(cat "$dir/m.err")"
[[ $(head -n 1 "$dir/m.csv" | tr -d '\r') == "$capcalera" ]] ||
  falla "capcalera inesperada: $(head -n 1 "$dir/m.csv")"
grep -q '"' "$dir/m.csv" && falla "m.csv te camps entre cometes"
cmp -s <(fixes "$dir/u.csv") <(fixes "$dir/m.csv") ||
  falla "les files de --repartit no son les d'experimenta: $(diff <(fixes "$dir/u.csv") <(fixes "$dir/m.csv") | head -n 4)"
files=$(($(wc -l < "$dir/m.csv") - 1))
(( files == 2 * 2 * 3 * 3 )) || falla "$files files, se n'esperaven 36"
# No hop limit: a run is ok or refused (protocol 2 on a ring, before any
# hand-off: the others are told it does not go ahead); in an ok run every
# message is delivered, none lost, and the longest route is at least the
# mean and within the hops.
awk -F, 'NR > 1 && $8 == "ok" && ($9 != $5 || $16 != 0 || $10 < $11 ||
          $11 < $12 || ($5 > 0 && $11 < 1)) { print; m = 1 }
         NR > 1 && $8 != "ok" && $8 != "refusat" { print; m = 1 }
         END { exit m }' "$dir/m.csv" > "$dir/dolentes" ||
  falla "files que no compleixen els invariants: $(head -n 2 "$dir/dolentes")"
# Spread, the other ranks' agents draw from streams of their own: some
# run's hops differ from one process's (all 36 the same would mean the runs
# were not spread).
cmp -s <(cut -d, -f10 "$dir/u.csv") <(cut -d, -f10 "$dir/m.csv") &&
  falla "cap execucio repartida no fa altres salts que en un proces"
for e in ok refusat; do
  grep -q ",$e," "$dir/m.csv" || falla "cap execucio $e a l'escombrat"
done

# A network that cannot be read: experimenta's line and status.
"$build/experimenta" --repeticions 2 "$dir/no_hi_es.net" > /dev/null \
  2> "$dir/e_u.err"
eu=$?
inici=$SECONDS
mpi_q --repeticions 2 "$dir/no_hi_es.net" > /dev/null 2> "$dir/e_m.err"
em=$?
[[ $eu != 0 && $eu == "$em" ]] || falla "xarxa absent: estat $em, experimenta dona $eu"
cmp -s "$dir/e_u.err" "$dir/e_m.err" ||
  falla "xarxa absent: $(cat "$dir/e_m.err"), experimenta dona $(cat "$dir/e_u.err")"
[[ $(wc -l < "$dir/e_m.err") == 1 ]] || falla "xarxa absent: no es una linia"
# timeout's status 124 would show a rank left waiting; so does the time.
(( SECONDS - inici < 60 )) || falla "xarxa absent: el treball no ha acabat"
# Each message's record is refused, as an argument is: one line, status 2,
# every rank ended, no file made.
mpi_q "${escombrat[@]}" --csv-missatges "$dir/mm.csv" > /dev/null 2> "$dir/mm.err"
em=$?
[[ $em == 2 && $(wc -l < "$dir/mm.err") == 1 ]] ||
  falla "--csv-missatges: estat $em, $(cat "$dir/mm.err")"
grep -q '^experimenta: --csv-missatges: ' "$dir/mm.err" ||
  falla "--csv-missatges: $(cat "$dir/mm.err")"
[[ -e $dir/mm.csv ]] && falla "--csv-missatges refusat ha fet el fitxer"
# experimenta itself does not know the option.
"$build/experimenta" --repartit "${escombrat[@]}" > /dev/null 2> "$dir/r.err" &&
  falla "experimenta accepta --repartit"
grep -q -- '--repartit' "$dir/r.err" || falla "experimenta no nomena --repartit"

if (( fallides > 0 )); then
  echo "$fallides comprovacions fallides" >&2
  exit 1
fi
echo "experimenta_mpi --repartit amb $rangs rangs ${extra[*]}: tot correcte"

#!/usr/bin/env bash
# experimenta_mpi --repartit under mpirun, against experimenta's sweep:
#   mpi/prova_experimenta_repartit.sh MPIEXEC BUILD SRC RANKS [MPIRUN ARGS...]
# - each run spread over RANKS ranks gives the rows of one process's sweep
#   in what does not hang on the order of the draws (the network, protocol,
#   messages, seed, state, deliveries, losses, rate, reason), and with no
#   hop limit every message is delivered;
# - its --csv-missatges rows are one process's in what the draws do not
#   decide (each message in the order generated, its source, destination
#   and shortest path; its state with no hop limit) and agree with the
#   run's row (the delivered ones' hand-offs sum to its hops, a lost one
#   made the limit's); where the network fixes every route (protocol 2 on
#   a star or a complete network) the file is one process's to the byte;
# - a network that cannot be read gives experimenta's line and status, and
#   every rank ends; experimenta itself refuses --repartit.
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
# Each message's row but its hand-offs (9), and its state (8) when a hop
# limit leaves it to the draws.
fixes_missatges() { cut -d, -f"$2" "$1"; }
# A --csv-missatges file against its --csv file: every ok run has one row
# per message, numbered 1.. in order, each delivered or (under the limit
# $3, 0 for none) lost after exactly the limit's hand-offs; the delivered
# rows' count and hand-offs are the run's lliurats and salts, the lost
# ones' count its perduts; no row for a run that is not ok.
concorda() {
  tr -d '\r' < "$1" > "$dir/c_runs"
  tr -d '\r' < "$2" > "$dir/c_miss"
  awk -F, -v limit="$3" '
    FNR == 1 { next }
    NR == FNR {
      if ($8 == "ok") { k = $1 FS $4 FS $5 FS $6; n[k] = $5
                        l[k] = $9; s[k] = $10; p[k] = $16 }
      next
    }
    { k = $1 FS $2 FS $3 FS $4 }
    !(k in n) { print "fila d una execucio no ok: " $0; m = 1; next }
    $5 != ++vistes[k] { print "fora d ordre: " $0; m = 1 }
    $8 == "lliurat" { ll[k]++; ss[k] += $9; next }
    $8 == "perdut" && limit > 0 && $9 == limit { pp[k]++; next }
    { print "estat o salts: " $0; m = 1 }
    END {
      for (k in n)
        if (vistes[k] + 0 != n[k] || ll[k] + 0 != l[k] || ss[k] + 0 != s[k] ||
            pp[k] + 0 != p[k]) {
          print "execucio " k ": " vistes[k] + 0 " files, " ll[k] + 0 \
                " lliurats amb " ss[k] + 0 " salts, " pp[k] + 0 " perduts"
          m = 1
        }
      exit m
    }' "$dir/c_runs" "$dir/c_miss"
}

# shellcheck disable=SC2054  # the commas are the options' own
escombrat=(--protocol "1,2" --missatges "1,40" --repeticions 3
           --genera anell:9,16 "$src/xarxes/anell.net")
"$build/experimenta" "${escombrat[@]}" --csv "$dir/u.csv" \
  --csv-missatges "$dir/um.csv" > /dev/null || falla "experimenta ha fallat"
mpi_q "${escombrat[@]}" --csv "$dir/m.csv" --csv-missatges "$dir/mm.csv" \
  > /dev/null 2> "$dir/m.err" ||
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

# Each message's record, with no hop limit and under one. The one-process
# files are held to the same invariants, so a check that cannot hold shows.
cmp -s <(fixes_missatges "$dir/um.csv" 1-8,10) \
  <(fixes_missatges "$dir/mm.csv" 1-8,10) ||
  falla "--csv-missatges no son les files d'experimenta: $(diff <(fixes_missatges "$dir/um.csv" 1-8,10) <(fixes_missatges "$dir/mm.csv" 1-8,10) | head -n 4)"
for f in u m; do
  concorda "$dir/$f.csv" "$dir/${f}m.csv" 0 > "$dir/dolentes" ||
    falla "$f: --csv-missatges no concorda amb --csv: $(head -n 3 "$dir/dolentes")"
done
# shellcheck disable=SC2054
limitat=(--protocol "1,2" --missatges 60 --repeticions 2 --limit-salts 5
         --genera anell:12,30)
"$build/experimenta" "${limitat[@]}" --csv "$dir/lu.csv" \
  --csv-missatges "$dir/lum.csv" > /dev/null || falla "experimenta ha fallat"
mpi_q "${limitat[@]}" --csv "$dir/lm.csv" --csv-missatges "$dir/lmm.csv" \
  > /dev/null 2> "$dir/lm.err" ||
  falla "experimenta_mpi --repartit --limit-salts ha fallat: $(cat "$dir/lm.err")"
cmp -s <(fixes_missatges "$dir/lum.csv" 1-7,10) \
  <(fixes_missatges "$dir/lmm.csv" 1-7,10) ||
  falla "--limit-salts: --csv-missatges no son les files d'experimenta"
for f in lu lm; do
  concorda "$dir/$f.csv" "$dir/${f}m.csv" 5 > "$dir/dolentes" ||
    falla "$f: --csv-missatges no concorda amb --csv: $(head -n 3 "$dir/dolentes")"
done
grep -q ',perdut,' "$dir/lmm.csv" || falla "--limit-salts: cap missatge perdut"
# Routes the network fixes: the file of one process with one worker.
# shellcheck disable=SC2054
fixat=(--protocol 2 --missatges "1,80" --repeticions 2
       --genera estrella:9,40 --genera completa:7 "$src/xarxes/estrella.net")
"$build/experimenta" "${fixat[@]}" --fils 1 --csv-missatges "$dir/fu.csv" \
  > /dev/null || falla "experimenta ha fallat"
mpi_q "${fixat[@]}" --csv-missatges "$dir/fm.csv" > /dev/null 2> "$dir/fm.err" ||
  falla "experimenta_mpi --repartit ha fallat: $(cat "$dir/fm.err")"
cmp -s "$dir/fu.csv" "$dir/fm.csv" ||
  falla "rutes fixes: --csv-missatges no es el d'experimenta: $(diff "$dir/fu.csv" "$dir/fm.csv" | head -n 4)"
(( $(wc -l < "$dir/fm.csv") == 1 + 4 * 2 * (1 + 80) )) ||
  falla "rutes fixes: $(wc -l < "$dir/fm.csv") linies a --csv-missatges"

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
# experimenta itself does not know the option.
"$build/experimenta" --repartit "${escombrat[@]}" > /dev/null 2> "$dir/r.err" &&
  falla "experimenta accepta --repartit"
grep -q -- '--repartit' "$dir/r.err" || falla "experimenta no nomena --repartit"

if (( fallides > 0 )); then
  echo "$fallides comprovacions fallides" >&2
  exit 1
fi
echo "experimenta_mpi --repartit amb $rangs rangs ${extra[*]}: tot correcte"

#!/usr/bin/env bash
# experimenta_mpi as a user runs it under mpirun, checked against
# experimenta's one-process sweep:
#   mpi/prova_experimenta_mpi.sh MPIEXEC BUILD SRC RANKS [MPIRUN ARGS...]
# - a sweep dealt over RANKS ranks writes the CSVs (timing columns apart)
#   and the per-run files of one process's sweep; so do a shard (--tros)
#   and a sweep continued (--continua) from files cut short;
# - a refused argument, a network that cannot be read and --ajuda give
#   experimenta's own lines and statuses, and every rank ends;
# - a rank killed mid-sweep ends the job within seconds, non-zero, with no
#   process left and the rows written whole; --continua finishes the sweep;
# - SIGINT to rank 0 stops the sweep between runs with rank 0's line and
#   whole rows; --continua finishes it.
# shellcheck source=mpi/prova_comu.sh
. "$(dirname "$0")/prova_comu.sh"
# shellcheck source=mpi/pid_del_rang.sh
. "$(dirname "$0")/pid_del_rang.sh"

uni() { "$build/experimenta" "$@"; }
mpi() {
  timeout 120 "$mpiexec" -np "$rangs" --oversubscribe --bind-to none "${extra[@]}" \
    "$build/experimenta_mpi" "$@"
}
# mpirun -q: without it mpirun adds its own report of a rank that ended
# non-zero after experimenta's line.
mpi_q() {
  timeout 120 "$mpiexec" -q -np "$rangs" --oversubscribe --bind-to none "${extra[@]}" \
    "$build/experimenta_mpi" "$@"
}
# A runs CSV without its timing columns (segons, salts_per_segon); the
# sweeps here have no quoted field, which is checked.
sense_temps() {
  if grep -q '"' "$1"; then falla "$1 te camps entre cometes"; fi
  cut -d, -f1-12,15- "$1"
}
iguals() {  # REF PROVA: the runs, nodes' and messages' files and --sortida
  cmp -s <(sense_temps "$1.csv") <(sense_temps "$2.csv") ||
    falla "$2.csv no es com $1.csv"
  for s in _n.csv _m.csv; do
    cmp -s "$1$s" "$2$s" || falla "$2$s no es com $1$s"
  done
  if [[ -d $2_sortida ]]; then
    diff -r "$1_sortida" "$2_sortida" > /dev/null ||
      falla "$2_sortida no es com $1_sortida"
  fi
}
fitxers() {  # NOM: the output options of a sweep named NOM
  echo "--csv $dir/$1.csv --csv-nodes $dir/$1_n.csv --csv-missatges $dir/$1_m.csv"
}
# Processes are looked up in /proc, which needs no package of its own.
processos_amb() {  # TEXT: the pids whose command line holds TEXT
  local c
  for c in /proc/[0-9]*/cmdline; do
    tr '\0' ' ' 2>/dev/null < "$c" | grep -qF -- "$1" || continue
    c=${c#/proc/}
    [[ ${c%/cmdline} != "$$" && ${c%/cmdline} != "$BASHPID" ]] && echo "${c%/cmdline}"
  done
}
cap_proces_de() {  # TEXT: no process left whose command line holds TEXT
  sleep 0.2
  local queden
  queden=$(processos_amb "$1")
  [[ -z $queden ]] || falla "queden processos: $(echo "$queden" | tr '\n' ' ')"
}

# shellcheck disable=SC2054  # the commas are the options' own
escombrat=(--protocol "1,2" --missatges "1,30" --repeticions 3 --limit-salts 40
           --genera anell:8,12 "$src/xarxes/anell.net")

# --- The same sweep in one process and over the ranks -----------------------
# shellcheck disable=SC2046
uni "${escombrat[@]}" $(fitxers u) --sortida "$dir/u_sortida" > /dev/null ||
  falla "experimenta ha fallat"
# shellcheck disable=SC2046
mpi "${escombrat[@]}" $(fitxers m) --sortida "$dir/m_sortida" > /dev/null ||
  falla "experimenta_mpi ha fallat"
iguals "$dir/u" "$dir/m"
for t in 1/3 3/3; do
  n=${t%/*}
  # shellcheck disable=SC2046
  uni "${escombrat[@]}" --tros "$t" $(fitxers "ut$n") > /dev/null
  # shellcheck disable=SC2046
  mpi "${escombrat[@]}" --tros "$t" $(fitxers "mt$n") > /dev/null ||
    falla "experimenta_mpi --tros $t ha fallat"
  iguals "$dir/ut$n" "$dir/mt$n"
done
# Continued from the files cut short, one mid-row.
for s in .csv _n.csv _m.csv; do
  mida=$(stat -c %s "$dir/u$s")
  head -c $((mida * 2 / 5 + 3)) "$dir/u$s" > "$dir/c$s"
done
# shellcheck disable=SC2046
mpi "${escombrat[@]}" $(fitxers c) --continua > /dev/null ||
  falla "experimenta_mpi --continua ha fallat"
iguals "$dir/u" "$dir/c"
cap_proces_de "$dir"

# --- Errors: experimenta's line and status, every rank ended ---------------
casos=("--protocol 9 $src/xarxes/anell.net"
       "--continua $src/xarxes/anell.net"
       "--repeticions 2 $dir/no_hi_es.net"
       "--ajuda")
for c in "${casos[@]}"; do
  # shellcheck disable=SC2086
  uni $c > "$dir/e_u.out" 2> "$dir/e_u.err"
  eu=$?
  # shellcheck disable=SC2086
  mpi_q $c > "$dir/e_m.out" 2> "$dir/e_m.err"
  em=$?
  [[ $eu == "$em" ]] || falla "'$c': estat $em, experimenta dona $eu"
  cmp -s "$dir/e_u.err" "$dir/e_m.err" ||
    falla "'$c': errors $(cat "$dir/e_m.err"), experimenta dona $(cat "$dir/e_u.err")"
  [[ $(wc -l < "$dir/e_m.err") -le 1 ]] || falla "'$c': mes d'una linia"
  if [[ $c == --ajuda ]]; then
    if [[ ! -s $dir/e_m.out ]] || ! cmp -s "$dir/e_u.out" "$dir/e_m.out"; then
      falla "--ajuda no es el mateix"
    fi
  fi
done
cap_proces_de "$dir"

# --- A rank killed mid-sweep --------------------------------------------------
llarg=(--protocol 1 --missatges 1500 --repeticions $((rangs * 4))
       --genera anell:250)
# shellcheck disable=SC2046
uni "${llarg[@]}" $(fitxers lu) > /dev/null
# shellcheck disable=SC2046
"$mpiexec" -np "$rangs" --oversubscribe --bind-to none "${extra[@]}" \
  "$build/experimenta_mpi" "${llarg[@]}" $(fitxers lm) > /dev/null \
  2> "$dir/lm.err" &
job=$!
# Once a row is written, SIGKILL to rank 1 (found by the rank Open MPI
# gives each process in its environment).
for _ in $(seq 600); do
  [[ -s $dir/lm.csv && $(wc -l < "$dir/lm.csv") -ge 2 ]] && break
  sleep 0.05
done
if mort=$(pid_del_rang "$job" 1); then
  kill -KILL "$mort"
else
  falla "no s'ha trobat el rang 1"
fi
inici=$SECONDS
# The job must end by itself; past 30 s it is taken as hung and ended.
( sleep 30; kill -KILL "$job" 2>/dev/null ) &
vigia=$!
wait "$job"
estat=$?
kill "$vigia" 2>/dev/null
wait "$vigia" 2>/dev/null
[[ $estat != 0 ]] || falla "el treball amb un rang mort acaba amb estat 0"
(( SECONDS - inici < 20 )) || falla "el treball amb un rang mort ha trigat $((SECONDS - inici)) s"
[[ -s $dir/lm.err ]] || falla "cap linia d'error per al rang mort"
cap_proces_de "$dir"
# The rows written are a prefix of the whole sweep's (a last one may be cut:
# --continua drops it), and --continua makes the rest.
escrites=$(sense_temps "$dir/lm.csv" | grep -c $'\r$')
cmp -s <(sense_temps "$dir/lm.csv" | head -n "$escrites") \
       <(sense_temps "$dir/lu.csv" | head -n "$escrites") ||
  falla "les files escrites abans de la mort no son les de l'escombrat sencer"
# shellcheck disable=SC2046
mpi "${llarg[@]}" $(fitxers lm) --continua > /dev/null ||
  falla "--continua despres del rang mort ha fallat"
iguals "$dir/lu" "$dir/lm"
cap_proces_de "$dir"

# --- SIGINT to rank 0: the sweep stops between runs, its rows whole ---------
# Rank 0 itself is signalled, as a batch system signals its tasks: mpirun,
# signalled, passes SIGTERM on and kills the ranks soon after, so on a
# loaded machine rank 0's line may not be written in time.
# shellcheck disable=SC2046
"$mpiexec" -np "$rangs" --oversubscribe --bind-to none "${extra[@]}" \
  "$build/experimenta_mpi" "${llarg[@]}" $(fitxers li) > /dev/null \
  2> "$dir/li.err" &
job=$!
for _ in $(seq 600); do
  [[ -s $dir/li.csv && $(wc -l < "$dir/li.csv") -ge 2 ]] && break
  sleep 0.05
done
arrel=$(pid_del_rang "$job" 0) || falla "no s'ha trobat el rang 0"
kill -INT "${arrel:-$job}"
if wait "$job"; then falla "l'escombrat interromput acaba amb estat 0"; fi
grep -q '^experimenta: escombrat interromput pel senyal' "$dir/li.err" ||
  falla "cap linia d'interrupcio: $(cat "$dir/li.err")"
[[ $(tail -c 2 "$dir/li.csv" | od -An -c | tr -d ' ') == '\r\n' ]] ||
  falla "l'escombrat interromput deixa una fila a mitges"
escrites=$(wc -l < "$dir/li.csv")
(( escrites < $(wc -l < "$dir/lu.csv") )) ||
  falla "l'escombrat ha acabat abans del senyal"
cmp -s <(sense_temps "$dir/li.csv") <(sense_temps "$dir/lu.csv" | head -n "$escrites") ||
  falla "les files de l'escombrat interromput no son les de l'escombrat sencer"
cap_proces_de "$dir"
# shellcheck disable=SC2046
mpi "${llarg[@]}" $(fitxers li) --continua > /dev/null ||
  falla "--continua despres de l'interrupcio ha fallat"
iguals "$dir/lu" "$dir/li"

if (( fallides > 0 )); then
  echo "$fallides comprovacions fallides" >&2
  exit 1
fi
echo "experimenta_mpi amb $rangs rangs ${extra[*]}: tot correcte"

#!/bin/sh
# Faults of a job of build/trameliquorvand_mpi, run as a user runs it:
#  - a network file that cannot be read ends every process, with rank 0's
#    one error line and status 1;
#  - a process killed mid-run ends the whole job within seconds, with rank
#    0's one error line, a non-zero status, no process of it left, and
#    resultats.txt as it was.
# Usage: prova_fallades.sh MPIEXEC PROGRAMA GENERA_XARXA [MPIRUN OPTIONS...]
set -u
mpiexec=$1 programa=$2 genera=$3
shift 3
# shellcheck source=mpi/pid_del_rang.sh
. "$(dirname "$0")/pid_del_rang.sh"
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

falla() { echo "prova_fallades: $*" >&2; exit 1; }

# 1. Files rank 0 cannot read: one missing, one a folder.
mkdir carpeta.net
for xarxa in no_hi_es.net carpeta.net; do
  printf '10\n1\n%s\n' "$xarxa" |
    "$mpiexec" -q -np 3 --oversubscribe "$@" "$programa" --llavor 1 \
      > sortida 2> errors
  estat=$?
  [ "$estat" -eq 1 ] || falla "$xarxa: status $estat, expected 1"
  [ "$(wc -l < errors)" -eq 1 ] || falla "$xarxa: not one error line: $(cat errors)"
  grep -q "^trameliquorvand: .*$xarxa" errors ||
    falla "$xarxa: the line does not name the file: $(cat errors)"
done

# 2. Rank 1 killed while messages walk a ring of 3000 nodes (each walk takes
# millions of hops): the job ends, the earlier results file stays.
"$genera" anell 3000 -o anell.net || falla "genera_xarxa"
echo "resultats d'abans" > resultats.txt
printf '300\n1\nanell.net\n' > entrada
"$mpiexec" -q -np 2 --oversubscribe "$@" "$programa" --llavor 1 \
  < entrada > sortida 2> errors &
mpirun=$!
rang0="" rang1=""
n=0
while [ -z "$rang1" ] || [ -z "$rang0" ]; do
  rang0=$(pid_del_rang "$mpirun" 0) rang1=$(pid_del_rang "$mpirun" 1)
  n=$((n + 1))
  [ "$n" -lt 200 ] || { kill "$mpirun"; falla "no process of rank 1 found"; }
  sleep 0.1
done
# Mid-run: the messages are out once the generator's lines are.
n=0
until grep -q "GENERADOR DE MISSATGES" sortida 2>/dev/null &&
      [ "$(grep -c '=>' sortida)" -ge 300 ]; do
  n=$((n + 1))
  [ "$n" -lt 300 ] || break
  sleep 0.1
done
sleep 1
kill -9 "$rang1"
n=0
while kill -0 "$mpirun" 2>/dev/null; do
  n=$((n + 1))
  [ "$n" -lt 150 ] || { kill -9 "$mpirun" "$rang0"; falla "the job did not end within 15 s"; }
  sleep 0.1
done
wait "$mpirun"
estat=$?
[ "$estat" -ne 0 ] || falla "status 0 after a killed process"
# Rank 0's one line, written when mpirun ends it (-q keeps mpirun quiet).
# Over TCP, Open MPI's transport may first print its own lines about the
# reset connection, each "[host][[job,rank],...]": those are let through.
[ "$(grep -c "^trameliquorvand: .*MPI" errors)" -eq 1 ] &&
  [ "$(grep -v -c -e "^trameliquorvand: " -e "^\[" errors)" -eq 0 ] ||
  falla "not one error line: $(cat errors)"
# Rank 0 ends on mpirun's SIGTERM; it may be reaped just after mpirun.
n=0
while kill -0 "$rang0" 2>/dev/null; do
  n=$((n + 1))
  [ "$n" -lt 50 ] || { kill -9 "$rang0"; falla "rank 0 ($rang0) was left running"; }
  sleep 0.1
done
[ "$(cat resultats.txt)" = "resultats d'abans" ] || falla "resultats.txt changed"
grep -q "REP UN MISSATGE" sortida && grep -q "RESULTATS" sortida &&
  falla "the report was written"
echo "ok: one error line for an unreadable file; a killed rank ended the job (status $estat):"
cat errors

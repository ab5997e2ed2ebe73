# What the scripts that check experimenta_mpi under mpirun share, sourced
# as their first step with their own arguments still in place:
#   SCRIPT MPIEXEC BUILD SRC RANKS [MPIRUN ARGS...]
# It sets mpiexec, build, src, rangs and extra (the mpirun arguments) from
# them, makes the scratch folder $dir (removed when the script exits), and
# gives falla MESSAGE, which reports a failed check and counts it in
# $fallides; the script ends non-zero when that is not 0.
# shellcheck shell=bash
set -u
# shellcheck disable=SC2034  # the sourcing scripts use them
mpiexec=$1 build=$2 src=$3 rangs=$4
shift 4
# shellcheck disable=SC2034
extra=("$@")
dir=$(mktemp -d "${TMPDIR:-/tmp}/$(basename "$0" .sh).XXXXXX")
trap 'rm -rf "$dir"' EXIT
fallides=0
falla() { echo "FALLA: $*" >&2; fallides=$((fallides + 1)); }

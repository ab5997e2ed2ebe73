# Sourced by the scripts that signal one process of an MPI job (POSIX sh):
#   pid_del_rang PID RANK
# prints the process that the job's mpirun, PID, started with that rank
# (Open MPI gives each process its rank in its environment), and fails when
# none has it.
# shellcheck shell=sh
pid_del_rang() {
  for fill in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    if tr '\0' '\n' < /proc/"$fill"/environ 2>/dev/null |
        grep -qx "OMPI_COMM_WORLD_RANK=$2"; then
      echo "$fill"
      return 0
    fi
  done
  return 1
}

/*
 * Runs a request to completion inside comenca and parks its result in feta_ for espera to collect,
 * while the other ranks loop serving runs.
 */
#include "mpi/escombrat_repartit.h"

#include <exception>
#include <utility>

#include "mpi/repartit.h"

namespace trameliquorvand_mpi {

void executor_repartit::comenca(const experimenta::peticio_execucio& p) {
  // The run finishes before emplace is entered, so an exception from it leaves feta_ unchanged.
  feta_.emplace(p.index,
                executa_amb_arrel(comm_, mida_, [&](repartiment_arrel& a) {
                  return experimenta::executa_peticio(p, &a);
                }));
}

std::optional<std::pair<std::size_t, experimenta::resultat_execucio>>
executor_repartit::espera(const std::function<bool()>&) {
  // Empties feta_, so a result is given once.
  return std::exchange(feta_, std::nullopt);
}

int serveix_repartides(MPI_Comm comm, int rang, int mida,
                       unsigned treballadors) {
  // executa_secundari gives nothing once rank 0 says there is no run.
  while (executa_secundari(comm, rang, mida, treballadors)) {
  }
  return 0;
}

void acaba_repartides(MPI_Comm comm, int mida) {
  repartiment_arrel(comm, mida).tanca();
}

}  // namespace trameliquorvand_mpi

#include "mpi/espera.h"

namespace trameliquorvand_mpi {

void espera(MPI_Request& r) {
  espera_fins([&r] {
    int fet = 0;
    MPI_Test(&r, &fet, MPI_STATUS_IGNORE);
    return fet != 0;
  });
}

}  // namespace trameliquorvand_mpi

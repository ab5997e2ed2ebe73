#include "mpi/espera.h"

namespace trameliquorvand_mpi {

void espera(MPI_Request& r) {
  pausa p;
  for (;;) {
    int fet = 0;
    MPI_Test(&r, &fet, MPI_STATUS_IGNORE);
    if (fet != 0) return;
    p.dorm();
  }
}

}  // namespace trameliquorvand_mpi

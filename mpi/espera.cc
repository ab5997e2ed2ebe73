/*
 * Tests one MPI request between sleeps until it completes.
 */
#include "mpi/espera.h"

namespace trameliquorvand_mpi {

void espera(MPI_Request& r, int maxim) {
  espera_fins(
      [&r] {
        int fet = 0;
        // Completion sets a nonpersistent r to MPI_REQUEST_NULL.
        MPI_Test(&r, &fet, MPI_STATUS_IGNORE);
        return fet != 0;
      },
      maxim);
}

}  // namespace trameliquorvand_mpi

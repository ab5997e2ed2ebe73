/*
 * Starts MPI on construction and finalizes it on destruction, keeping the granted thread level,
 * rank and size.
 */
#include "mpi/entorn.h"

#include <mpi.h>

namespace trameliquorvand_mpi {

entorn_mpi::entorn_mpi(int* argc, char*** argv, int nivell) {
  MPI_Init_thread(argc, argv, nivell, &nivell_);
  MPI_Comm_rank(MPI_COMM_WORLD, &rang_);
  MPI_Comm_size(MPI_COMM_WORLD, &mida_);
}

entorn_mpi::~entorn_mpi() { MPI_Finalize(); }

}  // namespace trameliquorvand_mpi

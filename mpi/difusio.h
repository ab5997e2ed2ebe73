// What the process holding the dialogue sends every other process before a
// run spread over them, and in what order: a header (whether there is a run,
// and its parameters), then the network's lists, then the part of every
// node (particio.h), then whether the run goes ahead (not when it was refused or failed before its first hand-off). Every
// step is a broadcast from rank 0, waited on without holding a processor
// (espera.h): the others wait here while rank 0's dialogue waits for a
// person.
//
// Thread safety: the driver's thread, with no other thread calling MPI.
#ifndef MPI_DIFUSIO_H_
#define MPI_DIFUSIO_H_

#include <mpi.h>

#include <cstdint>
#include <vector>

#include "base/pagines_grans.h"
#include "trameliquorvand/matriu.h"

namespace trameliquorvand_mpi {

struct capcalera_execucio {
  std::int32_t hi_ha_execucio = 0;  // 0: no run; the others end
  std::int32_t num_nodes = 0;
  std::int32_t protocol = 1;
  std::int32_t num_missatges = 0;
  std::uint64_t llavor = 0;
  std::int64_t limit_salts = 0;
  std::int64_t num_veins = 0;  // the lists' length, every row's together
  // 1: the run records its hops (parametres_simulacio::salts), so each
  // message's number travels with it (enllac.h).
  std::int32_t numera_missatges = 0;
};

// Rank 0 sends h, the others receive it.
capcalera_execucio difon_capcalera(MPI_Comm comm, capcalera_execucio h);

// Rank 0 sends the lists of m; every other process receives them into its
// own copy, which it returns. The degrees go first (4 bytes a node), then
// the rows one after the other (4 bytes an entry), in pieces whose counts
// fit an int. Rank 0 returns the degrees it sent and no neighbours.
// REQUIRES: rank 0 passes the closed matrix h was made from; the others
// pass nullptr and the header they received.
struct llistes {
  std::vector<std::int32_t> graus;
  base::vector_gran<std::int32_t> veins;
};
llistes difon_llistes(MPI_Comm comm, const capcalera_execucio& h,
                      const trameliquorvand::tt* m);

// Rank 0 sends the part of every node (4 bytes a node), the others
// receive it; each returns it.
// REQUIRES: rank 0 passes h.num_nodes parts, the others nothing.
std::vector<std::int32_t> difon_particio(MPI_Comm comm,
                                         const capcalera_execucio& h,
                                         std::vector<std::int32_t> part);

// Rank 0 sends whether the run goes ahead, the others receive it.
bool difon_endavant(MPI_Comm comm, bool endavant);

}  // namespace trameliquorvand_mpi

#endif  // MPI_DIFUSIO_H_

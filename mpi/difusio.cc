/*
 * Every process of comm must make the same calls in the same order: rank 0's buffer is sent and
 * the others' is overwritten. The header goes first because its counts size the buffers of the
 * later broadcasts. Each broadcast is nonblocking and is waited on before its buffer is used or
 * released.
 */
#include "mpi/difusio.h"

#include <algorithm>
#include <climits>

#include "mpi/espera.h"
#include "mpi/particio.h"

namespace trameliquorvand_mpi {
namespace {

// Broadcasts n ints from rank 0 at p, in pieces whose counts fit an int.
void difon_enters(MPI_Comm comm, std::int32_t* p, std::size_t n) {
  constexpr std::size_t kPeca = std::size_t{1} << 28;
  // With n = 2^28 + 5 this makes two broadcasts, of 2^28 and 5 ints; with n = 0, none. All
  // processes must pass the same n, or their broadcasts would not pair up.
  for (std::size_t fet = 0; fet < n; fet += kPeca) {
    const auto peca = static_cast<int>(std::min(kPeca, n - fet));
    MPI_Request r;
    MPI_Ibcast(p + fet, peca, MPI_INT32_T, 0, comm, &r);
    espera(r);
  }
}

}  // namespace

capcalera_execucio difon_capcalera(MPI_Comm comm, capcalera_execucio h) {
  MPI_Request r;
  MPI_Ibcast(&h, static_cast<int>(sizeof h), MPI_BYTE, 0, comm, &r);
  espera(r);
  return h;
}

llistes difon_llistes(MPI_Comm comm, const capcalera_execucio& h,
                      const trameliquorvand::tt* m) {
  llistes l;
  const auto n = static_cast<std::size_t>(h.num_nodes);
  const auto e = static_cast<std::size_t>(h.num_veins);
  if (m != nullptr) {
    // Rank 0 sends from its own matrix, the degrees made for the send and
    // kept for the caller.
    l.graus = graus_de(*m);
    difon_enters(comm, l.graus.data(), n);
    // Without entries there is no first row to point at; the receivers' call with e = 0 broadcasts
    // nothing either, so the sides still match. The cast is for MPI's non-const parameter: the
    // root's buffer is only read.
    if (e > 0)
      difon_enters(comm, const_cast<std::int32_t*>(m->veins(1).data()), e);
    return l;
  }
  l.graus.resize(n);
  difon_enters(comm, l.graus.data(), n);
  l.veins.resize(e);
  difon_enters(comm, l.veins.data(), e);
  return l;
}

std::vector<std::int32_t> difon_particio(MPI_Comm comm,
                                         const capcalera_execucio& h,
                                         std::vector<std::int32_t> part) {
  part.resize(static_cast<std::size_t>(h.num_nodes));
  difon_enters(comm, part.data(), part.size());
  return part;
}

bool difon_endavant(MPI_Comm comm, bool endavant) {
  std::int32_t v = endavant ? 1 : 0;
  MPI_Request r;
  MPI_Ibcast(&v, 1, MPI_INT32_T, 0, comm, &r);
  espera(r);
  return v != 0;
}

}  // namespace trameliquorvand_mpi

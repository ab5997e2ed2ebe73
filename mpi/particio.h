// How a network's nodes are dealt to the processes of a run spread over
// them: in blocks of consecutive numbers whose degrees (plus one, so that a
// node without edges still counts) sum to about the same, so that each
// process holds about the same share of the edges and so of the hops. Every
// process computes the same blocks from the same degrees.
//
// Thread safety: pure functions.
#ifndef MPI_PARTICIO_H_
#define MPI_PARTICIO_H_

#include <cstdint>
#include <span>
#include <vector>

namespace trameliquorvand_mpi {

// The first node of each of `parts` blocks, then the network's node count
// plus one: block r is nodes primers[r]..primers[r + 1] - 1, possibly none.
// graus[k - 1] is node k's degree.
// REQUIRES: parts >= 1.
std::vector<std::int32_t> blocs_per_graus(std::span<const std::int32_t> graus,
                                          int parts);

// The block node `id` is in.
// REQUIRES: primers came from blocs_per_graus; 1 <= id < primers.back().
int bloc_de(const std::vector<std::int32_t>& primers, std::int32_t id);

}  // namespace trameliquorvand_mpi

#endif  // MPI_PARTICIO_H_

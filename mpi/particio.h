// How a network's nodes are dealt to the processes of a run spread over
// them. Each node weighs its degree plus one (so that a node without edges
// still counts), and every part holds about the same share of that load, so
// of the edges and of the hops. Two ways:
//
// - blocs_per_graus: blocks of consecutive numbers.
// - particio_per_veins: parts that keep neighbours together, so that fewer
//   hops cross between processes; any set of nodes per part. What a spread
//   run uses unless told otherwise: measured against the blocks by
//   bench/particions and bench/repartit_mpi (docs/performance.md).
//
// A process of a spread run holds its part's agents through a mapa_proces
// (below), made from the part of every node.
//
// Every process computes the same parts from the same lists: both depend
// only on the adjacency lists, never on the order the edges were stored in.
//
// Thread safety: pure functions.
#ifndef MPI_PARTICIO_H_
#define MPI_PARTICIO_H_

#include <cstdint>
#include <span>
#include <vector>

#include "trameliquorvand/matriu.h"
#include "trameliquorvand/repartiment.h"

namespace trameliquorvand_mpi {

// The degrees of m's nodes: element k - 1 is node k's (what
// blocs_per_graus takes).
std::vector<std::int32_t> graus_de(const trameliquorvand::tt& m);

// The first node of each of `parts` blocks, then the network's node count
// plus one: block r is nodes primers[r]..primers[r + 1] - 1, possibly none.
// graus[k - 1] is node k's degree. Every block weighs less than an even
// share (the total over `parts`) plus the heaviest node.
// REQUIRES: parts >= 1.
std::vector<std::int32_t> blocs_per_graus(std::span<const std::int32_t> graus,
                                          int parts);

// The block node `id` is in.
// REQUIRES: primers came from blocs_per_graus; 1 <= id < primers.back().
int bloc_de(const std::vector<std::int32_t>& primers, std::int32_t id);

// The heaviest a part of particio_per_veins or blocs_per_graus may be: an
// even share of `total` (rounded down) plus the larger of the heaviest
// node's weight and a 32nd of the share.
// REQUIRES: parts >= 1; total >= 0; mes_pesat >= 0.
std::int64_t carrega_permesa(std::int64_t total, std::int64_t mes_pesat,
                             int parts);

// A part for every node that keeps neighbours together: part[k - 1] is node
// k's, in 0..parts - 1 (some parts may be empty). How:
// 1. The parts grow one after another by breadth-first search (each node's
//    neighbours ascending): part r takes nodes until those given a part
//    weigh (r + 1) / parts of the whole (blocs_per_graus's rule on the
//    order they are taken in), and part r + 1 grows from the node where r
//    stopped, by a search of its own, so that it lies along r rather than
//    around it. The connected pieces come one after another by lowest
//    number, each entered at the node a first search from its
//    lowest-numbered node reached last (a node at its edge: a path or a
//    chain of clusters is then cut across). Nodes without a neighbour come
//    last, to fill the room left.
// 2. Rounds of label propagation, each node in turn in number order: it
//    moves to the part holding most of its neighbours if that part holds
//    more of them than its own, or as many and the move evens the two
//    parts' loads (ties: the lighter part, then the lower number); never
//    past the larger of an even share plus a 32nd and the heaviest part of
//    step 1, so within carrega_permesa. Each move cuts fewer edges or evens
//    the loads, so the rounds end; at most kRondesVeins.
// Time: two searches and a pass over the lists a round (about 2 s on a
// 10^6-node Barabasi-Albert network of m = 3, Release build). Memory
// besides the result: 4 bytes a node while growing, then 12 bytes a part.
// REQUIRES: m closed; 1 <= parts <= 2^24.
inline constexpr int kRondesVeins = 16;
std::vector<std::int32_t> particio_per_veins(const trameliquorvand::tt& m,
                                             int parts);

// The blocks of blocs_per_graus as a part for every node, in the form of
// particio_per_veins.
// REQUIRES: primers came from blocs_per_graus.
std::vector<std::int32_t> particio_de_blocs(
    const std::vector<std::int32_t>& primers);

enum class tipus_particio : std::int32_t { blocs, veins };

// The part of every node (element k - 1 node k's) under `tipus`: the blocks
// of blocs_per_graus or particio_per_veins.
// REQUIRES: m closed; 1 <= parts <= 2^24.
std::vector<std::int32_t> particio(const trameliquorvand::tt& m, int parts,
                                   tipus_particio tipus);

// What process `rang` holds of a partition: the part of every node (read
// on a hand-off to another process, for its destination), the blocks that
// say which nodes are its own and at what index (trameliquorvand::
// mapa_agents, read on every hop), and its own nodes ascending. 4 bytes a
// node, a quarter of a byte a node and 4 bytes an own node.
struct mapa_proces {
  std::vector<std::int32_t> part;
  std::vector<trameliquorvand::bloc_mapa> blocs;
  std::vector<std::int32_t> nodes;

  trameliquorvand::mapa_agents mapa() const { return {blocs, nodes}; }
  // The process holding node k.
  int proces_de(std::int32_t k) const {
    return part[static_cast<std::size_t>(k - 1)];
  }
};

// Made from the part of every node, which it keeps.
mapa_proces mapa_del_proces(std::vector<std::int32_t> part, int rang);

// What a partition comes to on a network.
struct mesura_particio {
  std::int64_t arestes = 0;   // edges between two different nodes
  std::int64_t tallades = 0;  // of them, those whose ends are in different parts
  std::int64_t carrega_total = 0;   // every node's degree plus one, summed
  std::int64_t carrega_maxima = 0;  // the heaviest part's
  std::int64_t node_mes_pesat = 0;  // the heaviest node's degree plus one
};

// REQUIRES: m closed; part.size() == m.num_nodes(); each part in
// 0..parts - 1.
mesura_particio mesura(const trameliquorvand::tt& m,
                       std::span<const std::int32_t> part, int parts);

}  // namespace trameliquorvand_mpi

#endif  // MPI_PARTICIO_H_

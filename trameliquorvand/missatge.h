// The message record that travels from node to node, its route record, and the
// list of messages used both for the generated messages and for each mailbox.
//
// Thread safety: none. A message and its route record belong to one holder at
// a time; the hand-off between nodes publishes every write made before it.
#ifndef TRAMELIQUORVAND_MISSATGE_H_
#define TRAMELIQUORVAND_MISSATGE_H_

#include <array>
#include <cstdint>
#include <vector>

#include "tad_llista/llista.h"

namespace trameliquorvand {

// The route record of one message: behaves as an array 1..N of 0 and 1, where
// element k is 1 when the message was sent to node k by the highest-rank rule
// since its last random hop. Only the marked positions are stored, so a record
// costs memory for its marks alone (none under the random walk).
class taula_rec {
 public:
  // `missatge` is the number of the message the record belongs to (1..,
  // in the order generated), which the record of hops names it by; it sits
  // here, once per message, so that the copies of a message stay as small.
  explicit taula_rec(std::int32_t num_nodes, std::int32_t missatge = 0)
      : num_nodes_(num_nodes), missatge_(missatge) {}

  std::int32_t missatge() const { return missatge_; }

  std::int32_t primer() const { return 1; }
  std::int32_t ultim() const { return num_nodes_; }

  // The element at k: 1 if marked, 0 otherwise.
  // REQUIRES: 1 <= k <= ultim().
  std::int32_t operator()(std::int32_t k) const;

  // Sets element k to 1.
  // REQUIRES: 1 <= k <= ultim().
  void marca(std::int32_t k);

  // Sets every element to 0.
  void esborra_tot() { marques_.clear(); }

 private:
  std::int32_t num_nodes_;
  std::int32_t missatge_;
  std::vector<std::int32_t> marques_;  // the positions holding 1, unordered
};

// A handle to a route record. Copies of a message share one record.
using tr = taula_rec*;

struct missatge {
  std::array<char, 20> info{};
  std::int32_t font = 0;   // the source node, 1..N once generated
  std::int32_t desti = 0;  // the destination node, 1..N once generated
  bool origen = false;     // the source has counted it as originated
  tr rec = nullptr;
  std::int64_t dist_max = 0;  // hand-offs made so far
};

// Copies every field of e1 into e2; the route record is shared, not copied.
void copiar_missatge(const missatge& e1, missatge& e2);

using llista_missatge = tad_llista::llista<missatge, copiar_missatge>;

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_MISSATGE_H_

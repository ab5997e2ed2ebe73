// The message record that travels from node to node, its route record, and the
// list of messages used both for the generated messages and for each mailbox.
//
// Thread safety: a message and its route record belong to one holder at a
// time; the hand-off between nodes publishes every write made before it. The
// pool of route records (obte_rec, torna_rec) may be used from any thread;
// its shared store takes its own lock.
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
// costs memory for its marks alone.
class taula_rec {
 public:
  explicit taula_rec(std::int32_t num_nodes = 0) : num_nodes_(num_nodes) {}

  // The number of the message the record belongs to (1.., in the order
  // generated) when the run records its hops, which name messages by it; 0
  // otherwise. Only then does every message hold a record.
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

  // The marked positions, in no order.
  const std::vector<std::int32_t>& marques() const { return marques_; }

 private:
  friend class reserva_rec;

  std::vector<std::int32_t> marques_;  // the positions holding 1, unordered
  std::int32_t num_nodes_;
  std::int32_t missatge_ = 0;          // the message's number, 0 if none
  std::uint32_t seguent_ = 0;          // while it waits in the pool
};

// A handle to a route record of the pool: its number there, from 1; 0 is no
// record. Copies of a message share one record.
using tr = std::uint32_t;
inline constexpr tr kSenseRec = 0;

// Route records for messages that are marked, from a pool: a message holds
// one from its first mark until its marks are cleared or it is delivered, so
// the records in use are those of the messages that have marks. Each thread
// keeps a few free records of its own and trades them with one shared store
// in batches, so that records flow freely between threads and none is
// allocated once the run has as many as it uses at once. A handle is a
// number, so that a message needs 30 bits for it, not a pointer.
//
// Thread safety: any thread; a record is handed back by whichever thread
// holds its message then, and read by whichever holds it (the hand-off
// publishes the record with the message).
//
// A record all zeros over 1..num_nodes, belonging to message `missatge` (0:
// none named). Throws std::bad_alloc when the store is empty and no block
// can be had.
tr obte_rec(std::int32_t num_nodes, std::int32_t missatge = 0);
// Gives r back to the pool; nothing for kSenseRec.
void torna_rec(tr r);
// The record r names.
// REQUIRES: r came from obte_rec and has not been given back.
taula_rec& taula_de(tr r);

// A message as it travels: the route and what the routing keeps. The text the
// generator gives every message ('h' and 19 blanks) is the same in all of
// them and read by none, so it is not carried; it is kInfo.
//
// 24 bytes. Its route record, as the routing sees it, is the mark in
// `primera_marca` and those after it: a second mark alone is held in the
// message too, and only from the third mark on (or when the run names its
// messages, for the number) does a message hold a record from the pool,
// which then holds every mark after the first. A message of the highest-rank
// rule seldom has more than two marks, so most never touch the pool, whose
// records another processor last wrote. Read and change the marks through
// marcat, marca and esborra_marques, the record through rec_de and posa_rec.
struct missatge {
  // The name is the program's vocabulary: the hop count, the hand-offs made
  // so far (the message's distance once delivered), not a maximum.
  std::int64_t dist_max = 0;
  std::int32_t font = 0;            // the source node, 1..N once generated
  std::int32_t desti = 0;           // the destination node, 1..N once generated
  std::int32_t primera_marca = 0;   // the first mark; 0 if none
  // What follows the first mark: 0 nothing; 2k the second mark k alone; 2r+1
  // the record r.
  std::uint32_t resta_marques : 31 = 0;
  std::uint32_t origen : 1 = false;  // the source has counted it as originated
};

// The largest record number and second mark that resta_marques holds.
inline constexpr std::uint32_t kMaxRestaMarques = (1u << 30) - 1;

// The record e holds, or kSenseRec.
inline tr rec_de(const missatge& e) {
  return (e.resta_marques & 1u) != 0 ? e.resta_marques >> 1 : kSenseRec;
}
// Gives e the record r (kSenseRec: none), in place of any marks after the
// first.
// REQUIRES: r <= kMaxRestaMarques (every number obte_rec gives).
inline void posa_rec(missatge& e, tr r) {
  e.resta_marques = r == kSenseRec ? 0u : (r << 1) | 1u;
}
// The second mark e holds by itself, 0 if none.
inline std::int32_t segona_marca(const missatge& e) {
  return (e.resta_marques & 1u) == 0
             ? static_cast<std::int32_t>(e.resta_marques >> 1)
             : 0;
}

// Element k of e's route record: 1 if marked, 0 otherwise.
inline std::int32_t marcat(const missatge& e, std::int32_t k) {
  if (e.primera_marca == k) return 1;
  const tr r = rec_de(e);
  if (r == kSenseRec) return segona_marca(e) == k ? 1 : 0;
  return taula_de(r)(k);
}
// The number of message e as its record holds it, 0 if it has none.
inline std::int32_t numero_missatge(const missatge& e) {
  const tr r = rec_de(e);
  return r != kSenseRec ? taula_de(r).missatge() : 0;
}
// Sets element k of e's route record to 1. Throws std::bad_alloc, changing
// nothing, when a record is needed and none can be had.
// REQUIRES: 1 <= k <= num_nodes.
void marca(missatge& e, std::int32_t k, std::int32_t num_nodes);
// Sets every element of e's route record to 0; its record goes back to the
// pool unless it holds the message's number.
void esborra_marques(missatge& e);
// For a message whose route ends here (delivered, lost, or handed to
// another process, which makes its own): no marks, and its record, the one
// that names it too, back to the pool. Without this a run that names its
// messages would keep a record per message for good.
inline void deixa_rec(missatge& e) {
  e.primera_marca = 0;
  if (const tr r = rec_de(e); r != kSenseRec) {
    torna_rec(r);
    posa_rec(e, kSenseRec);
  }
}

inline constexpr std::array<char, 20> kInfo = {'h', ' ', ' ', ' ', ' ', ' ', ' ',
                                               ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                               ' ', ' ', ' ', ' ', ' ', ' '};

// Copies every field of e1 into e2; the route record is shared, not copied.
void copiar_missatge(const missatge& e1, missatge& e2);

using llista_missatge = tad_llista::llista<missatge, copiar_missatge>;

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_MISSATGE_H_

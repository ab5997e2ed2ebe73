// The accounting a node does while it processes a message: origins and
// deliveries in its row of the results table, deliveries also in the
// statistics monitor with the trace line (and, under a hop limit, losses,
// which only leave the circulating count). Its hand-offs passed on are
// counted in its agent's frame and reach the row when its body rests or the
// run ends (node.h): a write per hop to a table that every processor writes
// would cost a cache miss a hop, and only the report, after every agent has
// ended, reads the rows.
//
// Thread safety: each function is called by the node's own agent only.
// Deliveries are made one at a time under the run's delivery lock, each
// whole, so deliveries at different nodes never interleave. lliura() does
// not wait for its delivery: it queues it, and whichever agent holds the
// delivery lock makes the queued ones in order, the last one of the run
// included, which records itself in the run and ends it.
#ifndef TRAMELIQUORVAND_COMPTABILITAT_H_
#define TRAMELIQUORVAND_COMPTABILITAT_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "trameliquorvand/estat.h"
#include "trameliquorvand/missatge.h"
#include "trameliquorvand/resultat.h"

namespace trameliquorvand {

inline constexpr char kTraca[] = "REP UN MISSATGE PER A ELL";

// A delivery, or a loss at the hop limit, queued to be made
// (comptabilitat.cc says how). 24 bytes: when the deliveries come faster
// than one thread can make them (a star under protocol 2), millions can wait
// at once.
struct peticio_lliurament {
  std::int32_t id = 0;
  // 1 once made; its maker touches it no more after that store.
  std::atomic<std::uint8_t> feta{0};
  bool perdut = false;  // a loss: leaves the circulating count only
  std::int64_t distancia = 0;
  peticio_lliurament* seguent = nullptr;  // in the run's queue
};

// A node's deliveries queued and not yet known to be made. Private to the
// node's agent, but for the flag each one's maker sets.
class lliuraments_pendents {
 public:
  lliuraments_pendents() = default;
  lliuraments_pendents(const lliuraments_pendents&) = delete;
  lliuraments_pendents& operator=(const lliuraments_pendents&) = delete;

 private:
  friend void lliura(estat_simulacio&, std::int32_t, const missatge&,
                     resultat&, lliuraments_pendents&);
  friend void lliura_de_fora(estat_simulacio&, std::int32_t, const missatge&,
                             lliuraments_pendents&);
  friend void perd(estat_simulacio&, std::int32_t, const missatge&,
                   lliuraments_pendents&);
  // Oldest first; they are made in that order. Elements never move. Made
  // at the node's first delivery: an empty deque already holds blocks, and
  // most agents of a large network deliver nothing for a long time.
  std::unique_ptr<std::deque<peticio_lliurament>> cua_;
};

// An origin counted in the node's row, which its agent alone writes while
// the run lasts.
inline void compta_origen(resultat& fila) { ++fila.mis_origen; }

// Delivers e at node id: counts it in the node's row `fila` and queues the
// delivery, which is made (the monitor, the trace line; for the run's last
// message, the record of it and the run's end) by this thread now or by
// the one holding the delivery lock. Throws std::bad_alloc when it cannot
// be queued.
// REQUIRES: `pendents` outlives every delivery queued in it: it is the
// node's, which lives until every agent of the run has ended.
void lliura(estat_simulacio& sim, std::int32_t id, const missatge& e,
            resultat& fila, lliuraments_pendents& pendents);

// A delivery at node id made by another process of a run spread over
// several (repartiment.h), whose row of the node counted it: queued here as
// lliura queues it, counted in no row. The process that keeps the monitor.
// REQUIRES: as lliura.
void lliura_de_fora(estat_simulacio& sim, std::int32_t id, const missatge& e,
                    lliuraments_pendents& pendents);

// Drops e at node id (the run's hop limit): queued like a delivery, it
// leaves the circulating count and counts as lost, with no trace line and
// no change to the received count or the distances. The run's last message
// may be a loss; it ends the run as the last delivery does.
// REQUIRES: as lliura.
void perd(estat_simulacio& sim, std::int32_t id, const missatge& e,
          lliuraments_pendents& pendents);

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_COMPTABILITAT_H_

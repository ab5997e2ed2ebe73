// The record of a run's hops: an observer that the agents call at every
// hand-off and every delivery, in the order they make them. Runs without one
// (the console program's) pay a null test per hop.
//
// Thread safety: the agents call salt() from their own threads, several at
// once; an implementation must lock what it keeps. Within one message the
// calls come in the order of its route: each hand-off is recorded before the
// message reaches the next node.
//
// Spread over processes (repartiment.h), the recorder is the process's that
// holds the dialogue: it hears its own agents' hand-offs and every
// message's end. The ends made in other processes reach it from its link
// thread, with their number and hand-offs (`salts`) but not how that node
// counted them (origen and passa false).
#ifndef TRAMELIQUORVAND_REGISTRE_SALTS_H_
#define TRAMELIQUORVAND_REGISTRE_SALTS_H_

#include <cstdint>

namespace trameliquorvand {

// One hop as the routing decided it, with how the node at `de` counted it,
// so a recorder never re-derives a protocol's counting rule.
struct salt_registrat {
  // 1..number of messages, in the order generated (the route record's
  // taula_rec::missatge).
  std::int32_t missatge = 0;
  std::int32_t de = 0;  // the node that took the decision
  std::int32_t a = 0;   // the next node; `de` itself for a delivery
  bool lliurat = false;  // delivered at `de`
  bool perdut = false;   // dropped at `de`, which is then also `a` (hop limit)
  bool origen = false;   // counted at `de` as originated (MIS ORIGEN)
  bool passa = false;    // counted at `de` as passing on (MIS INTERMEDIARI)
  // The hand-offs the message has made, this one included: for a delivery
  // or a loss, all it made (its distance), so a recorder that wants only
  // each message's end needs no other event.
  std::int64_t salts = 0;
};

class registre_salts {
 public:
  virtual ~registre_salts() = default;

  // A hand-off is recorded just before it is made, a delivery or a loss
  // just before its accounting.
  virtual void salt(const salt_registrat& s) = 0;
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_REGISTRE_SALTS_H_

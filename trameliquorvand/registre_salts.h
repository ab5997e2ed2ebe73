// The record of a run's hops: an observer that the agents call at every
// hand-off and every delivery, in the order they make them. Runs without one
// (the console program's) pay a null test per hop.
//
// Thread safety: the agents call salt() from their own threads, several at
// once; an implementation must lock what it keeps. Within one message the
// calls come in the order of its route: each hand-off is recorded before the
// message reaches the next node.
#ifndef TRAMELIQUORVAND_REGISTRE_SALTS_H_
#define TRAMELIQUORVAND_REGISTRE_SALTS_H_

#include <cstdint>

namespace trameliquorvand {

class registre_salts {
 public:
  virtual ~registre_salts() = default;

  // Message `missatge` (1..number of messages, in the order generated; its
  // route record's taula_rec::missatge) was handed by node `de` to node `a`
  // (lliurat false), or delivered at node `de`, which is then also `a`
  // (lliurat true). A hand-off is recorded just before it is made, a
  // delivery just before its accounting.
  virtual void salt(std::int32_t missatge, std::int32_t de, std::int32_t a,
                    bool lliurat) = 0;
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_REGISTRE_SALTS_H_

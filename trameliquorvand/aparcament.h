// A parking word: one owner thread sleeps on it while it has nothing to do,
// and a thread that has just given it something to do wakes it. The owner
// marks itself parked, looks once more for work, and sleeps only if there is
// none; the other thread, after publishing the work, clears the mark and, if
// it was the one that cleared it, wakes the owner. So at most one thread pays
// each wake, and a wake is never lost.
//
// Thread safety: aparca() only on the owner's thread; allibera() and
// desperta() from any thread. The work must be published, and looked for in
// aparca(), with sequentially consistent operations: then either the owner's
// last look sees the work or the publisher sees the mark.
#ifndef TRAMELIQUORVAND_APARCAMENT_H_
#define TRAMELIQUORVAND_APARCAMENT_H_

#include <atomic>
#include <cstdint>

namespace trameliquorvand {

class paraula_aparcament {
 public:
  // Owner only: marks itself parked and sleeps, unless hi_ha_feina(), asked
  // after the mark, is true; returns once woken or when there was work.
  template <class F>
  void aparca(F hi_ha_feina) {
    paraula_.store(1, std::memory_order_seq_cst);
    if (!hi_ha_feina()) paraula_.wait(1, std::memory_order_relaxed);
    paraula_.store(0, std::memory_order_relaxed);
  }

  // After publishing work for the owner: true when the owner was marked
  // parked and this caller cleared the mark, and so owes it desperta().
  bool allibera() {
    return paraula_.load(std::memory_order_seq_cst) != 0 &&
           paraula_.exchange(0, std::memory_order_seq_cst) != 0;
  }

  // Wakes the owner; owed by the caller whose allibera() returned true.
  void desperta() { paraula_.notify_one(); }

 private:
  std::atomic<std::int32_t> paraula_{0};
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_APARCAMENT_H_

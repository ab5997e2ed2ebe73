// The indexes a mailbox's owner hands runs in with (bustia.h): each names up
// to kMidaIndex intake entries of a run, so that the receiver reads their
// addresses at once and fetches the entries together instead of one after
// the other. An index belongs to the reserve that handed it out, which takes
// it back, lock-free, once the receiver has read it. A mailbox owns one, and
// so does each pool worker's share of the runs left with it (node.h,
// sortides).
//
// Thread safety: obte() only on the owner's thread (one thread at a time,
// the owner's turns being ordered); torna() from any thread.
#ifndef TRAMELIQUORVAND_RESERVA_INDEXS_H_
#define TRAMELIQUORVAND_RESERVA_INDEXS_H_

#include <array>
#include <atomic>
#include <cstddef>

#include "tad_llista/reserva_blocs.h"
#include "trameliquorvand/missatge.h"

namespace trameliquorvand {

class reserva_indexs {
 public:
  // The intake entries an index names.
  using entrada = llista_missatge::node;
  static constexpr int kMidaIndex = 16;

  // Up to kMidaIndex entries of a run, oldest first.
  struct index {
    entrada enllac;  // its place in an intake: only enllac.seguent is used
    index* seguent = nullptr;  // free, or on its way back to its owner
    reserva_indexs* propietari = nullptr;  // set by obte()
    int mida = 0;
    std::array<entrada*, kMidaIndex> entrades{};
  };

  reserva_indexs() = default;
  reserva_indexs(const reserva_indexs&) = delete;
  reserva_indexs& operator=(const reserva_indexs&) = delete;

  // Owner only: a free index of this reserve, nullptr when none can be had.
  // The indexes given back are taken in once the free ones run out.
  index* obte() noexcept;

  // Any thread: gives d back to its owner, d->propietari. d may be handed
  // out again from here on.
  static void torna(index* d) { d->propietari->rep(d); }

 private:
  static constexpr std::size_t kIndexsPerBloc = 8;

  void rep(index* d) {
    index* cap = tornats_.load(std::memory_order_relaxed);
    do {
      d->seguent = cap;
    } while (!tornats_.compare_exchange_weak(
        cap, d, std::memory_order_release, std::memory_order_relaxed));
  }

  // Written by whoever gives indexes back: those given back, for the owner
  // to take in.
  std::atomic<index*> tornats_{nullptr};
  // Owner only: free.
  tad_llista::reserva_blocs<index, kIndexsPerBloc> lliures_;
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_RESERVA_INDEXS_H_

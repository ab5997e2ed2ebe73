#include "trameliquorvand/despertador.h"

#include "trameliquorvand/node.h"

namespace trameliquorvand {

void despertador::encarrega(bustia& b) {
  if (b.per_despertar_.exchange(true, std::memory_order_acq_rel)) return;
  bustia* cap = cua_.load(std::memory_order_relaxed);
  do {
    b.seguent_per_despertar_ = cap;
  } while (!cua_.compare_exchange_weak(cap, &b, std::memory_order_seq_cst,
                                       std::memory_order_relaxed));
  // The push and this load against the waker's store of its word and its
  // look at the queue: at least one of the two sees the other.
  if (dorm_.load(std::memory_order_seq_cst) != 0 &&
      dorm_.exchange(0, std::memory_order_seq_cst) != 0)
    dorm_.notify_one();
}

void despertador::executa() {
  for (;;) {
    bustia* b = cua_.exchange(nullptr, std::memory_order_acquire);
    if (b == nullptr) {
      if (aturat_.load(std::memory_order_seq_cst)) return;
      dorm_.store(1, std::memory_order_seq_cst);
      if (cua_.load(std::memory_order_seq_cst) == nullptr &&
          !aturat_.load(std::memory_order_seq_cst))
        dorm_.wait(1, std::memory_order_relaxed);
      dorm_.store(0, std::memory_order_relaxed);
      continue;
    }
    while (b != nullptr) {
      bustia* seguent = b->seguent_per_despertar_;
      // Cleared before the wake: a sender that clears the owner's word
      // after this queues it again, and that wake comes after this one.
      b->per_despertar_.store(false, std::memory_order_seq_cst);
      b->desperta_propietari();
      b = seguent;
    }
  }
}

void despertador::atura() {
  aturat_.store(true, std::memory_order_seq_cst);
  if (dorm_.exchange(0, std::memory_order_seq_cst) != 0) dorm_.notify_one();
}

}  // namespace trameliquorvand

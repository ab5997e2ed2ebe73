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
  // Sequentially consistent, as the parking word needs (aparcament.h).
  if (dorm_.allibera()) dorm_.desperta();
}

void despertador::executa() {
  for (;;) {
    bustia* b = cua_.exchange(nullptr, std::memory_order_acquire);
    if (b == nullptr) {
      if (aturat_.load(std::memory_order_seq_cst)) return;
      dorm_.aparca([this] {
        return cua_.load(std::memory_order_seq_cst) != nullptr ||
               aturat_.load(std::memory_order_seq_cst);
      });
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
  if (dorm_.allibera()) dorm_.desperta();
}

}  // namespace trameliquorvand

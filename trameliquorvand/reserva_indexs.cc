/*
 * Hands out free indexes without touching tornats_, detaching the whole returned chain in one
 * exchange once none remain.
 */
#include "trameliquorvand/reserva_indexs.h"

#include <new>

namespace trameliquorvand {

reserva_indexs::index* reserva_indexs::obte() noexcept {
  if (lliures_.buida()) {
    // Acquire pairs with rep()'s release, making the seguent links visible here.
    index* d = tornats_.exchange(nullptr, std::memory_order_acquire);
    while (d != nullptr) {
      // Read before allibera takes d over.
      index* s = d->seguent;
      lliures_.allibera(d);
      d = s;
    }
  }
  try {
    index* d = lliures_.obte();
    d->propietari = this;
    return d;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace trameliquorvand

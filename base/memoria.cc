#include "base/memoria.h"

#include <cstdlib>

namespace base {
namespace {

// Through a volatile pointer, so the compiler cannot drop the probe as an
// allocation nobody uses.
void* (*volatile reserva_sistema)(std::size_t) = std::malloc;

}  // namespace

bool hi_ha_memoria(std::size_t bytes) {
  if (bytes == 0) return true;
  void* prova = reserva_sistema(bytes);
  if (prova == nullptr) return false;
  std::free(prova);
  return true;
}

}  // namespace base

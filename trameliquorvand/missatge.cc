#include "trameliquorvand/missatge.h"

#include <algorithm>

namespace trameliquorvand {

std::int32_t taula_rec::operator()(std::int32_t k) const {
  return std::find(marques_.begin(), marques_.end(), k) != marques_.end() ? 1
                                                                          : 0;
}

void taula_rec::marca(std::int32_t k) {
  if ((*this)(k) == 0) marques_.push_back(k);
}

void copiar_missatge(const missatge& e1, missatge& e2) { e2 = e1; }

}  // namespace trameliquorvand

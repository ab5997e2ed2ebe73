/*
 * Implements the statistics monitor as locked single-field stores and loads, with free functions
 * that forward to them. Each member takes mutex_ for its own access only, so two calls in a row
 * may see values from different moments. The free functions take no lock themselves and add no
 * atomicity.
 */
#include "dades/resultats.h"

namespace dades {

void resultats::set_mis_circulant(std::int64_t m) {
  base::bloqueig l(mutex_);
  mis_circulant_ = m;
}
void resultats::set_mis_rebuts(std::int64_t m) {
  base::bloqueig l(mutex_);
  mis_rebuts_ = m;
}
void resultats::set_distancia_maxima(std::int64_t m) {
  base::bloqueig l(mutex_);
  distancia_maxima_ = m;
}
void resultats::set_distancia_mitjana(float m) {
  base::bloqueig l(mutex_);
  distancia_mitjana_ = m;
}
// Replaces the stored sum; it does not add to it. If two callers both read 10 and then store 10 +
// 3 and 10 + 4, the result is 13 or 14 instead of 17, unless an outer lock spans both the read and
// the store.
void resultats::set_distancia_mitjana_ant(std::int64_t m) {
  base::bloqueig l(mutex_);
  distancia_mitjana_ant_ = m;
}
std::int64_t resultats::get_mis_circulant() const {
  base::bloqueig l(mutex_);
  // The value is copied out before l is destroyed, so the read happens under the lock.
  return mis_circulant_;
}
std::int64_t resultats::get_mis_rebuts() const {
  base::bloqueig l(mutex_);
  return mis_rebuts_;
}
std::int64_t resultats::get_distancia_maxima() const {
  base::bloqueig l(mutex_);
  return distancia_maxima_;
}
float resultats::get_distancia_mitjana() const {
  base::bloqueig l(mutex_);
  return distancia_mitjana_;
}
std::int64_t resultats::get_distancia_mitjana_ant() const {
  base::bloqueig l(mutex_);
  return distancia_mitjana_ant_;
}

void set_mis_circulant(resultats& b, std::int64_t m) { b.set_mis_circulant(m); }
void set_mis_rebuts(resultats& b, std::int64_t m) { b.set_mis_rebuts(m); }
void set_distancia_maxima(resultats& b, std::int64_t m) {
  b.set_distancia_maxima(m);
}
void set_distancia_mitjana(resultats& b, float m) {
  b.set_distancia_mitjana(m);
}
void set_distancia_mitjana_ant(resultats& b, std::int64_t m) {
  b.set_distancia_mitjana_ant(m);
}
std::int64_t get_mis_circulant(const resultats& b) {
  return b.get_mis_circulant();
}
std::int64_t get_mis_rebuts(const resultats& b) { return b.get_mis_rebuts(); }
std::int64_t get_distancia_maxima(const resultats& b) {
  return b.get_distancia_maxima();
}
float get_distancia_mitjana(const resultats& b) {
  return b.get_distancia_mitjana();
}
std::int64_t get_distancia_mitjana_ant(const resultats& b) {
  return b.get_distancia_mitjana_ant();
}

}  // namespace dades

// The run-wide statistics monitor: messages circulating and received, the
// largest distance, the running sum of distances and the average distance.
// It only stores and returns values; callers do the arithmetic.
//
// Thread safety: every operation takes the object's one lock (mutex_) for a
// single load or store, so each is atomic by itself and nothing more. A
// read-modify-write needs a lock of the caller's own around the whole sequence
// (the delivery lock of the simulation does that).
#ifndef DADES_RESULTATS_H_
#define DADES_RESULTATS_H_

#include <cstdint>

#include "base/sincronitzacio.h"

namespace dades {

// Counts, distances and sums are 64-bit so that long runs never wrap; values
// that fit 32 bits print exactly as 32-bit ones would.
class resultats {
 public:
  resultats() = default;
  resultats(const resultats&) = delete;
  resultats& operator=(const resultats&) = delete;

  void set_mis_circulant(std::int64_t m);
  void set_mis_rebuts(std::int64_t m);
  void set_distancia_maxima(std::int64_t m);
  void set_distancia_mitjana(float m);
  void set_distancia_mitjana_ant(std::int64_t m);
  std::int64_t get_mis_circulant() const;
  std::int64_t get_mis_rebuts() const;
  std::int64_t get_distancia_maxima() const;
  float get_distancia_mitjana() const;
  std::int64_t get_distancia_mitjana_ant() const;

 private:
  mutable base::mutex mutex_;
  std::int64_t mis_circulant_ GUARDED_BY(mutex_) = 0;
  std::int64_t mis_rebuts_ GUARDED_BY(mutex_) = 0;
  std::int64_t distancia_maxima_ GUARDED_BY(mutex_) = 0;
  float distancia_mitjana_ GUARDED_BY(mutex_) = 0.0f;
  // The name is the program's vocabulary; it holds the running sum of the
  // delivered messages' distances, not an earlier average.
  std::int64_t distancia_mitjana_ant_ GUARDED_BY(mutex_) = 0;
};

// The module-level operations every caller uses; each forwards to b.
void set_mis_circulant(resultats& b, std::int64_t m);
void set_mis_rebuts(resultats& b, std::int64_t m);
void set_distancia_maxima(resultats& b, std::int64_t m);
void set_distancia_mitjana(resultats& b, float m);
void set_distancia_mitjana_ant(resultats& b, std::int64_t m);
std::int64_t get_mis_circulant(const resultats& b);
std::int64_t get_mis_rebuts(const resultats& b);
std::int64_t get_distancia_maxima(const resultats& b);
float get_distancia_mitjana(const resultats& b);
std::int64_t get_distancia_mitjana_ant(const resultats& b);

}  // namespace dades

#endif  // DADES_RESULTATS_H_

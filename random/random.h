// The program's one stream of pseudo-random numbers: uniform single-precision
// draws in [0, 1) and whole numbers 1..maximo mapped from them.
//
// Thread safety: every member is safe to call from any number of threads at
// once. The stream is one atomic counter advanced by each draw and passed
// through a mixing function, so concurrent draws never tear the state and no
// lock is taken; the order in which threads draw decides who gets which value.
#ifndef RANDOM_RANDOM_H_
#define RANDOM_RANDOM_H_

#include <atomic>
#include <chrono>
#include <cstdint>

namespace aleatori {

class generador {
 public:
  // Two generators built from the same seed give the same sequence of draws.
  explicit generador(std::uint64_t llavor);

  generador(const generador&) = delete;
  generador& operator=(const generador&) = delete;

  // The next value, uniform over [0, 1) in steps of 2^-24 (every value is an
  // exact float). Advances the stream by one draw.
  float float_random();

  // A whole number in 1..maximo, mapped from exactly one float_random draw by
  // positive_random_de. For maximo < 1 the result is 1.
  std::int32_t positive_random(std::int32_t maximo);

 private:
  std::atomic<std::uint64_t> comptador_;
};

// The mapping of one draw r in [0, 1] onto 1..maximo: (maximo - 1) * r formed
// exactly in double precision, rounded to nearest with halves away from zero,
// plus 1. The two end values each get half the share of an inner value.
// For maximo < 1 (no valid range) it returns 1.
std::int32_t positive_random_de(float r, std::int32_t maximo);

// The seed taken from the time of day: the seconds since local midnight,
// rounded to nearest with halves up, so a value in 0..86400.
// REQUIRES: 0 <= des_de_mitjanit < 24 h.
std::uint64_t llavor_de_hora(std::chrono::nanoseconds des_de_mitjanit);

}  // namespace aleatori

#endif  // RANDOM_RANDOM_H_

// The program's one stream of pseudo-random numbers: uniform single-precision
// draws in [0, 1) and whole numbers 1..maximo mapped from them.
//
// Thread safety: every member of generador is safe to call from any number of
// threads at once. The stream is one atomic counter advanced by each draw and
// passed through a mixing function, so concurrent draws never tear the state
// and no lock is taken; the order in which threads draw decides who gets
// which value. A tram belongs to one thread and claims the draws in blocks.
#ifndef RANDOM_RANDOM_H_
#define RANDOM_RANDOM_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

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
  friend class tram;
  // The counter's value before the stream's first draw.
  std::uint64_t origen() const { return origen_; }
  // Claims the next n draws of the stream at once; returns the counter
  // value just before the first of them.
  std::uint64_t reserva(std::uint64_t n);
  // The draw for counter value x.
  static float valor(std::uint64_t x);

  // Read by every tram that saves its place; on a line of its own, away
  // from the counter that every tram's claim writes.
  const std::uint64_t origen_;
  alignas(64) std::atomic<std::uint64_t> comptador_;
};

// One thread's share of a generator's stream: it claims the stream's draws
// kDraws at a time with one atomic step and hands them out in order, so that
// threads drawing all the time do not meet on the shared counter at every
// draw. Every value it returns is a draw of the one stream, each given once;
// the draws claimed and not yet handed out when a tram is destroyed are left
// unused.
//
// Thread safety: one thread at a time (the owner); the generator behind it
// may be shared with any number of threads and trams.
class tram {
 public:
  static constexpr std::uint64_t kDraws = 64;

  // Where a tram stands in its generator's stream, in one word, for an
  // owner that keeps its tram only while it draws: a tram made again from
  // it (with the same generator) goes on with the same draws, those it had
  // claimed and not handed out first. The word is the stream position of
  // its last draw handed out and how many it still holds; 0 for a tram
  // that holds none.
  struct estat {
    std::uint64_t paraula = 0;
    bool operator==(const estat&) const = default;
  };
  // Positions below this fit the word: 2^57 draws, decades of drawing.
  static constexpr std::uint64_t kMaxPosicio = std::uint64_t{1} << 57;

  // `g` must outlive the tram.
  explicit tram(generador& g) : g_(g) {}
  // The tram that `e`, from a tram of `g`, describes.
  tram(generador& g, estat e);

  // This tram's state, or none once its position is past kMaxPosicio.
  std::optional<estat> desa() const;

  tram(const tram&) = delete;
  tram& operator=(const tram&) = delete;

  // As generador::float_random and generador::positive_random, from the
  // draws this tram holds (claiming more when it runs out).
  float float_random();
  std::int32_t positive_random(std::int32_t maximo);

 private:
  generador& g_;
  std::uint64_t seguent_ = 0;  // counter value of the last draw handed out
  std::uint64_t queden_ = 0;   // draws claimed and not yet handed out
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

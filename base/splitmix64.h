// SplitMix64: a 64-bit counter advanced by the golden-ratio step, each value
// passed through a mixing finaliser. Consecutive counter values map to
// well-mixed, statistically independent outputs, and the stream is fixed by
// these constants alone, so a seed gives the same values with any compiler
// or standard library. The program's random source and the network
// generator both draw from it.
//
// Thread safety: barreja is a pure function; a splitmix64 belongs to one
// thread at a time.
#ifndef BASE_SPLITMIX64_H_
#define BASE_SPLITMIX64_H_

#include <cstdint>

namespace base {

// The step between two counter values.
inline constexpr std::uint64_t kPasSplitMix64 = 0x9E3779B97F4A7C15ULL;

// The finaliser: the output for counter value z.
constexpr std::uint64_t barreja_splitmix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

class splitmix64 {
 public:
  explicit constexpr splitmix64(std::uint64_t llavor) : estat_(llavor) {}

  // Advances the counter by one step and returns its mixed value.
  constexpr std::uint64_t seguent() {
    estat_ += kPasSplitMix64;
    return barreja_splitmix64(estat_);
  }

 private:
  std::uint64_t estat_;
};

}  // namespace base

#endif  // BASE_SPLITMIX64_H_

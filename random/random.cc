#include "random/random.h"

#include <algorithm>
#include <cmath>

#include "base/splitmix64.h"

namespace aleatori {
namespace {

// The stream is SplitMix64's: the counter advances by its step and each
// value is mixed by its finaliser.
constexpr std::uint64_t kPas = base::kPasSplitMix64;
constexpr std::uint64_t barreja(std::uint64_t z) {
  return base::barreja_splitmix64(z);
}

}  // namespace

// The inverse of kPas modulo 2^64 (it is odd), by Newton's iteration: each
// step doubles the bits that are right, from 3 (x = kPas is its own inverse
// modulo 8).
constexpr std::uint64_t invers_imparell(std::uint64_t a) {
  std::uint64_t x = a;
  for (int k = 0; k < 5; ++k) x *= 2 - a * x;
  return x;
}
constexpr std::uint64_t kInversPas = invers_imparell(kPas);
static_assert(kPas * kInversPas == 1);

// Bits of a tram's word for the draws it holds (at most kDraws).
constexpr unsigned kBitsQueden = 7;

generador::generador(std::uint64_t llavor)
    : origen_(barreja(llavor)), comptador_(origen_) {}

float generador::valor(std::uint64_t x) {
  // The top 24 bits fill a float's mantissa exactly.
  return static_cast<float>(barreja(x) >> 40) * 0x1.0p-24f;
}

std::uint64_t generador::reserva(std::uint64_t n) {
  return comptador_.fetch_add(n * kPas, std::memory_order_relaxed);
}

float generador::float_random() { return valor(reserva(1) + kPas); }

float tram::float_random() {
  if (queden_ == 0) {
    seguent_ = g_.reserva(kDraws);
    queden_ = kDraws;
  }
  --queden_;
  seguent_ += kPas;
  return generador::valor(seguent_);
}

tram::tram(generador& g, estat e) : g_(g) {
  static_assert(tram::kDraws < (1u << kBitsQueden));
  queden_ = e.paraula & ((1u << kBitsQueden) - 1);
  if (queden_ != 0)
    seguent_ = g.origen() + (e.paraula >> kBitsQueden) * kPas;
}

std::optional<tram::estat> tram::desa() const {
  // With no draw held the position does not matter: the next draw claims
  // a new block.
  if (queden_ == 0) return estat{};
  const std::uint64_t posicio = (seguent_ - g_.origen()) * kInversPas;
  if (posicio >= kMaxPosicio) return std::nullopt;
  return estat{posicio << kBitsQueden | queden_};
}

std::int32_t tram::positive_random(std::int32_t maximo) {
  return positive_random_de(float_random(), maximo);
}

std::int32_t generador::positive_random(std::int32_t maximo) {
  return positive_random_de(float_random(), maximo);
}

std::int32_t positive_random_de(float r, std::int32_t maximo) {
  if (maximo < 1) return 1;
  const float a = static_cast<float>(maximo - 1);
  const double p = static_cast<double>(a) * static_cast<double>(r);
  const auto n = static_cast<std::int64_t>(std::floor(p + 0.5));
  // a is rounded to float; for maximo above 2^24 the product can land one
  // past maximo - 1, so keep the result inside its range.
  return static_cast<std::int32_t>(std::min<std::int64_t>(n + 1, maximo));
}

std::uint64_t llavor_de_hora(std::chrono::nanoseconds des_de_mitjanit) {
  constexpr std::int64_t kNsPerSegon = 1'000'000'000;
  const std::int64_t s = des_de_mitjanit.count();
  std::int64_t q = s / kNsPerSegon;
  const std::int64_t r = s - q * kNsPerSegon;
  if (2 * r >= kNsPerSegon) ++q;
  return static_cast<std::uint64_t>(q);
}

}  // namespace aleatori

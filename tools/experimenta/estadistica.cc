/*
 * Summarises a list of figures as mean, sample deviation and 95 % half-width, working out the t
 * quantile on each call. calcula_estadistica asks t_student_95 for n - 1 degrees of freedom, which
 * bisects on the two-sided tail, itself an incomplete beta function evaluated by continued
 * fraction. Nothing is kept between calls.
 */
#include "tools/experimenta/estadistica.h"

#include <cmath>

namespace experimenta {
namespace {

// The continued fraction of the regularized incomplete beta function
// (modified Lentz's method); converges fast for x < (a + 1) / (a + b + 2).
double fraccio_beta(double a, double b, double x) {
  constexpr double kPetit = 1e-300;
  constexpr double kEpsilon = 1e-15;
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  // A value too near zero is replaced by kPetit, here and in the loop, so that the divisions by c
  // and d stay finite.
  if (std::fabs(d) < kPetit) d = kPetit;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 10000; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kPetit) d = kPetit;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kPetit) c = kPetit;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kPetit) d = kPetit;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kPetit) c = kPetit;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < kEpsilon) break;
  }
  return h;
}

// I_x(a, b). REQUIRES: a, b > 0 and 0 <= x <= 1.
double beta_regularitzada(double a, double b, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double ln_front = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                          a * std::log(x) + b * std::log1p(-x);
  const double front = std::exp(ln_front);
  // Past this point the fraction converges slowly, so I_x(a, b) = 1 - I_(1-x)(b, a) is used. With
  // graus = 1 and t = 1, x = 0.5 meets the limit 1.5 / 3 and takes the second branch, giving 0.5.
  if (x < (a + 1.0) / (a + b + 2.0)) return front * fraccio_beta(a, b, x) / a;
  return 1.0 - front * fraccio_beta(b, a, 1.0 - x) / b;
}

// P(|T| > t) for t >= 0.
double cua_bilateral(double t, double graus) {
  return beta_regularitzada(graus / 2.0, 0.5, graus / (graus + t * t));
}

}  // namespace

double t_student_95(std::int64_t graus) {
  const auto v = static_cast<double>(graus);
  // P(|T| > t) falls from 1 at t = 0; t(1) is 12.7, and every other quantile
  // is smaller.
  double baix = 0.0, alt = 64.0;
  // The width 64 halves to under 1e-13 in 50 steps; 200 is only a cap.
  for (int k = 0; k < 200 && alt - baix > 1e-13; ++k) {
    const double mig = (baix + alt) / 2.0;
    if (cua_bilateral(mig, v) > 0.05)
      baix = mig;
    else
      alt = mig;
  }
  return (baix + alt) / 2.0;
}

estadistica calcula_estadistica(const std::vector<double>& valors) {
  estadistica e;
  e.n = valors.size();
  double suma = 0.0;
  for (double v : valors) suma += v;
  e.mitjana = suma / static_cast<double>(e.n);
  // One value would make the divisor n - 1 zero: desviacio stays 0 and semiinterval empty.
  if (e.n < 2) return e;
  double quadrats = 0.0;
  for (double v : valors) quadrats += (v - e.mitjana) * (v - e.mitjana);
  e.desviacio = std::sqrt(quadrats / static_cast<double>(e.n - 1));
  e.semiinterval = t_student_95(static_cast<std::int64_t>(e.n) - 1) *
                   e.desviacio / std::sqrt(static_cast<double>(e.n));
  return e;
}

}  // namespace experimenta

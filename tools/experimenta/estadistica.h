// The statistics of a sweep's runs: the mean, the sample standard deviation
// and the half-width of the 95 % confidence interval of the mean, from
// Student's t distribution (worked out here, no table).
//
// Thread safety: pure functions.
#ifndef TOOLS_EXPERIMENTA_ESTADISTICA_H_
#define TOOLS_EXPERIMENTA_ESTADISTICA_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace experimenta {

// The value t with P(|T| <= t) = 0.95 for Student's t with `graus` degrees of
// freedom. REQUIRES: graus >= 1.
double t_student_95(std::int64_t graus);

struct estadistica {
  std::size_t n = 0;
  double mitjana = 0.0;
  double desviacio = 0.0;  // the sample standard deviation (n - 1)
  // Half the width of the 95 % confidence interval of the mean; empty when
  // n < 2.
  std::optional<double> semiinterval;
};

// REQUIRES: !valors.empty().
estadistica calcula_estadistica(const std::vector<double>& valors);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_ESTADISTICA_H_

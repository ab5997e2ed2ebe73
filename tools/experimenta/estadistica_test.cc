/*
 * Checks the t quantiles against table values, and the mean, deviation and interval against small
 * samples worked by hand, including the equal-values and single-value cases.
 */
#include "tools/experimenta/estadistica.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace ex = experimenta;

namespace {

TEST(EstadisticaTest, QuantilsDeLaTDeStudent) {
  // Two-sided 95 % values of the usual tables (3 decimals).
  const std::pair<std::int64_t, double> casos[] = {
      {1, 12.706}, {2, 4.303},  {3, 3.182},  {4, 2.776},
      {5, 2.571},  {9, 2.262},  {10, 2.228}, {20, 2.086},
      {30, 2.042}, {60, 2.000}, {120, 1.980}};
  // The tables round to 3 decimals, an error of up to 5e-4, so the tolerance is just above that.
  for (auto [graus, t] : casos)
    EXPECT_NEAR(ex::t_student_95(graus), t, 6e-4) << graus;
  // With this many degrees of freedom t is almost the normal quantile, and the beta function is
  // tried with very large arguments.
  EXPECT_NEAR(ex::t_student_95(1'000'000), 1.95996, 1e-4);
}

TEST(EstadisticaTest, MitjanaDesviacioIInterval) {
  // 2 4 4 4 5 5 7 9: mean 5, squares of the deviations 32, s^2 = 32/7;
  // half-width t(7) s / sqrt(8) = 2.364624 * 2.138090 / 2.828427 = 1.787488.
  const ex::estadistica e = ex::calcula_estadistica({2, 4, 4, 4, 5, 5, 7, 9});
  EXPECT_EQ(e.n, 8u);
  EXPECT_DOUBLE_EQ(e.mitjana, 5.0);
  EXPECT_NEAR(e.desviacio, 2.1380899, 1e-6);
  // ASSERT leaves the test here if the interval is empty, before it is dereferenced below.
  ASSERT_TRUE(e.semiinterval);
  EXPECT_NEAR(*e.semiinterval, 1.787488, 1e-5);

  // 1 2 3: s = 1, half-width t(2) / sqrt(3) = 4.302653 / 1.732051.
  const ex::estadistica f = ex::calcula_estadistica({1, 2, 3});
  EXPECT_DOUBLE_EQ(f.mitjana, 2.0);
  EXPECT_DOUBLE_EQ(f.desviacio, 1.0);
  ASSERT_TRUE(f.semiinterval);
  EXPECT_NEAR(*f.semiinterval, 2.484138, 1e-5);

  // Equal values: no spread; one value: no interval.
  const ex::estadistica g = ex::calcula_estadistica({4, 4, 4});
  EXPECT_DOUBLE_EQ(g.desviacio, 0.0);
  // The -1 makes a missing interval fail: equal values must give an interval of width zero, not
  // none.
  EXPECT_DOUBLE_EQ(g.semiinterval.value_or(-1), 0.0);
  const ex::estadistica h = ex::calcula_estadistica({7.5});
  EXPECT_DOUBLE_EQ(h.mitjana, 7.5);
  EXPECT_FALSE(h.semiinterval);
}

}  // namespace

// The console program's command line: the seed option in both spellings,
// and one error line for each way it can be wrong.
#include "trameliquorvand/opcions.h"

#include <gtest/gtest.h>

namespace trameliquorvand {
namespace {

// An empty line must give options without a seed, not an error. The largest value,
// 18446744073709551615, is 2^64 - 1, the last that fits in 64 bits.
TEST(Opcions, TheSeedInEitherSpellingOrNone) {
  struct cas {
    std::vector<std::string_view> arguments;
    std::optional<std::uint64_t> llavor;
  };
  const cas casos[] = {
      {{}, std::nullopt},
      {{"--llavor", "5"}, 5},
      {{"--llavor=0"}, 0},
      {{"--llavor", "18446744073709551615"}, 18446744073709551615u},
  };
  for (const cas& c : casos) {
    const auto r = analitza_opcions(c.arguments);
    // The message is built only on failure, when the variant does hold the string; stopping here
    // keeps the std::get below from throwing.
    ASSERT_TRUE(std::holds_alternative<opcions_programa>(r))
        << std::get<std::string>(r);
    // Compares optionals, so a missing seed and a seed of 0 stay distinct.
    EXPECT_EQ(std::get<opcions_programa>(r).llavor, c.llavor);
  }
}

// Texts are compared whole. 18446744073709551616 is one past the range, so its digits parse but
// overflow. In the last case a valid seed does not excuse the later argument, and its escape and
// newline bytes must come out escaped, which keeps the error on one line.
TEST(Opcions, EachFaultIsOneLineNamingWhatWasFound) {
  struct cas {
    std::vector<std::string_view> arguments;
    std::string error;
  };
  const cas casos[] = {
      {{"--llavor"},
       "--llavor: s'esperava la llavor, un enter de 0 a 18446744073709551615, "
       "que falta"},
      {{"--llavor", "-3"},
       "--llavor: s'esperava un enter de 0 a 18446744073709551615, s'ha "
       "trobat \"-3\""},
      {{"--llavor", "18446744073709551616"},
       "--llavor: s'esperava un enter de 0 a 18446744073709551615, s'ha "
       "trobat \"18446744073709551616\""},
      {{"--llavor=7x"},
       "--llavor: s'esperava un enter de 0 a 18446744073709551615, s'ha "
       "trobat \"7x\""},
      {{"--llavor", "1", "--llavor", "2"},
       "--llavor: s'esperava una sola llavor, s'ha trobat una segona, \"2\""},
      {{"x.net"},
       "opcio desconeguda \"x.net\": s'esperava --llavor S (l'unica opcio del "
       "programa)"},
      {{"--llavor", "1", "\x1b]0;t\n"},
       "opcio desconeguda \"\\x1b]0;t\\n\": s'esperava --llavor S (l'unica "
       "opcio del programa)"},
  };
  for (const cas& c : casos) {
    const auto r = analitza_opcions(c.arguments);
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.error;
    EXPECT_EQ(std::get<std::string>(r), c.error);
  }
}

}  // namespace
}  // namespace trameliquorvand

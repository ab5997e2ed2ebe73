// The console: integers after blanks and line ends, characters with line ends
// skipped, and the path read one character at a time under the ".net" counter
// rule, with what it leaves in the input and when it says the path was cut.
#include "trameliquorvand/consola.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>

#include "base/error.h"

namespace trameliquorvand {
namespace {

// The text with its line ends and returns shown as escapes.
std::string visible(const std::string& s) {
  std::string v;
  for (char c : s) {
    if (c == '\n')
      v += "\\n";
    else if (c == '\r')
      v += "\\r";
    else
      v += c;
  }
  return v;
}

std::string resta(std::istream& in) {
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The error line a read must throw.
template <class F>
std::string error_de(F&& llegeix) {
  try {
    llegeix();
  } catch (const base::error_programa& e) {
    return e.what();
  }
  ADD_FAILURE() << "no error";
  return {};
}

TEST(LlegirEnter, SkipsBlanksTabsAndLineEndsAndReadsTheSign) {
  std::istringstream in(" \t\n 12\t-3\r\n\n+4 5");
  entrada_consola e(in);
  EXPECT_EQ(e.llegir_enter("un enter"), 12);
  EXPECT_EQ(e.llegir_enter("un enter"), -3);
  EXPECT_EQ(e.llegir_enter("un enter"), 4);
  EXPECT_EQ(e.linia(), 4);
  EXPECT_EQ(e.llegir_enter("un enter"), 5);
  const std::string m = error_de([&] { e.llegir_enter("un enter"); });
  EXPECT_EQ(m,
            "entrada estandard, linia 4: s'esperava un enter, s'ha trobat "
            "el final de l'entrada");
}

TEST(LlegirEnter, TextWhereANumberIsReadNamesTheInputAndTheLine) {
  std::istringstream in("7\n\n  set 8\n");
  entrada_consola e(in);
  EXPECT_EQ(e.llegir_enter("un enter"), 7);
  const std::string m = error_de([&] { e.llegir_enter("el protocol"); });
  EXPECT_EQ(m,
            "entrada estandard, linia 3: s'esperava el protocol, s'ha "
            "trobat \"set\"");
}

TEST(LlegirEnter, ANumberPast32BitsIsAnError) {
  std::istringstream in("4294967296\n");
  entrada_consola e(in);
  const std::string m = error_de([&] { e.llegir_enter("un enter"); });
  EXPECT_EQ(m.rfind("entrada estandard, linia 1: ", 0), 0u) << m;
  EXPECT_NE(m.find("\"4294967296\""), std::string::npos) << m;
}

TEST(LlegirCaracter, SkipsLineEndsAndReturnsBlanks) {
  std::istringstream in("\na \r\n\n\tb\rc\n");
  entrada_consola e(in);
  std::string vist;
  while (auto c = e.llegir_caracter()) vist += *c;
  // A return is part of a line end only before a line feed.
  EXPECT_EQ(visible(vist), visible("a \tb\rc"));
  EXPECT_EQ(e.linia(), 5);
  EXPECT_FALSE(e.llegir_caracter());
}

TEST(LlegirCaracter, NothingAtTheEndOfTheInput) {
  for (const char* text : {"", "\n", "\r\n\n"}) {
    std::istringstream in(text);
    entrada_consola e(in);
    EXPECT_FALSE(e.llegir_caracter()) << visible(text);
  }
}

struct cas_ruta {
  const char* nom_cas;
  std::string entrada;
  std::string nom;  // the path stored, without the padding
  bool tallada;
  std::string resta;  // what is left in the input afterwards
};

std::ostream& operator<<(std::ostream& o, const cas_ruta& c) {
  return o << c.nom_cas;
}

class LlegirRuta : public ::testing::TestWithParam<cas_ruta> {};

TEST_P(LlegirRuta, StoresUpToTheStoppingTOrThirtyCharacters) {
  const cas_ruta& c = GetParam();
  std::istringstream in(c.entrada);
  entrada_consola e(in);
  const llegir_fitxer::ruta r = e.llegir_ruta();
  EXPECT_EQ(r.nom(), c.nom);
  EXPECT_EQ(r.tallada, c.tallada);
  EXPECT_EQ(visible(resta(in)), visible(c.resta));
}

const std::string a26(26, 'a'), a27(27, 'a'), a28(28, 'a');

INSTANTIATE_TEST_SUITE_P(
    Regla, LlegirRuta,
    ::testing::Values(
        cas_ruta{"APlainName", "malla.net\nq", "malla.net", false, "\nq"},
        cas_ruta{"TheTAfterDotNEEndsItEvenWithSomethingBetween", "a.ne-t.net\n",
                 "a.ne-t", false, ".net\n"},
        cas_ruta{"NAndEOutOfOrderNeverStop",
                 "x.n.e.net\nabcdefghijklmnopqrstuvwxyz0123\n",
                 "x.n.e.netabcdefghijklmnopqrstu", true, "wxyz0123\n"},
        cas_ruta{"TheFirstCharacterIsNotCounted", ".net\nrest.net\n",
                 ".netrest.net", false, "\n"},
        cas_ruta{"NEAndTBeforeTheDotDoNotCount", "net.net\n", "net.net", false,
                 "\n"},
        cas_ruta{"ASecondDotStillLetsTheECount", "a.b.net\n", "a.b.net", false,
                 "\n"},
        cas_ruta{"LineEndsInsideArePassedOverAndNotStored",
                 "ma\r\nlla.n\net\nz", "malla.net", false, "\nz"},
        cas_ruta{"ALeadingBlankIsStored", " malla.net\n", " malla.net", false,
                 "\n"},
        cas_ruta{"ThirtyCharactersEndingInDotNet", a26 + ".net\n", a26 + ".net",
                 false, "\n"},
        // 32 characters: 30 stored up to the 'n', the 'e' read and lost.
        cas_ruta{"ThirtyTwoCharactersAreCut", a28 + ".net\n", a28 + ".n", true,
                 "t\n"},
        // The stopping 't' comes with the field already full.
        cas_ruta{"AStoppingTPastTheFieldIsCut", a27 + ".net\nz", a27 + ".ne",
                 true, "\nz"}),
    [](const auto& info) { return std::string(info.param.nom_cas); });

TEST(LlegirRuta, TheStoredFieldIsPaddedWithBlanks) {
  std::istringstream in("ab.net\n");
  entrada_consola e(in);
  const llegir_fitxer::ruta r = e.llegir_ruta();
  EXPECT_EQ(std::string(r.text.begin(), r.text.end()),
            "ab.net" + std::string(24, ' '));
}

TEST(LlegirRuta, TheEndOfInputDuringThePathIsAnError) {
  struct cas {
    const char* entrada;
    const char* linia;
  } casos[] = {
      {"", "linia 1"}, {"mall", "linia 1"}, {"ma\nlla.ne\n", "linia 3"}};
  for (const cas& c : casos) {
    std::istringstream in(c.entrada);
    entrada_consola e(in);
    const std::string m = error_de([&] { e.llegir_ruta(); });
    EXPECT_EQ(m.rfind(std::string("entrada estandard, ") + c.linia + ": ", 0),
              0u)
        << m;
    EXPECT_NE(m.find("final de l'entrada"), std::string::npos) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
}

}  // namespace
}  // namespace trameliquorvand

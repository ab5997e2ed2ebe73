// The start-up dialogue: the banner and the three prompts byte for byte, the
// answers read, and one error line for every answer that cannot be used, with
// what was shown up to that question kept on the output.
#include "trameliquorvand/dialeg.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/error.h"
#include "trameliquorvand/encaminament.h"

namespace trameliquorvand {
namespace {

const std::string kMarc = "        " + std::string(65, '-') + "\n";
const std::string kBanner = kMarc +
                            "        ------------- PRACTICA DE TRAMELIQUORVAND "
                            "(QOM 7) --------------\n" +
                            kMarc + "\n";
const std::string kPregunta1 =
    "             Numero de missatges a generar :            ";
const std::string kPregunta2 =
    "             Protocol (1 randomwalk) (2 inteligent) :      ";
const std::string kPregunta3 = "             Ruta :      ";

TEST(Dialeg, ShowsTheBannerAndThePromptsAndReadsTheAnswers) {
  std::istringstream in("25\n1\nmalla.net\n");
  std::ostringstream out;
  entrada_consola e(in);
  const respostes r = dialeg(e, out);
  EXPECT_EQ(r.num_missatges, 25);
  EXPECT_EQ(r.protocol, 1);
  EXPECT_EQ(r.ruta.nom(), "malla.net");
  EXPECT_FALSE(r.ruta.tallada);
  EXPECT_EQ(out.str(), kBanner + kPregunta1 + "\n\n" + kPregunta2 + "\n\n" +
                           kPregunta3 + "\n\n");
  // What callers without a dialogue write in its place is the same text.
  EXPECT_EQ(text_preguntes(), out.str());
}

TEST(Dialeg, ZeroMessagesAndTheSecondProtocolAreAccepted) {
  std::istringstream in("0 2 xarxa.net");
  std::ostringstream out;
  entrada_consola e(in);
  const respostes r = dialeg(e, out);
  EXPECT_EQ(r.num_missatges, 0);
  EXPECT_EQ(r.protocol, 2);
  // The path starts right after the protocol, blank included.
  EXPECT_EQ(r.ruta.nom(), " xarxa.net");
}

TEST(Dialeg, APathTypedOnTheProtocolLineStartsWithABlank) {
  std::istringstream in("3\n2 malla.net\n");
  std::ostringstream out;
  entrada_consola e(in);
  const respostes r = dialeg(e, out);
  EXPECT_EQ(r.protocol, 2);
  EXPECT_EQ(r.ruta.nom(), " malla.net");
  EXPECT_EQ(out.str(), kBanner + kPregunta1 + "\n\n" + kPregunta2 + "\n\n" +
                           kPregunta3 + "\n\n");
}

struct cas_error {
  const char* nom;
  std::string entrada;
  int linia;
  std::string trobat;   // part of the message that shows what was found
  std::string mostrat;  // all the output up to the error
};

std::ostream& operator<<(std::ostream& o, const cas_error& c) {
  return o << c.nom;
}

class DialegErroni : public ::testing::TestWithParam<cas_error> {};

TEST_P(DialegErroni, EndsWithOneLineNamingTheInputAndTheLine) {
  const cas_error& c = GetParam();
  std::istringstream in(c.entrada);
  std::ostringstream out;
  entrada_consola e(in);
  try {
    dialeg(e, out);
    ADD_FAILURE() << "no error";
  } catch (const base::error_programa& err) {
    const std::string m = err.what();
    EXPECT_EQ(m.rfind("entrada estandard, linia " + std::to_string(c.linia) +
                          ": s'esperava",
                      0),
              0u)
        << m;
    EXPECT_NE(m.find(c.trobat), std::string::npos) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
  EXPECT_EQ(out.str(), c.mostrat);
}

const std::string kFinsA1 = kBanner + kPregunta1;
const std::string kFinsA2 = kFinsA1 + "\n\n" + kPregunta2;
const std::string kFinsA3 = kFinsA2 + "\n\n" + kPregunta3;

INSTANTIATE_TEST_SUITE_P(
    Respostes, DialegErroni,
    ::testing::Values(
        cas_error{"ANegativeCount", "-1\n1\nx.net\n", 1, "trobat -1", kFinsA1},
        cas_error{"TextForTheCount", "molts\n", 1, "\"molts\"", kFinsA1},
        cas_error{"NoCount", "", 1, "final de l'entrada", kFinsA1},
        cas_error{"NoCountAfterEmptyLines", "\n\n", 3, "final de l'entrada",
                  kFinsA1},
        cas_error{"ProtocolZero", "5\n0\nx.net\n", 2, "trobat 0", kFinsA2},
        cas_error{"ProtocolThree", "5\n\n3\nx.net\n", 3, "trobat 3", kFinsA2},
        cas_error{"ANegativeProtocol", "5\n-2\nx.net\n", 2, "trobat -2",
                  kFinsA2},
        cas_error{"TextForTheProtocol", "5\nrw\n", 2, "\"rw\"", kFinsA2},
        cas_error{"NoProtocol", "5\n", 2, "final de l'entrada", kFinsA2},
        cas_error{"NoPath", "5\n1\n", 3, "final de l'entrada", kFinsA3},
        cas_error{"APathCutByTheEndOfInput", "5\n1\nmalla.n", 3,
                  "final de l'entrada", kFinsA3}),
    [](const auto& info) { return std::string(info.param.nom); });

// The protocol's error lines whole: their lists of protocols are built from
// the table of protocols and must read as before.
TEST(Dialeg, TheProtocolErrorsListTheProtocolsThatExist) {
  const struct {
    std::string entrada, error;
  } casos[] = {
      {"5\n3\n", "entrada estandard, linia 2: s'esperava el protocol 1 "
                 "(randomwalk) o 2 (inteligent), s'ha trobat 3"},
      {"5\nrw\n", "entrada estandard, linia 2: s'esperava el protocol (1 o "
                  "2), s'ha trobat \"rw\""},
  };
  for (const auto& c : casos) {
    std::istringstream in(c.entrada);
    std::ostringstream out;
    entrada_consola e(in);
    try {
      dialeg(e, out);
      ADD_FAILURE() << "no error for " << c.entrada;
    } catch (const base::error_programa& err) {
      EXPECT_EQ(err.what(), c.error);
    }
  }
}

// Every number of kProtocols is accepted, and nothing else.
TEST(Dialeg, AcceptsExactlyTheProtocolsOfTheTable) {
  for (std::int32_t n = -1; n <= std::ssize(kProtocols) + 2; ++n) {
    std::istringstream in("1\n" + std::to_string(n) + "\nx.net");
    std::ostringstream out;
    entrada_consola e(in);
    const bool existeix = n >= 1 && n <= std::ssize(kProtocols);
    try {
      EXPECT_EQ(dialeg(e, out).protocol, n);
      EXPECT_TRUE(existeix) << n;
    } catch (const base::error_programa&) {
      EXPECT_FALSE(existeix) << n;
    }
  }
}

}  // namespace
}  // namespace trameliquorvand

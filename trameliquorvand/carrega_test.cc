// Whole runs up to the message generator: with no message to generate the
// program shows the dialogue, the load echo, the matrix and the generator
// title, byte for byte, and ends with status 0 and no results file. Runs that
// fail on the way end with status 1 and one error line, keeping on the output
// everything shown before the error.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "trameliquorvand/prova/execucio.h"

namespace trameliquorvand {
namespace {

using prova::resultat_execucio;

// Eight spaces, 65 dashes and a newline. These constants are built at start-up in the order they
// stand, so each must follow the ones it is made from.
const std::string kMarc = "        " + std::string(65, '-') + "\n";
const std::string kPregunta1 =
    "             Numero de missatges a generar :            ";
const std::string kPregunta2 =
    "             Protocol (1 randomwalk) (2 inteligent) :      ";
const std::string kPregunta3 = "             Ruta :      ";
// All the output when the first answer is refused. The constants below add one question at a time,
// so the one a failing case expects tells which answer stopped the run.
const std::string kFinsA1 = kMarc +
                            "        ------------- PRACTICA DE TRAMELIQUORVAND "
                            "(QOM 7) --------------\n" +
                            kMarc + "\n" + kPregunta1;
// The two newlines come out once the answer before them is accepted: a refused protocol leaves the
// output at kFinsA2, with nothing after the question.
const std::string kFinsA2 = kFinsA1 + "\n\n" + kPregunta2;
const std::string kFinsA3 = kFinsA2 + "\n\n" + kPregunta3;
// All three answers were taken. A file that cannot be opened fails after this point, so its output
// is exactly kDialeg.
const std::string kDialeg = kFinsA3 + "\n\n";

// Counts newline characters, so an unfinished last line does not count: "a\nb" gives 1 and an
// empty string 0.
std::size_t linies(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

void espera_exit_sense_informe(const resultat_execucio& r) {
  EXPECT_EQ(r.estat, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_FALSE(r.resultats.has_value());
}

TEST(Carrega, TheFourNodeExampleWithNoMessages) {
  llegir_fitxer::sistema_memoria fitxers;
  // The edge lines end in a space, which the reader must accept.
  fitxers.posa("quatre.net",
               "*Vertices 4\n1 \"1\"\n2 \"2\"\n3 \"3\"\n4 \"4\"\n*Edges\n"
               "1 2 \n2 3 \n3 1 \n2 4 \n");
  // The three input lines answer the questions in order: messages, protocol, path.
  const resultat_execucio r = prova::executa(fitxers, "0\n1\nquatre.net\n");
  espera_exit_sense_informe(r);
  // Edges have no direction: the line "2 4" sets row 2 column 4 and row 4 column 2, so the matrix
  // is symmetric. Its cells are right-aligned in 11 columns.
  EXPECT_EQ(r.sortida, kDialeg +
                           "NUM NODES           4\n"
                           "NUM NODES           4\n"
                           "          1 amb           2\n"
                           "          2 amb           3\n"
                           "          3 amb           1\n"
                           "          2 amb           4\n"
                           "\n"
                           "LA MATRIU DE ADJACENCIA ES:\n"
                           "          0          1          1          0\n"
                           "          1          0          1          1\n"
                           "          1          1          0          0\n"
                           "          0          1          0          0\n"
                           "\n"
                           "GENERADOR DE MISSATGES\n");
}

TEST(Carrega, ASingleNodeWithASelfLoopUnderTheSecondProtocol) {
  // The loop names node 1 at both ends, yet its one cell must be 1, not 2.
  const resultat_execucio r =
      prova::executa_xarxa("*Vertices 1\n1 \"u\"\n*Edges\n1 1\n", 0, 2, 7, "");
  espera_exit_sense_informe(r);
  EXPECT_EQ(r.sortida, kDialeg +
                           "NUM NODES           1\n"
                           "NUM NODES           1\n"
                           "          1 amb           1\n"
                           "\n"
                           "LA MATRIU DE ADJACENCIA ES:\n"
                           "          1\n"
                           "\n"
                           "GENERADOR DE MISSATGES\n");
}

TEST(Carrega, ANetworkWithNoEdgesAndCrLfLines) {
  // The node lines have no labels here, and no carriage return may reach the output. Without
  // edges, the blank line follows the node counts directly.
  const resultat_execucio r =
      prova::executa_xarxa("*Vertices 2\r\n1\r\n2\r\n*Edges\r\n", 0, 1);
  espera_exit_sense_informe(r);
  EXPECT_EQ(r.sortida, kDialeg +
                           "NUM NODES           2\n"
                           "NUM NODES           2\n"
                           "\n"
                           "LA MATRIU DE ADJACENCIA ES:\n"
                           "          0          0\n"
                           "          0          0\n"
                           "\n"
                           "GENERADOR DE MISSATGES\n");
}

struct cas_error {
  // Also the test's name suffix, so it must be unique and made of letters, digits or underscores.
  const char* nom;
  std::optional<std::string> xarxa;  // stored as x.net when present
  std::string entrada;
  std::string sortida;  // all the output before the error
  std::string error;    // what the error line says after the program's name
};

// GoogleTest finds this by argument lookup and prints the name when a case fails, instead of the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& o, const cas_error& c) {
  return o << c.nom;
}

class CarregaErronia : public ::testing::TestWithParam<cas_error> {};

TEST_P(CarregaErronia, EndsWithStatus1AndOneErrorLine) {
  const cas_error& c = GetParam();
  llegir_fitxer::sistema_memoria fitxers;
  if (c.xarxa) fitxers.posa("x.net", *c.xarxa);
  const resultat_execucio r = prova::executa(fitxers, c.entrada);
  EXPECT_EQ(r.estat, 1);
  EXPECT_EQ(r.sortida, c.sortida);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.errors.rfind("trameliquorvand: ", 0), 0u) << r.errors;
  EXPECT_EQ(linies(r.errors), 1u) << r.errors;
  // Stops the test here, since back() on an empty string is undefined. One newline in all, and
  // that one at the end, means exactly one whole line.
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors.back(), '\n') << r.errors;
  EXPECT_NE(r.errors.find(c.error), std::string::npos) << r.errors;
  EXPECT_FALSE(r.resultats.has_value());
}

const std::string kDues = "*Vertices 2\n1\n2\n*Edges\n";
const std::string kEcoDues =
    "NUM NODES           2\n"
    "NUM NODES           2\n";

INSTANTIATE_TEST_SUITE_P(
    ErrorsDeCarrega, CarregaErronia,
    ::testing::Values(
        cas_error{"AMissingFile", kDues, "0\n1\ncap.net\n", kDialeg,
                  "\"cap.net\""},
        cas_error{"AMissingFileFromACutPath", std::nullopt,
                  "0\n1\n" + std::string(31, 'c') + ".net\n", kDialeg,
                  "tallat"},
        cas_error{"TextForTheNodeCount", "*Vertices dos\n1\n2\n*Edges\n",
                  "0\n1\nx.net\n", kDialeg, "x.net, linia 1: "},
        cas_error{"ANodePastTheCount", kDues + "1 2\n1 3\n2 1\n",
                  "0\n1\nx.net\n",
                  kDialeg + kEcoDues + "          1 amb           2\n" +
                      "          1 amb           3\n",
                  "x.net, linia 6: "},
        cas_error{"TextForASecondNode", kDues + "2 b\n", "0\n2\nx.net\n",
                  kDialeg + kEcoDues + "          2 amb ", "x.net, linia 5: "},
        cas_error{
            "TooFewNodeLines", "*Vertices 3\n1\n2\n", "0\n1\nx.net\n",
            kDialeg + "NUM NODES           3\n" + "NUM NODES           3\n",
            "x.net, linia 4: "},
        cas_error{"ANegativeMessageCount", kDues, "-4\n1\nx.net\n", kFinsA1,
                  "entrada estandard, linia 1: "},
        cas_error{"AnUnknownProtocol", kDues, "0\n3\nx.net\n", kFinsA2,
                  "entrada estandard, linia 2: "},
        cas_error{"TextForTheProtocol", kDues, "0\ndos\nx.net\n", kFinsA2,
                  "entrada estandard, linia 2: "},
        cas_error{"NoInputAtAll", kDues, "", kFinsA1,
                  "entrada estandard, linia 1: "},
        cas_error{"NoPath", kDues, "0\n1\n", kFinsA3,
                  "entrada estandard, linia 3: "}),
    [](const auto& info) { return std::string(info.param.nom); });

}  // namespace
}  // namespace trameliquorvand

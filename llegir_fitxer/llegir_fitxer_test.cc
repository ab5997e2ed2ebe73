// The network file reader: the header, the skipped node and title lines, the
// edge lines with their echo, the layouts the format allows (weights, blank
// and empty lines, CRLF, no final line end, a node on the next line), and one
// error line for every way a file can be wrong. The matrix here is a small
// one of the tests' own that keeps the store operation's contract: refuse a
// null handle or a position outside 1..N with std::out_of_range, storing
// nothing.
#include "llegir_fitxer/llegir_fitxer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace llegir_fitxer {
namespace {

struct matriu_prova {
  explicit matriu_prova(std::int32_t n)
      : n(n),
        v(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), -1) {}
  std::int32_t& at(std::int32_t i, std::int32_t j) {
    return v[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) +
             static_cast<std::size_t>(j - 1)];
  }
  std::int32_t n;
  std::vector<std::int32_t> v;  // -1: never stored
};

matriu_prova* posa(matriu_prova* m, std::int32_t i, std::int32_t j,
                   std::int32_t valor) {
  if (m == nullptr) throw std::out_of_range("cap matriu");
  if (i < 1 || i > m->n || j < 1 || j > m->n)
    throw std::out_of_range("fora de la matriu");
  m->at(i, j) = valor;
  return m;
}

using lector = llegir_fitxer<matriu_prova*, posa>;
using posicions = std::set<std::pair<int, int>>;

ruta ruta_de(const std::string& nom, bool tallada = false) {
  ruta r;
  std::copy(nom.begin(), nom.end(), r.text.begin());
  r.tallada = tallada;
  return r;
}

std::string camp(std::int64_t v) {
  std::string s = std::to_string(v);
  return std::string(s.size() < 11 ? 11 - s.size() : 0, ' ') + s;
}
std::string eco_nodes(int n) { return "NUM NODES " + camp(n) + "\n"; }
std::string eco_aresta(int a, int b) {
  return camp(a) + " amb " + camp(b) + "\n";
}

// The positions holding 1; every other one must hold 0.
posicions uns(matriu_prova& m) {
  posicions p;
  for (std::int32_t i = 1; i <= m.n; ++i)
    for (std::int32_t j = 1; j <= m.n; ++j) {
      EXPECT_TRUE(m.at(i, j) == 0 || m.at(i, j) == 1) << i << "," << j;
      if (m.at(i, j) == 1) p.insert({i, j});
    }
  return p;
}

posicions simetric(std::initializer_list<std::pair<int, int>> arestes) {
  posicions p;
  for (auto [a, b] : arestes) {
    p.insert({a, b});
    p.insert({b, a});
  }
  return p;
}

// The load as the program does it: the count, a matrix of that size
// initialised, then the whole file.
class Lectura : public ::testing::Test {
 protected:
  struct carregat {
    std::int32_t num_nodes = 0;
    std::unique_ptr<matriu_prova> matriu;
  };

  // Fills `c` as it goes, so a load that throws leaves the matrix to check.
  void carrega_a(const std::string& text, carregat& c) {
    fitxers_.posa("x.net", text);
    const std::int32_t n = l_.llegir_num_nodes(ruta_de("x.net"));
    c.matriu = std::make_unique<matriu_prova>(n);
    matriu_prova* m = l_.inicialitzar_matriu(n, c.matriu.get());
    EXPECT_EQ(m, c.matriu.get());
    c.num_nodes = l_.llegir(m, ruta_de("x.net"));
    EXPECT_EQ(c.num_nodes, n);
    EXPECT_EQ(m, c.matriu.get());
  }

  carregat carrega(const std::string& text) {
    carregat c;
    carrega_a(text, c);
    return c;
  }

  // The error line of a load that must fail.
  std::string error_de(const std::string& text, carregat* c = nullptr) {
    carregat propi;
    try {
      carrega_a(text, c != nullptr ? *c : propi);
    } catch (const error_programa& e) {
      return e.what();
    }
    ADD_FAILURE() << "no error for:\n" << text;
    return {};
  }

  sistema_memoria fitxers_;
  std::ostringstream eco_;
  lector l_{fitxers_, eco_};
};

TEST_F(Lectura, TheFourNodeExample) {
  fitxers_.posa("x.net",
                "*Vertices 4\n1 \"1\"\n2 \"2\"\n3 \"3\"\n4 \"4\"\n*Edges\n"
                "1 2 \n2 3 \n3 1 \n2 4 \n");
  EXPECT_EQ(l_.llegir_num_nodes(ruta_de("x.net")), 4);
  EXPECT_EQ(eco_.str(), "NUM NODES           4\n");
  matriu_prova m(4);
  matriu_prova* p = l_.inicialitzar_matriu(4, &m);
  EXPECT_EQ(l_.llegir(p, ruta_de("x.net")), 4);
  EXPECT_EQ(uns(m), simetric({{1, 2}, {2, 3}, {3, 1}, {2, 4}}));
  EXPECT_EQ(eco_.str(),
            "NUM NODES           4\n"
            "NUM NODES           4\n"
            "          1 amb           2\n"
            "          2 amb           3\n"
            "          3 amb           1\n"
            "          2 amb           4\n");
}

struct cas_valid {
  const char* nom;
  std::string text;
  std::int32_t num_nodes;
  posicions uns;
  std::vector<std::pair<int, int>> eco;  // the edge lines echoed, in order
};

std::ostream& operator<<(std::ostream& o, const cas_valid& c) {
  return o << c.nom;
}

class LecturaValida : public Lectura,
                      public ::testing::WithParamInterface<cas_valid> {};

TEST_P(LecturaValida, StoresTheEdgesAndEchoesEveryLine) {
  const cas_valid& c = GetParam();
  carregat r = carrega(c.text);
  EXPECT_EQ(r.num_nodes, c.num_nodes);
  EXPECT_EQ(uns(*r.matriu), c.uns);
  std::string eco = eco_nodes(c.num_nodes) + eco_nodes(c.num_nodes);
  for (auto [a, b] : c.eco) eco += eco_aresta(a, b);
  EXPECT_EQ(eco_.str(), eco);
}

const std::string k3 = "*Vertices 3\n1 \"a\"\n2 \"b\"\n3 \"c\"\n*Edges\n";

const std::vector<cas_valid> kCasosValids = {
        cas_valid{"AWeightAfterTheNodesIsSkipped",
                  k3 + "1 2 7\n2 3 0.5 i mes\n",
                  3,
                  simetric({{1, 2}, {2, 3}}),
                  {{1, 2}, {2, 3}}},
        cas_valid{
            "ASelfLoopSetsOneElement", k3 + "3 3\n", 3, {{3, 3}}, {{3, 3}}},
        cas_valid{"DuplicatesAndReversedDuplicates",
                  k3 + "1 2\n2 1\n1 2\n",
                  3,
                  simetric({{1, 2}}),
                  {{1, 2}, {2, 1}, {1, 2}}},
        cas_valid{"NoEdgeLines", k3, 3, {}, {}},
        cas_valid{"NoEdgeLinesAndNoLineEndAfterTheTitle",
                  "*Vertices 2\n1\n2\n*Edges",
                  2,
                  {},
                  {}},
        cas_valid{"NodeAndTitleLinesAreNotRead",
                  "*Vertices 2\n9 9\nqualsevol cosa\n7 8\n1 2\n",
                  2,
                  simetric({{1, 2}}),
                  {{1, 2}}},
        cas_valid{"SeveralBlanksBeforeTheCount",
                  "*Vertices    2\n1\n2\n*Edges\n2 1\n",
                  2,
                  simetric({{1, 2}}),
                  {{2, 1}}},
        cas_valid{"TabsAndBlanksAroundTheNodes",
                  k3 + "\t 1 \t 3\t\n",
                  3,
                  simetric({{1, 3}}),
                  {{1, 3}}},
        cas_valid{"EmptyLinesBetweenEdges",
                  k3 + "1 2\n\n\n   \n2 3\n",
                  3,
                  simetric({{1, 2}, {2, 3}}),
                  {{1, 2}, {2, 3}}},
        cas_valid{"CrLfLineEnds",
                  "*Vertices 3\r\n1\r\n2\r\n3\r\n*Edges\r\n1 2\r\n3 2\r\n",
                  3,
                  simetric({{1, 2}, {3, 2}}),
                  {{1, 2}, {3, 2}}},
        cas_valid{"ALastLineWithoutLineEnd",
                  k3 + "1 2\n2 3",
                  3,
                  simetric({{1, 2}, {2, 3}}),
                  {{1, 2}, {2, 3}}},
        cas_valid{"TrailingEmptyAndBlankLines",
                  k3 + "1 3\n\n   \n\t\n\r\n\n",
                  3,
                  simetric({{1, 3}}),
                  {{1, 3}}},
        cas_valid{"TheSecondNodeOnTheNextLine",
                  k3 + "1\n2\n3 1\n",
                  3,
                  simetric({{1, 2}, {3, 1}}),
                  {{1, 2}, {3, 1}}}};

INSTANTIATE_TEST_SUITE_P(
    Formats, LecturaValida, ::testing::ValuesIn(kCasosValids),
    [](const auto& info) { return std::string(info.param.nom); });

// A blank after the count sends the reader on to the next integer, even on
// the next line, and that one is the count.
TEST_F(Lectura, ABlankAfterTheCountReadsTheNextIntegerAsTheCount) {
  carregat r = carrega("*Vertices 4 \n5\n1\n2\n3\n4\n5\n*Edges\n1 5\n");
  EXPECT_EQ(r.num_nodes, 5);
  EXPECT_EQ(uns(*r.matriu), simetric({{1, 5}}));
  const std::string capcalera = eco_nodes(4) + eco_nodes(5);
  EXPECT_EQ(eco_.str(), capcalera + capcalera + eco_aresta(1, 5));
}

TEST_F(Lectura, ABlankAfterTheCountBeforeTextIsADataError) {
  const std::string e = error_de("*Vertices 2 \nx\ny\n*Edges\n1 2\n");
  EXPECT_NE(e.find("x.net"), std::string::npos) << e;
  EXPECT_NE(e.find("linia 2"), std::string::npos) << e;
  EXPECT_NE(e.find("\"x\""), std::string::npos) << e;
}

struct cas_error {
  const char* nom;
  std::string text;
  std::int64_t linia;
  std::string trobat;  // part of the message that shows what was found
};

std::ostream& operator<<(std::ostream& o, const cas_error& c) {
  return o << c.nom;
}

class LecturaErronia : public Lectura,
                       public ::testing::WithParamInterface<cas_error> {};

TEST_P(LecturaErronia, ThrowsOneLineNamingTheFileTheLineAndWhatWasFound) {
  const cas_error& c = GetParam();
  const std::string e = error_de(c.text);
  EXPECT_EQ(e.rfind("x.net, linia " + std::to_string(c.linia) + ": ", 0), 0u)
      << e;
  EXPECT_NE(e.find("s'espera"), std::string::npos) << e;
  EXPECT_NE(e.find(c.trobat), std::string::npos) << e;
  EXPECT_EQ(e.find('\n'), std::string::npos) << e;
}

const std::vector<cas_error> kCasosErronis = {
        cas_error{"TextForTheCount", "*Vertices tres\n1\n2\n3\n*Edges\n", 1,
                  "\"tres\""},
        // The count is looked for past the line end, as after any blank;
        // missing at the end of the file, it is missing from the header.
        cas_error{"NoCountAtAll", "*Vertices \n", 1, "el final del fitxer"},
        cas_error{"NoCountAfterEmptyLines", "*Vertices \n\n\n", 1,
                  "el final del fitxer"},
        cas_error{"AHeaderWithoutABlank", "*Vertices3\n1\n*Edges\n", 1,
                  "espai"},
        cas_error{"AnEmptyFile", "", 1, "espai"},
        cas_error{"ACountOfZero", "*Vertices 0\n*Edges\n", 1, "trobat 0"},
        cas_error{"ANegativeCount", "*Vertices -3\n*Edges\n", 1, "trobat -3"},
        cas_error{"ACountPast32Bits", "*Vertices 99999999999\n", 1,
                  "\"99999999999\", que no cap en un enter de 32 bits"},
        cas_error{"NoTitleLine", "*Vertices 3\n1\n2\n3", 4, "final"},
        cas_error{"FewerNodeLinesThanTheCount", "*Vertices 5\n1\n2\n", 4,
                  "final"},
        cas_error{"TextForTheFirstNode", k3 + "1 2\nab 3\n", 7, "\"ab\""},
        cas_error{"TextForTheSecondNode", k3 + "1 2\n3 zz\n", 7, "\"zz\""},
        cas_error{"NoSecondNode", k3 + "1 2\n3", 7, "el final del fitxer"},
        // The edge cut short is named, not the end of the file three lines
        // on.
        cas_error{"NoSecondNodeBeforeEmptyLines", k3 + "1 2\n3\n\n\n", 7,
                  "el final del fitxer"},
        // Text where a number should be is named where it stands.
        cas_error{"TextForTheSecondNodeLinesOn", k3 + "1 2\n3\n\n\nzz\n", 10,
                  "\"zz\""},
        cas_error{"AFirstNodePastTheCountBeforeASecondOnTheNextLine",
                  k3 + "4\n1\n", 6, "trobat 4"},
        cas_error{"ASecondNodePastTheCount", k3 + "1 2\n2 4\n", 7, "trobat 4"},
        cas_error{"AFirstNodePastTheCount", k3 + "1 2\n4 1\n", 7, "trobat 4"},
        cas_error{"AFirstNodeOfZero", k3 + "0 1\n", 6, "trobat 0"},
        cas_error{"ASecondNodeOfZero", k3 + "1 0\n", 6, "trobat 0"},
        cas_error{"ANegativeNode", k3 + "-2 1\n", 6, "trobat -2"},
        cas_error{"ANodeAtTheTopOf32Bits", k3 + "2147483647 1\n", 6,
                  "trobat 2147483647"},
        cas_error{"ANodePast32Bits", k3 + "1 2147483648\n", 6,
                  "\"2147483648\", que no cap en un enter de 32 bits"},
        cas_error{"ANodeFarPast32Bits", k3 + "123456789012345678901 2\n", 6,
                  "\"123456789012345678901\""},
        // A quote holds 24 characters however long the number runs.
        cas_error{"ANodeOfThirtyDigits",
                  k3 + "1 123456789012345678901234567890\n", 6,
                  "\"123456789012345678901234\", que no cap"},
        cas_error{"ANegativeNodePast32Bits", k3 + "-2147483649 2\n", 6,
                  "\"-2147483649\", que no cap en un enter de 32 bits"},
        cas_error{"ASignAlone", k3 + "- 2\n", 6, "\"-\""}};

INSTANTIATE_TEST_SUITE_P(
    Errors, LecturaErronia, ::testing::ValuesIn(kCasosErronis),
    [](const auto& info) { return std::string(info.param.nom); });

TEST_F(Lectura, ABadNodeIsReportedAfterItsLineIsEchoedAndStoresNothing) {
  carregat r;
  const std::string e = error_de(k3 + "1 2\n3 1\n2 4\n1 3\n", &r);
  EXPECT_NE(e.find("linia 8"), std::string::npos) << e;
  ASSERT_TRUE(r.matriu);
  // The edges before the bad line stay; nothing of it or after it is there.
  EXPECT_EQ(uns(*r.matriu), simetric({{1, 2}, {3, 1}}));
  EXPECT_EQ(eco_.str(), eco_nodes(3) + eco_nodes(3) + eco_aresta(1, 2) +
                            eco_aresta(3, 1) + eco_aresta(2, 4));
}

TEST_F(Lectura, ABadSecondNodeLeavesTheFirstAndAmbInTheEcho) {
  const std::string e = error_de(k3 + "1 2\n3 zz\n");
  EXPECT_NE(e.find("segon node"), std::string::npos) << e;
  EXPECT_EQ(eco_.str(), eco_nodes(3) + eco_nodes(3) + eco_aresta(1, 2) +
                            "          3 amb ");
}

TEST_F(Lectura, AMissingFileIsReportedBeforeAnythingIsPrinted) {
  fitxers_.posa("altre.net", "*Vertices 1\n1\n*Edges\n");
  try {
    l_.llegir_num_nodes(ruta_de("cap.net"));
    ADD_FAILURE() << "no error";
  } catch (const error_programa& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("\"cap.net\""), std::string::npos) << m;
    EXPECT_EQ(m.find("tallat"), std::string::npos) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
  matriu_prova mat(1);
  matriu_prova* p = &mat;
  EXPECT_THROW(l_.llegir(p, ruta_de("cap.net")), error_programa);
  EXPECT_EQ(eco_.str(), "");
}

TEST_F(Lectura, AMissingFileFromACutPathSaysThePathWasCut) {
  const std::string nom(30, 'p');
  try {
    l_.llegir_num_nodes(ruta_de(nom, /*tallada=*/true));
    ADD_FAILURE() << "no error";
  } catch (const error_programa& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find(nom), std::string::npos) << m;
    EXPECT_NE(m.find("tallat"), std::string::npos) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
  EXPECT_EQ(eco_.str(), "");
}

TEST_F(Lectura, ControlCharactersInNamesAndValuesShowEscaped) {
  try {
    l_.llegir_num_nodes(ruta_de("x\r.net"));
    ADD_FAILURE() << "no error";
  } catch (const error_programa& e) {
    EXPECT_NE(std::string(e.what()).find("\"x\\r.net\""), std::string::npos)
        << e.what();
  }
  const std::string m = error_de("*Vertices 2\n1\n2\n*Edges\n1 \x01\x7f\n");
  EXPECT_NE(m.find("s'ha trobat \"\\x01\\x7f\""), std::string::npos) << m;
}

TEST_F(Lectura, InitialisingZeroesTheWholeMatrix) {
  matriu_prova m(3);  // every element starts as -1
  EXPECT_EQ(l_.inicialitzar_matriu(3, &m), &m);
  EXPECT_EQ(m.v, std::vector<std::int32_t>(9, 0));
  EXPECT_EQ(eco_.str(), "");
}

// A file system whose files hand out one byte per read, so every look ahead
// of the reader (a carriage return before its line feed, a number, a line
// end) straddles a block boundary.
class fitxers_a_trossos : public sistema_memoria {
 public:
  obertura obre(const std::string& nom) override {
    obertura o = sistema_memoria::obre(nom);
    if (o.fitxer) o.fitxer = std::make_unique<a_trossos>(std::move(o.fitxer));
    return o;
  }

 private:
  class a_trossos : public fitxer_entrada {
   public:
    explicit a_trossos(std::unique_ptr<fitxer_entrada> f) : f_(std::move(f)) {}
    std::size_t llegeix(char* desti, std::size_t n) override {
      return n == 0 ? 0 : f_->llegeix(desti, 1);
    }

   private:
    std::unique_ptr<fitxer_entrada> f_;
  };
};

// The load, by blocks of one byte, of a text: the count, the 1s, the echo,
// and the error line if it failed.
struct carrega_completa {
  std::int32_t num_nodes = 0;
  posicions uns;
  std::string eco;
  std::string error;
};

carrega_completa carrega_amb(sistema_memoria& fitxers, const std::string& text) {
  carrega_completa r;
  std::ostringstream eco;
  lector l(fitxers, eco);
  fitxers.posa("x.net", text);
  std::unique_ptr<matriu_prova> m;
  try {
    bool te_linies = false;
    const std::int32_t n = l.llegir_num_nodes(ruta_de("x.net"), &te_linies);
    m = std::make_unique<matriu_prova>(te_linies ? n : 0);
    matriu_prova* p = l.inicialitzar_matriu(m->n, m.get());
    r.num_nodes = l.llegir(p, ruta_de("x.net"));
  } catch (const error_programa& e) {
    r.error = e.what();
  }
  if (m)
    for (std::int32_t i = 1; i <= m->n; ++i)
      for (std::int32_t j = 1; j <= m->n; ++j)
        if (m->at(i, j) == 1) r.uns.insert({i, j});
  r.eco = eco.str();
  return r;
}

TEST(LecturaPerBlocs, UnByteCadaVegadaLlegeixIgualQueTotDeCop) {
  std::vector<std::string> textos;
  for (const cas_valid& c : kCasosValids) textos.push_back(c.text);
  for (const cas_error& c : kCasosErronis) textos.push_back(c.text);
  textos.push_back("*Vertices 2\r\n1\r\n2\r\n*Edges\r\n1 2\r\n\r");
  for (const std::string& text : textos) {
    SCOPED_TRACE(text);
    sistema_memoria sencer;
    fitxers_a_trossos trossos;
    const carrega_completa a = carrega_amb(sencer, text);
    const carrega_completa b = carrega_amb(trossos, text);
    EXPECT_EQ(a.num_nodes, b.num_nodes);
    EXPECT_EQ(a.uns, b.uns);
    EXPECT_EQ(a.eco, b.eco);
    EXPECT_EQ(a.error, b.error);
  }
}

// A file that never ends: a valid start, then bytes without end. The reader
// must stop at the first wrong value, having read a bounded amount of it.
class fitxers_sense_fi : public sistema_fitxers {
 public:
  fitxers_sense_fi(std::string inici, char farciment)
      : inici_(std::move(inici)), farciment_(farciment) {}
  obertura obre(const std::string&) override {
    obertura o;
    o.fitxer = std::make_unique<sense_fi>(*this);
    return o;
  }
  std::optional<std::string> escriu(const std::string&,
                                    const std::string&) override {
    return "no";
  }
  std::size_t llegits = 0;  // bytes handed out, over every open

 private:
  class sense_fi : public fitxer_entrada {
   public:
    explicit sense_fi(fitxers_sense_fi& f) : f_(f) {}
    std::size_t llegeix(char* desti, std::size_t n) override {
      for (std::size_t i = 0; i < n; ++i, ++pos_)
        desti[i] = pos_ < f_.inici_.size() ? f_.inici_[pos_] : f_.farciment_;
      f_.llegits += n;
      return n;
    }

   private:
    fitxers_sense_fi& f_;
    std::size_t pos_ = 0;
  };
  const std::string inici_;
  const char farciment_;
};

TEST(LecturaPerBlocs, UnFitxerSenseFiFallaALaPrimeraLiniaErronia) {
  const struct {
    const char* inici;
    char farciment;
    const char* error;
  } casos[] = {
      {"*Vertices 2\n1\n2\n*Edges\n1 2\n", 'x',
       "x.net, linia 6: s'esperava el primer node d'una aresta, s'ha trobat "
       "\"xxxxxxxxxxxxxxxxxxxxxxxx\""},
      {"*Vertices 2\n1\n2\n*Edges\n1 ", '\xff',
       "x.net, linia 5: s'esperava el segon node d'una aresta, s'ha trobat "
       "\"\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\""},
      {"*Vertices ", '\0',
       "x.net, linia 1: s'esperava el nombre de nodes, s'ha trobat "
       "\"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.inici);
    fitxers_sense_fi fitxers(c.inici, c.farciment);
    std::ostringstream eco;
    lector l(fitxers, eco);
    matriu_prova m(2);
    matriu_prova* p = &m;
    try {
      l.llegir_num_nodes(ruta_de("x.net"));
      l.llegir(p, ruta_de("x.net"));
      ADD_FAILURE() << "no error";
    } catch (const error_programa& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    // Two opens, each a block or two: the reader never took the file whole.
    EXPECT_LE(fitxers.llegits, 4 * cursor_text::kBloc);
  }
}

// The integer read shared by the file and the console, on its own.
struct cas_enter {
  std::string text;
  bool valid;
  std::int32_t valor;  // when valid
  std::string resta;   // the text left after it, when valid
  std::int64_t linia;  // the line named, when not
};

// The text with its line ends, returns and tabs shown as escapes.
std::ostream& operator<<(std::ostream& o, const cas_enter& c) {
  o << '"';
  for (char ch : c.text) {
    if (ch == '\n')
      o << "\\n";
    else if (ch == '\r')
      o << "\\r";
    else if (ch == '\t')
      o << "\\t";
    else
      o << ch;
  }
  return o << '"';
}

class LlegeixEnter : public ::testing::TestWithParam<cas_enter> {};

TEST_P(LlegeixEnter, ReadsOneSignedIntegerAfterBlanksAndLineEnds) {
  const cas_enter& c = GetParam();
  cursor_text cur(c.text);
  if (c.valid) {
    EXPECT_EQ(llegeix_enter(cur, "f", "un enter"), c.valor);
    std::string resta;
    for (; cur.peek() >= 0; cur.avança())
      resta.push_back(static_cast<char>(cur.peek()));
    EXPECT_EQ(resta, c.resta);
  } else {
    try {
      llegeix_enter(cur, "f", "un enter");
      ADD_FAILURE() << "no error for \"" << c.text << "\"";
    } catch (const error_programa& e) {
      EXPECT_EQ(
          std::string(e.what()).rfind("f, linia " + std::to_string(c.linia) +
                                          ": s'esperava un enter, s'ha trobat ",
                                      0),
          0u)
          << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Enters, LlegeixEnter,
    ::testing::Values(cas_enter{"42", true, 42, "", 0},
                      cas_enter{" \t\r\n\n  -17 x", true, -17, " x", 0},
                      cas_enter{"+8\n", true, 8, "\n", 0},
                      cas_enter{"-0", true, 0, "", 0},
                      cas_enter{"007,", true, 7, ",", 0},
                      cas_enter{"2147483647", true, 2147483647, "", 0},
                      cas_enter{"-2147483648", true, INT32_MIN, "", 0},
                      cas_enter{"2147483648", false, 0, "", 1},
                      cas_enter{"\n\n+", false, 0, "", 3},
                      cas_enter{"\n x1", false, 0, "", 2},
                      cas_enter{"  \n", false, 0, "", 2}));

}  // namespace
}  // namespace llegir_fitxer

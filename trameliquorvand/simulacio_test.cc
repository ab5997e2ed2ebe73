// Whole runs in-process: networks whose outcome is certain, checked against
// every figure of the report and the results file; invariants on random
// networks; runs that are refused, that have no message, or whose input ends
// early.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "random/random.h"
#include "trameliquorvand/analisi.h"
#include "trameliquorvand/encaminament.h"
#include "trameliquorvand/comptabilitat.h"
#include "trameliquorvand/informe.h"
#include "trameliquorvand/prova/execucio.h"

namespace trameliquorvand {
namespace {

using prova::executa_xarxa;
using prova::xarxa;
using arestes = std::vector<std::pair<int, int>>;

// One row of the per-node table, which the console report and the results file both carry. rang is
// the node's degree in the network. The defaulted comparison lets whole tables be checked with a
// single EXPECT_EQ.
struct fila {
  std::int64_t rang = 0, id = 0, origen = 0, inter = 0, desti = 0;
  bool operator==(const fila&) const = default;
};

// Googletest finds this operator in the type's namespace, so a failed comparison prints the row's
// five numbers instead of its raw bytes.
std::ostream& operator<<(std::ostream& o, const fila& f) {
  return o << '{' << f.rang << ' ' << f.id << ' ' << f.origen << ' '
           << f.inter << ' ' << f.desti << '}';
}

// What a run printed, taken apart.
struct sortida_llegida {
  // In the order printed, which is the order of generation.
  std::vector<ruta_missatge> generats;
  std::map<std::int64_t, std::int64_t> traces;  // deliveries per node
  std::int64_t num_traces = 0;
  std::vector<fila> taula;
};

// Skips blank lines before the first row and stops at the blank line after the last one, at a line
// that does not start with five numbers, or at the end of input. The line it stops on is consumed,
// so a caller sharing the stream goes on after it.
std::vector<fila> llegeix_files(std::istream& in) {
  std::vector<fila> files;
  std::string linia;
  while (std::getline(in, linia)) {
    if (linia.empty()) {
      if (files.empty()) continue;
      break;
    }
    std::istringstream l(linia);
    fila f;
    // The columns are 11, 11, 11, 18 and 17 wide, 68 in all. A wrong width is reported but the row
    // is still parsed, so its figures get compared too.
    EXPECT_EQ(linia.size(), 68u) << linia;
    if (!(l >> f.rang >> f.id >> f.origen >> f.inter >> f.desti)) break;
    files.push_back(f);
  }
  return files;
}

// Walks the console text once, choosing by the shape of each line. generant is true only from the
// generator's heading to the first line that is not a message, so a similar line elsewhere is not
// taken for one.
sortida_llegida llegeix(const std::string& text) {
  sortida_llegida s;
  std::istringstream in(text);
  std::string linia;
  bool generant = false;
  while (std::getline(in, linia)) {
    if (linia == "GENERADOR DE MISSATGES") {
      generant = true;
    } else if (generant && linia.size() == 25 && linia.substr(11, 3) == " =>") {
      // A message line is an 11-wide source, " =>" and an 11-wide destination, 25 characters in
      // all. Ten spaces, "1 =>", ten spaces and "1" give the message from node 1 to node 1.
      s.generats.push_back(
          {std::stoi(linia.substr(0, 11)), std::stoi(linia.substr(14))});
    } else if (linia.rfind(kTraca, 0) == 0) {
      generant = false;
      EXPECT_EQ(linia.size(), 36u) << linia;
      // The trace text takes 25 characters and the node number the 11 after it, hence the width of
      // 36 checked above.
      ++s.traces[std::stoll(linia.substr(25))];
      ++s.num_traces;
    } else if (linia.find("RANG     IDENT.") != std::string::npos) {
      // The rows are taken from the same stream, so this loop resumes after the blank line that
      // closes the table.
      s.taula = llegeix_files(in);
    } else {
      generant = false;
    }
  }
  return s;
}

// The file's heading differs from the console's (IDENT without a full stop), and its rows are read
// by the same parser, so the two tables can be compared directly.
std::vector<fila> files_del_fitxer(const std::string& fitxer) {
  std::istringstream in(fitxer);
  std::string cap;
  std::getline(in, cap);
  EXPECT_EQ(cap,
            "         RANG       IDENT     MIS ORIGEN    MIS INTERMEDIARI    "
            "MIS DESTI");
  auto files = llegeix_files(in);
  // The parser may stop before the end of the text, so whatever follows the table has to be looked
  // for here.
  EXPECT_TRUE(in.eof() || in.peek() == EOF) << "text after the last row";
  return files;
}

// Right-aligns in 11 columns: 7 becomes ten spaces and "7". A longer number is left whole, because
// the subtraction would wrap around for it.
std::string enter11(std::int64_t v) {
  std::string s = std::to_string(v);
  return std::string(s.size() < 11 ? 11 - s.size() : 0, ' ') + s;
}

// The route of one message on a network where it is certain: its distance
// and the nodes whose hand-off counts as passing on.
struct cami {
  std::int64_t distancia = 0;
  // A node listed twice is counted twice.
  std::vector<std::int64_t> passen;
};
using regla = std::function<cami(ruta_missatge)>;

// Checks every figure of a finished run against the routes `r` gives.
void comprova_execucio(const prova::resultat_execucio& r,
                       std::int32_t protocol, std::int32_t num_nodes,
                       const std::vector<std::int32_t>& graus,
                       const regla& ruta_de) {
  // A failed ASSERT leaves only this function; the calling test goes on with its next seed or
  // worker count.
  ASSERT_EQ(r.estat, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  const sortida_llegida s = llegeix(r.sortida);
  const auto n = static_cast<std::int64_t>(s.generats.size());
  // Starts with a row for each node, so those that no message touches are also compared, with zero
  // counts.
  std::map<std::int64_t, fila> esperat;
  for (std::int32_t k = 1; k <= num_nodes; ++k)
    esperat[k] = {graus[k - 1], k, 0, 0, 0};
  std::int64_t maxima = 0, suma = 0;
  // In a star with centre 3, the message 1 => 2 adds one to the origin count of 1, the destination
  // count of 2 and the passing count of 3, and 2 to the distance sum. A message from a node to
  // itself raises two counts of the same row and adds no distance.
  for (const ruta_missatge& m : s.generats) {
    const cami c = ruta_de(m);
    ++esperat[m.font].origen;
    ++esperat[m.desti].desti;
    for (std::int64_t k : c.passen) ++esperat[k].inter;
    maxima = std::max(maxima, c.distancia);
    suma += c.distancia;
  }
  // As many deliveries as messages, and then the right number at each node: a message delivered to
  // the wrong node would pass the first check alone.
  EXPECT_EQ(s.num_traces, n);
  for (const auto& [k, f] : esperat)
    EXPECT_EQ(s.traces.count(k) ? s.traces.at(k) : 0, f.desti) << "node " << k;
  // The divisor is at least 1, so a run without messages would not divide by zero.
  const std::string mitjana = format_mitjana(
      static_cast<float>(suma) / static_cast<float>(std::max<std::int64_t>(n, 1)));
  // The gap after this label depends on the protocol: 24 spaces under protocol 1, 26 under
  // protocol 2.
  const std::string etiqueta =
      std::string("     DISTANCIA MITJANA :") +
      std::string(protocol == 1 ? 24 : 26, ' ');
  // Searched for as one string, so the order of the figures, their widths and the blank lines
  // between them are checked along with the values.
  const std::string resum =
      "     NUMERO DE MISSATGES GENERATS :         " + enter11(n) + "\n\n" +
      "     NUMERO DE MISSATGES CIRCULANT :        " + enter11(0) + "\n\n" +
      "     NUMERO DE MISSATGES REBUTS :           " + enter11(n) + "\n\n" +
      "     DISTANCIA MAXIMA :                     " + enter11(maxima) +
      "\n\n" + etiqueta + mitjana + "\n\n\n\n\n\n\n\n";
  EXPECT_NE(r.sortida.find(resum), std::string::npos) << r.sortida;
  ASSERT_EQ(s.taula.size(), static_cast<std::size_t>(num_nodes));
  for (std::size_t i = 0; i < s.taula.size(); ++i) {
    // Looked up by node number, not by position: nodes of equal degree may come in either order,
    // and only a non-increasing rang is required.
    EXPECT_EQ(s.taula[i], esperat[s.taula[i].id]);
    if (i > 0) {
      EXPECT_GE(s.taula[i - 1].rang, s.taula[i].rang);
    }
  }
  ASSERT_TRUE(r.resultats);
  // The file must hold the same rows as the console in the same order, ties included.
  EXPECT_EQ(files_del_fitxer(*r.resultats), s.taula);
}

// Goes through a matrix so that a repeated edge counts once: {1, 2} and {2, 1} set the same two
// cells. A self loop sets one cell and adds 1 to its node's degree. Row and column 0 are unused,
// since nodes are numbered from 1.
std::vector<std::int32_t> graus_de(std::int32_t n, const arestes& a) {
  std::vector<std::vector<bool>> m(n + 1, std::vector<bool>(n + 1));
  for (auto [x, y] : a) m[x][y] = m[y][x] = true;
  std::vector<std::int32_t> g(n);
  for (int x = 1; x <= n; ++x)
    for (int y = 1; y <= n; ++y) g[x - 1] += m[x][y];
  return g;
}

// With a single node each message goes from 1 to 1 whatever the seed draws, so the whole output
// can be written out by hand.
TEST(Simulacio, OneNodeReportAndFileExactToTheByte) {
  const auto r = executa_xarxa("*Vertices 1\n1 \"1\"\n*Edges\n", 3, 1);
  ASSERT_EQ(r.estat, 0) << r.errors;
  const std::string traca = "REP UN MISSATGE PER A ELL          1\n";
  const std::string linia_msg = "          1 =>          1\n";
  const std::string esperat =
      "\nLA MATRIU DE ADJACENCIA ES:\n          0\n"
      "\nGENERADOR DE MISSATGES\n" +
      linia_msg + linia_msg + linia_msg + traca + traca + traca +
      std::string(20, '\n') +
      "   ---------------------------------------------------------\n"
      "   -------------- RESULTATS DE LA SIMULACIO-----------------\n"
      "   ---------------------------------------------------------\n\n"
      "     NUMERO DE MISSATGES GENERATS :                   3\n\n"
      "     NUMERO DE MISSATGES CIRCULANT :                  0\n\n"
      "     NUMERO DE MISSATGES REBUTS :                     3\n\n"
      "     DISTANCIA MAXIMA :                               0\n\n"
      "     DISTANCIA MITJANA :                         0.00" +
      std::string(8, '\n') +
      "  PREM UNA TECLA I PREM ENTER PER A MOSTRAR ELS RESULTATS "
      "INDIVIDUALS DE CADA NODE .... " +
      std::string(20, '\n') +
      "        -----------------------------------------------------------"
      "------\n"
      "        ------------ RESULTATS INDIVIDUALS DE LA SIMULACIO "
      "--------------\n"
      "        -----------------------------------------------------------"
      "------\n\n"
      "         RANG     IDENT.     MIS ORIGEN    MIS INTERMEDIARI    MIS "
      "DESTI\n\n"
      "          0          1          3                 0                3\n" +
      std::string(5, '\n') +
      "PREM UNA TECLA I PREM ENTER PER A FINALITZAR EL PROGRAMA I CREAR "
      "L'ARXIU AMB ELS RESULTATS ";
  // The dialogue before the matrix is left out of the comparison; from there on nothing may be
  // added, even after the last prompt.
  const auto inici = r.sortida.find("\nLA MATRIU");
  ASSERT_NE(inici, std::string::npos);
  EXPECT_EQ(r.sortida.substr(inici), esperat);
  EXPECT_EQ(r.resultats,
            "         RANG       IDENT     MIS ORIGEN    MIS INTERMEDIARI    "
            "MIS DESTI\n"
            "          0          1          3                 0           "
            "     3\n");
}

TEST(Simulacio, StarWithTheCentreNotNumberedOneUnderTheHighestRankRule) {
  const arestes a = {{3, 1}, {3, 2}, {3, 4}, {3, 5}};
  // A leaf's only neighbour is the centre, so the routes are certain. Under this protocol the
  // source's own hand-off is not counted as passing on, hence the empty lists for distance 1.
  const auto regla_estrella = [](ruta_missatge m) -> cami {
    if (m.font == m.desti) return {0, {}};
    if (m.font == 3 || m.desti == 3) return {1, {}};
    return {2, {3}};  // leaf to leaf through the centre
  };
  for (std::uint64_t llavor : {1u, 2u, 3u}) {
    SCOPED_TRACE(llavor);
    comprova_execucio(executa_xarxa(xarxa(5, a), 40, 2, llavor), 2, 5,
                      graus_de(5, a), regla_estrella);
  }
}

TEST(Simulacio, ABigStarOnSeveralWorkersGetsEveryMessageThroughItsCentre) {
  // Leaf to leaf every message passes the centre, handed to it by agents on
  // every worker, whose runs for it each worker joins before handing them
  // in; and the centre hands on to more leaves than a worker joins runs for.
  constexpr int kNodes = 300;
  arestes a;
  for (int k = 2; k <= kNodes; ++k) a.push_back({1, k});
  const auto regla_estrella = [](ruta_missatge m) -> cami {
    if (m.font == m.desti) return {0, {}};
    if (m.font == 1 || m.desti == 1) return {1, {}};
    return {2, {1}};
  };
  // The workers may interleave differently in each run, but the counts must come out the same.
  for (unsigned treballadors : {2u, 4u, 8u}) {
    SCOPED_TRACE(testing::Message() << treballadors << " workers");
    // The input answers the dialogue in order: number of messages, protocol, network file, then
    // one line for each of the two key waits.
    comprova_execucio(
        prova::executa("20000\n2\nx.net\na\nb\n", xarxa(kNodes, a), 3,
                       [&](entorn& e) { e.treballadors = treballadors; }),
        2, kNodes, graus_de(kNodes, a), regla_estrella);
  }
}

// All six nodes have degree 5, so rank does not tell neighbours apart; a distance of 1 shows that
// a neighbouring destination is handed its message directly.
TEST(Simulacio, CompleteGraphUnderTheHighestRankRuleGoesStraight) {
  arestes a;
  for (int x = 1; x <= 6; ++x)
    for (int y = x + 1; y <= 6; ++y) a.push_back({x, y});
  comprova_execucio(executa_xarxa(xarxa(6, a), 60, 2, 9), 2, 6, graus_de(6, a),
                    [](ruta_missatge m) -> cami {
                      return {m.font == m.desti ? 0 : 1, {}};
                    });
}

TEST(Simulacio, TwoNodesUnderTheRandomWalkCountTheSourcesHandOff) {
  const arestes a = {{1, 2}};
  comprova_execucio(executa_xarxa(xarxa(2, a), 50, 1, 5), 1, 2, graus_de(2, a),
                    [](ruta_missatge m) -> cami {
                      if (m.font == m.desti) return {0, {}};
                      // Unlike under protocol 2, the source counts as passing on: 1 => 2 adds one
                      // to node 1's passing count. With one neighbour each, even a random walk has
                      // no choice here.
                      return {1, {m.font}};
                    });
}

TEST(Simulacio, RandomNetworksUnderTheRandomWalkKeepTheirInvariants) {
  aleatori::generador g(77);
  for (int prova = 0; prova < 12; ++prova) {
    // A ring keeps the network connected; chords, a hub and a self loop
    // make it irregular.
    const std::int32_t n = 3 + g.positive_random(20);
    arestes a;
    // The remainder closes the ring: with n = 5, node 4 links to 5 and node 5 to 1.
    for (int k = 1; k <= n; ++k) a.push_back({k, k % n + 1});
    // These may repeat an edge or join a node to itself; graus_de allows for both.
    for (int i = 0; i < n; ++i)
      a.push_back({g.positive_random(n), g.positive_random(n)});
    for (int k = 2; k <= n; k += 2) a.push_back({1, k});
    // Taking 1 off lets a case have no messages at all, which is handled apart below.
    const int missatges = g.positive_random(300) - 1;
    const auto r = executa_xarxa(xarxa(n, a), missatges, 1, prova + 100);
    SCOPED_TRACE(prova);
    if (missatges == 0) {
      EXPECT_EQ(r.estat, 0);
      EXPECT_FALSE(r.resultats);
      continue;
    }
    ASSERT_EQ(r.estat, 0) << r.errors;
    const sortida_llegida s = llegeix(r.sortida);
    ASSERT_EQ(s.generats.size(), static_cast<std::size_t>(missatges));
    // Only origins and destinations can be predicted from the message list. The routes are random,
    // so the passing counts are checked through their sum.
    std::map<std::int64_t, fila> comptat;
    for (const ruta_missatge& m : s.generats) {
      ++comptat[m.font].origen;
      ++comptat[m.desti].desti;
    }
    std::int64_t suma_inter = 0;
    ASSERT_EQ(s.taula.size(), static_cast<std::size_t>(n));
    const auto graus = graus_de(n, a);
    for (const fila& f : s.taula) {
      EXPECT_EQ(f.origen, comptat[f.id].origen) << f;
      EXPECT_EQ(f.desti, comptat[f.id].desti) << f;
      EXPECT_EQ(f.rang, graus[f.id - 1]) << f;
      EXPECT_EQ(s.traces.count(f.id) ? s.traces.at(f.id) : 0, f.desti);
      suma_inter += f.inter;
    }
    // Every hand-off counts under the random walk, so the passing-on counts
    // add up to the distance sum behind the printed average.
    const std::string mitjana = format_mitjana(
        static_cast<float>(suma_inter) / static_cast<float>(missatges));
    EXPECT_NE(r.sortida.find("     DISTANCIA MITJANA :" + std::string(24, ' ') +
                             mitjana + "\n"),
              std::string::npos);
    ASSERT_TRUE(r.resultats);
    EXPECT_EQ(files_del_fitxer(*r.resultats), s.taula);
  }
}

TEST(Simulacio, NoMessagesEndsCleanlyWithoutAReport) {
  for (std::int32_t protocol : {1, 2}) {
    const auto r = executa_xarxa(xarxa(3, {{1, 2}}), 0, protocol);
    EXPECT_EQ(r.estat, 0);
    EXPECT_EQ(r.errors, "");
    EXPECT_FALSE(r.resultats);
    const std::string fi = "\nGENERADOR DE MISSATGES\n";
    ASSERT_GE(r.sortida.size(), fi.size());
    // The output must end at the generator's heading: no report and no key prompt follow it.
    EXPECT_EQ(r.sortida.substr(r.sortida.size() - fi.size()), fi);
  }
}

TEST(Simulacio, EndOfInputAtTheKeyWaitsCountsAsAKeyPress) {
  // What is left for the two key waits: nothing, or a single character, so at least one wait meets
  // the end of the input.
  for (const std::string tecles : {"", "a"}) {
    const auto r = executa_xarxa(xarxa(2, {{1, 2}}), 4, 1, 3, tecles);
    EXPECT_EQ(r.estat, 0) << r.errors;
    EXPECT_NE(r.sortida.find("CREAR L'ARXIU AMB ELS RESULTATS "),
              std::string::npos);
    ASSERT_TRUE(r.resultats);
    EXPECT_EQ(files_del_fitxer(*r.resultats).size(), 2u);
  }
}

TEST(Simulacio, AnUnwritableResultsFileIsAnErrorAfterTheWholeReport) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("x.net", xarxa(2, {{1, 2}}));
  fitxers.fes_fallar_escriptura("resultats.txt", "Permission denied");
  const auto r = prova::executa(fitxers, "5\n1\nx.net\na\nb\n");
  EXPECT_EQ(r.estat, 1);
  EXPECT_EQ(r.errors,
            "trameliquorvand: no s'ha pogut escriure el fitxer resultats.txt: "
            "Permission denied\n");
  // The last prompt is printed after the report and before the file is written, so finding it
  // shows that the failure cut nothing off the console.
  EXPECT_NE(r.sortida.find("CREAR L'ARXIU AMB ELS RESULTATS "),
            std::string::npos);
}

// The driver's draws come first in a run, so a test can tell which messages
// a seed will generate.
std::vector<ruta_missatge> missatges_de(std::uint64_t llavor, int n,
                                        std::int32_t nodes) {
  // Holds only while it makes the same draws in the same order as the run: source, then
  // destination, for each message. Swapping the two would predict other messages.
  aleatori::generador g(llavor);
  std::vector<ruta_missatge> m;
  for (int i = 0; i < n; ++i) {
    const std::int32_t font = g.positive_random(nodes);
    m.push_back({font, g.positive_random(nodes)});
  }
  return m;
}

// A path of six nodes. The ends have degree 1 and the rest 2, so at nodes 3 and 4 both neighbours
// have the same rank.
const arestes kCami6 = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};

tt cami6() {
  tt m(6);
  for (auto [a, b] : kCami6) {
    // Links have no direction, so each is entered both ways.
    m.posa(a, b, 1);
    m.posa(b, a, 1);
  }
  m.tanca();
  return m;
}

TEST(Simulacio, ARunThatCanCircleForeverIsRefusedBeforeTheFirstHandOff) {
  std::uint64_t llavor = 1;
  // Tries seeds from 1 up until the 30 messages include one that the check rejects, so the test
  // does not depend on a hand-picked seed.
  while (!busca_missatge_impossible(cami6(), 2,
                                    missatges_de(llavor, 30, 6)))
    ++llavor;
  const auto r = executa_xarxa(xarxa(6, kCami6), 30, 2, llavor);
  EXPECT_EQ(r.estat, 1);
  EXPECT_EQ(r.errors.rfind("trameliquorvand: el missatge ", 0), 0u) << r.errors;
  EXPECT_NE(r.errors.find("pot donar voltes per sempre"), std::string::npos);
  // One newline: the error is a single line.
  EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1);
  EXPECT_EQ(r.sortida.find(kTraca), std::string::npos);
  EXPECT_EQ(r.sortida.find("RESULTATS"), std::string::npos);
  EXPECT_FALSE(r.resultats);
  // All 30 message lines were printed before the check.
  EXPECT_EQ(llegeix(r.sortida).generats.size(), 30u);
}

// Nodes 1 and 2 are cut off from 3 and 4, so a message across the gap has no route under either
// protocol. Seed 8 has to draw at least one such message among the 40.
TEST(Simulacio, AnUnreachableDestinationIsRefusedUnderBothProtocols) {
  for (std::int32_t protocol : {1, 2}) {
    const auto r =
        executa_xarxa(xarxa(4, {{1, 2}, {3, 4}}), 40, protocol, 8);
    EXPECT_EQ(r.estat, 1);
    EXPECT_NE(r.errors.find("no hi ha cap cami entre els nodes"),
              std::string::npos)
        << r.errors;
    EXPECT_FALSE(r.resultats);
  }
}

// The counterpart of the refused run: the same path, but a seed whose five messages all pass the
// check. Refusal depends on the messages drawn, not on the network alone.
TEST(Simulacio, TheSameNetworkIsAcceptedWithMessagesThatCanArrive) {
  const tt m = cami6();
  std::uint64_t llavor = 1;
  while (busca_missatge_impossible(m, 2, missatges_de(llavor, 5, 6)))
    ++llavor;
  const auto r = executa_xarxa(xarxa(6, kCami6), 5, 2, llavor);
  EXPECT_EQ(r.estat, 0) << r.errors;
  EXPECT_TRUE(r.resultats);
}

// With the pool on one worker a run is a pure function of its seed: the
// console and resultats.txt are the same bytes every time. The networks make
// long walks under the random walk (a ring with one chord) and many hand-offs
// through a hub under the highest-rank rule (a wheel).
TEST(Determinisme, OneWorkerGivesTheSameBytesForTheSameSeed) {
  arestes anell, roda;
  for (int k = 1; k <= 30; ++k) anell.push_back({k, k % 30 + 1});
  anell.push_back({1, 16});
  for (int k = 2; k <= 25; ++k) {
    // Node 1 is joined to the other 24 nodes, which gives it the highest degree by far.
    roda.push_back({1, k});
    roda.push_back({k, k % 24 + 2});
  }
  struct cas {
    const char* nom;
    std::string xarxa;
    int missatges, protocol;
  };
  for (const cas& c : {cas{"ring, random walk", xarxa(30, anell), 300, 1},
                       cas{"wheel, random walk", xarxa(25, roda), 2000, 1},
                       cas{"wheel, highest rank", xarxa(25, roda), 2000, 2}}) {
    SCOPED_TRACE(c.nom);
    // Each run gets a file system of its own, so a results file left by an earlier run cannot be
    // mistaken for this one's.
    auto corre = [&](std::uint64_t llavor) {
      llegir_fitxer::sistema_memoria fitxers;
      fitxers.posa("x.net", c.xarxa);
      return prova::executa(
          fitxers,
          std::to_string(c.missatges) + "\n" + std::to_string(c.protocol) +
              "\nx.net\na\nb\n",
          llavor, [](entorn& env) {
            env.executor = tipus_executor::piscina;
            // Set explicitly, because the default of 0 means one worker per processor, and the
            // bytes are repeatable only with one.
            env.treballadors = 1;
          });
    };
    const prova::resultat_execucio primer = corre(5);
    ASSERT_EQ(primer.estat, 0) << primer.errors;
    ASSERT_TRUE(primer.resultats);
    for (int i = 0; i < 3; ++i) {
      const prova::resultat_execucio r = corre(5);
      EXPECT_EQ(r.sortida, primer.sortida);
      EXPECT_EQ(r.resultats, primer.resultats);
    }
    // Without this, a program that ignored its seed would pass the comparisons above.
    EXPECT_NE(corre(6).sortida, primer.sortida);
  }
}

}  // namespace
}  // namespace trameliquorvand

/*
 * Exercises the network drawing library in one process, from the parsing of its two input texts up
 * to the whole command line. The parsing and drawing tests hand strings straight to the readers
 * and compare the rows, the DOT text or the exact error. The command line tests write their inputs
 * to a temporary folder, run executa_linia_ordres with string streams, and look at the exit
 * status, the messages and which files were left. Most of them share one four-node network and its
 * results, so the expected line numbers depend on the row order of those constants. Only the last
 * test runs Graphviz, and it is skipped where neato is not installed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/format.h"
#include "tools/prova_eines.h"
#include "tools/visualitza_xarxa_lib.h"
#include "trameliquorvand/informe.h"

namespace vx = visualitza_xarxa;
namespace fs = std::filesystem;

namespace {

using prova_eines::llegeix;
using prova_eines::xarxa_de;

// One row of a results file as the main program writes it.
std::string fila(std::int64_t rang, std::int64_t id, std::int64_t origen,
                 std::int64_t intermediari, std::int64_t desti) {
  // The first three numbers go in with nothing between them, so what separates them is the padding
  // of base::afegeix_enter. The last two get literal blanks in front, which keep them apart
  // whatever their width.
  std::string s;
  base::afegeix_enter(s, rang);
  base::afegeix_enter(s, id);
  base::afegeix_enter(s, origen);
  s += "       ";
  base::afegeix_enter(s, intermediari);
  s += "      ";
  base::afegeix_enter(s, desti);
  return s + '\n';
}

const std::string kCap = std::string(trameliquorvand::kCapcaleraFitxer) + "\n";

// Four nodes; "2 1" repeats "1 2", and 3 has a self loop.
const std::string kXarxa = xarxa_de(4, "1 2\n2 3\n2 1\n3 3\n3 4\n");
const std::string kResultats = kCap + fila(3, 3, 4, 5, 1) +
                               fila(2, 2, 2, 10, 3) + fila(1, 1, 6, 0, 2) +
                               fila(1, 4, 0, 0, 4);

using carpeta_temporal = prova_eines::carpeta_temporal;

// What one run leaves behind, with the two streams kept apart so that a test can tell a message on
// the error stream from ordinary output.
struct execucio {
  int estat;
  std::string sortida;
  std::string errors;
};

// PATH is an argument and not read from the environment, so each test decides whether Graphviz can
// be found, whatever the machine has installed.
execucio executa(const std::vector<std::string>& args,
                 const std::string& path = "") {
  std::ostringstream sortida, errors;
  const int estat = vx::executa_linia_ordres(args, path, sortida, errors);
  return {estat, sortida.str(), errors.str()};
}

// --- The network as drawn ---------------------------------------------------

TEST(Rangs, UnRangQueNoEsElGrauDeLaXarxaEsRefusa) {
  const vx::xarxa x = vx::llegeix_xarxa("petita.net", kXarxa);
  // The ranks of nodes 1 to 4 are 1, 2, 3 and 1. Node 3 reaches 3 with its neighbours 2 and 4 plus
  // its self loop counted once; node 2 stays at 2 because the repeated edge adds nothing.
  EXPECT_NO_THROW(vx::comprova_rangs(
      x, vx::llegeix_resultats("resultats.txt", kResultats, 4, "petita.net"),
      "resultats.txt", "petita.net"));
  // The same rows with node 1's rank 7: the results of another network.
  const std::string altra = kCap + fila(3, 3, 4, 5, 1) + fila(2, 2, 2, 10, 3) +
                            fila(7, 1, 6, 0, 2) + fila(1, 4, 0, 0, 4);
  // Reading the rows accepts a rank of 7, since any non-negative integer will do there; it is
  // comprova_rangs that compares it with the degree. If nothing is thrown, control reaches
  // ADD_FAILURE, so a missing error cannot pass unnoticed.
  try {
    vx::comprova_rangs(
        x, vx::llegeix_resultats("resultats.txt", altra, 4, "petita.net"),
        "resultats.txt", "petita.net");
    ADD_FAILURE() << "no error";
  } catch (const base::error_programa& e) {
    EXPECT_STREQ(e.what(),
                 "resultats.txt, linia 4: s'esperava el rang 1 del node 1 a "
                 "petita.net, s'ha trobat 7");
  }
}

// Compares the whole text, so any change to an attribute, a number format or the order of nodes
// and edges has to be made here too.
TEST(Dot, XarxaPetitaDonaElTextEsperat) {
  const vx::xarxa x = vx::llegeix_xarxa("petita.net", kXarxa);
  const auto per_node = vx::llegeix_resultats("resultats.txt", kResultats,
                                              x.nodes, "petita.net");
  // Intermediate counts 0, 10, 5, 0: node 2 gets the largest circle, node 3
  // half the extra area (diameter sqrt(0.09 + 0.5 * 1.35) = 0.875) and the
  // middle colour of the scale.
  const std::string esperat =
      "graph xarxa {\n"
      "  graph [layout=neato, overlap=false, start=1, outputorder=edgesfirst, "
      "bgcolor=white, fontname=\"Helvetica\", fontsize=16, labelloc=t, "
      "label=\"prova \\\"petita\\\"\"];\n"
      "  node [shape=circle, style=filled, fixedsize=true, "
      "fontname=\"Helvetica\", fontsize=10, color=\"#555555\"];\n"
      "  edge [color=\"#9e9e9e\"];\n"
      "  1 [width=0.300, fillcolor=\"#ffffcc\", tooltip=\"node 1: rang 1, "
      "origen 6, intermediari 0, desti 2\"];\n"
      "  2 [width=1.200, fillcolor=\"#bd0026\", fontcolor=white, "
      "tooltip=\"node 2: rang 2, origen 2, intermediari 10, desti 3\"];\n"
      "  3 [width=0.875, fillcolor=\"#fd8d3c\", tooltip=\"node 3: rang 3, "
      "origen 4, intermediari 5, desti 1\"];\n"
      "  4 [width=0.300, fillcolor=\"#ffffcc\", tooltip=\"node 4: rang 1, "
      "origen 0, intermediari 0, desti 4\"];\n"
      "  1 -- 2;\n"
      "  2 -- 3;\n"
      "  3 -- 3;\n"
      "  3 -- 4;\n"
      "  llegenda [shape=plaintext, style=\"\", fixedsize=false, fontsize=11, "
      "label=<\n"
      "    <TABLE BORDER=\"1\" CELLBORDER=\"0\" CELLSPACING=\"2\" "
      "CELLPADDING=\"3\" BGCOLOR=\"white\">\n"
      "    <TR><TD COLSPAN=\"2\"><B>Missatges retransmesos per cada node "
      "(MIS INTERMEDIARI)</B></TD></TR>\n"
      "    <TR><TD BGCOLOR=\"#ffffcc\" BORDER=\"1\">   </TD><TD "
      "ALIGN=\"LEFT\">minim: 0 (diametre 0.30 polzades)</TD></TR>\n"
      "    <TR><TD BGCOLOR=\"#bd0026\" BORDER=\"1\">   </TD><TD "
      "ALIGN=\"LEFT\">maxim: 10 (diametre 1.20 polzades)</TD></TR>\n"
      "    <TR><TD COLSPAN=\"2\" ALIGN=\"LEFT\">L'area i el color del cercle "
      "creixen linealment del minim al maxim.</TD></TR>\n"
      "    </TABLE>>];\n"
      "}\n";
  // The quotes in the title must come out as \" in the graph's label, or they would end the DOT
  // string early.
  EXPECT_EQ(vx::escriu_dot(x, per_node, "prova \"petita\""), esperat);
}

TEST(Dot, TransitIgualDonaUnaSolaMidaILaLlegendaHoDiu) {
  const vx::xarxa x = vx::llegeix_xarxa("n", xarxa_de(2, "1 2\n"));
  // Both nodes passed on 7 messages, so the smallest and largest counts are equal and the linear
  // scale has a range of 7 - 7 = 0, which cannot be divided by. Every node is then expected at the
  // smallest width and the lightest colour.
  const auto per_node = vx::llegeix_resultats(
      "r", kCap + fila(1, 2, 3, 7, 3) + fila(1, 1, 3, 7, 3), 2, "n");
  const std::string dot = vx::escriu_dot(x, per_node, "t");
  EXPECT_NE(dot.find("  1 [width=0.300, fillcolor=\"#ffffcc\", tooltip"),
            std::string::npos)
      << dot;
  EXPECT_NE(dot.find("  2 [width=0.300, fillcolor=\"#ffffcc\", tooltip"),
            std::string::npos)
      << dot;
  EXPECT_NE(dot.find("tots els nodes: 7"), std::string::npos) << dot;
  // With a single size the legend has one row for all the nodes in place of the minimum and
  // maximum pair.
  EXPECT_EQ(dot.find("maxim"), std::string::npos) << dot;
}

TEST(Dot, ElMotorDepenDeLaMidaDeLaXarxa) {
  // Both sides of the limit are checked: 300 nodes still use neato and 301 is the first size given
  // to sfdp.
  EXPECT_EQ(vx::motor_per(vx::kMaxNodesLlegibles), "neato");
  EXPECT_EQ(vx::motor_per(vx::kMaxNodesLlegibles + 1), "sfdp");
}

// --- Refused inputs ---------------------------------------------------------

struct cas_refusat {
  // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
  // digits and underscores, as GoogleTest requires.
  const char* nom;
  std::string xarxa;
  std::string resultats;
  std::string error;  // the whole line, without the program's name
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// cas_refusat. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const cas_refusat& c, std::ostream* os) { *os << c.nom; }

class Refusat : public ::testing::TestWithParam<cas_refusat> {};

TEST_P(Refusat, DonaUnaLiniaQueNomenaElFitxerILaLinia) {
  const cas_refusat& c = GetParam();
  // Either reader may be the one that throws. The two cases with a bad edge fail in llegeix_xarxa
  // and never get to their results, which is why their errors name x.net.
  try {
    const vx::xarxa x = vx::llegeix_xarxa("x.net", c.xarxa);
    vx::llegeix_resultats("resultats.txt", c.resultats, x.nodes, "x.net");
    ADD_FAILURE() << "no s'ha refusat";
  } catch (const base::error_programa& e) {
    // c.error is a std::string, so this compares the characters and not two pointers.
    EXPECT_EQ(e.what(), c.error);
  }
}

const std::string kTres = xarxa_de(3, "1 2\n2 3\n");
const std::string kFiles12 = kCap + fila(2, 2, 1, 1, 1) + fila(1, 1, 1, 0, 1);
// The start of the error for a bad first field, shared by the negative rank and the one too large
// for 64 bits.
const std::string kEsperaRang =
    "s'esperava el rang (un enter de 0 o mes, el 1e de cinc a la fila), "
    "s'ha trobat ";

INSTANTIATE_TEST_SUITE_P(
    Entrades, Refusat,
    ::testing::Values(
        cas_refusat{"capcalera_de_la_consola", kTres,
                    "         RANG     IDENT.     MIS ORIGEN    MIS "
                    "INTERMEDIARI    MIS DESTI\n" +
                        fila(1, 1, 0, 0, 0),
                    "resultats.txt, linia 1: s'esperava la capcalera \"    "
                    "     RANG       IDENT     MIS ORIGEN    MIS INTERMEDIARI"
                    "    MIS DESTI\", s'ha trobat \"         RANG     IDENT. "
                    "    MIS ORIGEN    MIS INTERMEDIARI    MIS DESTI\""},
        cas_refusat{"fitxer_buit", kTres, "",
                    "resultats.txt, linia 1: s'esperava la capcalera \"    "
                    "     RANG       IDENT     MIS ORIGEN    MIS INTERMEDIARI"
                    "    MIS DESTI\", s'ha trobat el final del fitxer"},
        cas_refusat{"quatre_enters", kTres, kFiles12 + "  1  3  0  0\n",
                    "resultats.txt, linia 4: s'esperava els missatges de "
                    "desti (un enter de 0 o mes, el 5e de cinc a la fila), "
                    "s'ha trobat el final de la linia"},
        cas_refusat{"paraula", kTres, kFiles12 + "  1  tres  0  0  0\n",
                    "resultats.txt, linia 4: s'esperava el node (IDENT) (un "
                    "enter de 0 o mes, el 2e de cinc a la fila), s'ha trobat "
                    "\"tres\""},
        cas_refusat{"negatiu", kTres, kFiles12 + "-1  3  0  0  0\n",
                    "resultats.txt, linia 4: " + kEsperaRang + "\"-1\""},
        cas_refusat{"massa_gran", kTres,
                    kFiles12 + "99999999999999999999  3  0  0  0\n",
                    "resultats.txt, linia 4: " + kEsperaRang +
                        "\"99999999999999999999\""},
        cas_refusat{"brossa_al_final", kTres, kFiles12 + "1 3 0 0 0 x\n",
                    "resultats.txt, linia 4: s'esperava el final de la linia "
                    "despres de cinc enters, s'ha trobat \"x\""},
        cas_refusat{"brossa_enganxada", kTres, kFiles12 + "1 3 0 0 0x\n",
                    "resultats.txt, linia 4: s'esperava els missatges de "
                    "desti (un enter de 0 o mes, el 5e de cinc a la fila), "
                    "s'ha trobat \"0x\""},
        cas_refusat{"node_zero", kTres, kFiles12 + fila(1, 0, 0, 0, 0),
                    "resultats.txt, linia 4: s'esperava un node entre 1 i 3 "
                    "(els de x.net), s'ha trobat 0"},
        cas_refusat{"node_massa_alt", kTres, kFiles12 + fila(1, 4, 0, 0, 0),
                    "resultats.txt, linia 4: s'esperava un node entre 1 i 3 "
                    "(els de x.net), s'ha trobat 4"},
        cas_refusat{"node_dues_vegades", kTres, kFiles12 + fila(1, 2, 0, 0, 0),
                    "resultats.txt, linia 4: s'esperava un node que encara no "
                    "hi fos, s'ha trobat el node 2, que ja hi era a la linia "
                    "2"},
        cas_refusat{"falta_un_node", kTres, kFiles12 + "\n\n",
                    "resultats.txt, linia 4: s'esperaven 3 files, una per "
                    "node de x.net, s'ha trobat el final del fitxer despres "
                    "de 2 (hi falta el node 3)"},
        cas_refusat{"un_node_de_mes", kTres,
                    kFiles12 + fila(1, 3, 0, 0, 0) + fila(1, 4, 0, 0, 0),
                    "resultats.txt, linia 5: s'esperava el final del fitxer "
                    "despres de 3 files, una per node de x.net, s'ha trobat "
                    "una fila mes"},
        cas_refusat{"linia_en_blanc_entre_files", kTres,
                    kCap + fila(2, 2, 1, 1, 1) + "   \n" + fila(1, 1, 1, 0, 1) +
                        fila(1, 3, 0, 0, 0),
                    "resultats.txt, linia 3: s'esperava una fila de cinc "
                    "enters, s'ha trobat una linia en blanc"},
        cas_refusat{"aresta_fora_de_la_xarxa", xarxa_de(3, "1 2\n2 7\n"),
                    kFiles12,
                    "x.net, linia 7: s'esperava un node entre 1 i 3, s'ha "
                    "trobat 7"},
        cas_refusat{"aresta_incompleta", xarxa_de(3, "1 2\n2\n"), kFiles12,
                    "x.net, linia 7: s'esperava el segon node d'una aresta, "
                    "s'ha trobat el final del fitxer"}),
    [](const ::testing::TestParamInfo<cas_refusat>& i) {
      // Names each test after its case instead of its index, so one can be picked with a filter
      // and the names survive a reordering.
      return std::string(i.param.nom);
    });

TEST(Acceptat, FinalsDeLiniaWindowsIBlancsAlFinalDelFitxer) {
  std::string crlf;
  for (char c : kResultats) {
    // Puts a carriage return before every newline, the header's included, so the header comparison
    // has to tolerate it as well.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const auto per_node =
      vx::llegeix_resultats("r", crlf + "  \r\n\n\t\n", 4, "n");
  // Fatal on purpose: the lines below index the vector and would read past its end if it were
  // shorter.
  ASSERT_EQ(per_node.size(), 4u);
  EXPECT_EQ(per_node[1].mis_intermediari, 10);
  EXPECT_EQ(per_node[2].rang, 3);
  // MIS DESTI is the last field, right before the carriage return, so this shows that the return
  // is not taken as part of the number.
  EXPECT_EQ(per_node[3].mis_desti, 4);
}

// The fields after MIS ORIGEN have blanks before them, so wider values stay
// apart.
TEST(Acceptat, CampsMesAmplesQueOnzeXifres) {
  // The two values have 14 and 12 digits, so they also need more than 32 bits all the way through
  // the reader.
  const auto per_node = vx::llegeix_resultats(
      "r", kCap + fila(1, 1, 5, 98765432109876, 123456789012), 1, "n");
  EXPECT_EQ(per_node[0].mis_intermediari, 98765432109876);
  EXPECT_EQ(per_node[0].mis_desti, 123456789012);
}

// --- The command line -------------------------------------------------------

TEST(LiniaOrdres, UsIncorrecteDonaEstat2IUnaLiniaDUs) {
  // In order: no arguments, too few names, too many, two formats at once, an unknown format, and a
  // DOT file already named .svg, the name the drawing itself would take. The test creates none of
  // these files, so status 2 instead of 1 shows that usage is judged before anything is read.
  const std::vector<std::vector<std::string>> casos = {
      {},
      {"x.net", "resultats.txt"},
      {"x.net", "resultats.txt", "a.dot", "b.dot"},
      {"x.net", "resultats.txt", "a.dot", "--svg", "--png"},
      {"x.net", "resultats.txt", "a.dot", "--pdf"},
      {"x.net", "resultats.txt", "a.svg", "--svg"},
  };
  for (const auto& args : casos) {
    const execucio r = executa(args);
    // Joins the arguments so that a failure says which case it was.
    std::string tots;
    for (const auto& a : args) tots += a + ' ';
    EXPECT_EQ(r.estat, 2) << tots;
    EXPECT_NE(r.errors.find("us: visualitza_xarxa XARXA.net resultats.txt "
                            "SORTIDA.dot [--svg|--png]\n"),
              std::string::npos)
        << tots << r.errors;
  }
}

TEST(LiniaOrdres, AjudaDonaElTextIEstat0) {
  for (const char* opcio : {"--ajuda", "-h", "--help"}) {
    const execucio r = executa({opcio});
    EXPECT_EQ(r.estat, 0) << opcio;
    EXPECT_EQ(r.errors, "") << opcio;
    EXPECT_EQ(r.sortida, vx::text_ajuda()) << opcio;
  }
  // The loop only shows that the options print text_ajuda; this checks that the text itself
  // mentions what a user needs.
  const std::string t = vx::text_ajuda();
  for (const char* part : {"us: visualitza_xarxa XARXA.net", "--svg", "--png",
                           "--ajuda", "sfdp", "Estat de sortida"})
    EXPECT_NE(t.find(part), std::string::npos) << part;
}

TEST(LiniaOrdres, EntradaRefusadaDonaEstat1UnaLiniaINoEscriuElDot) {
  const carpeta_temporal t;
  // A network path longer than the 30 characters of the program's field.
  const std::string xarxa =
      t.posa("una_xarxa_amb_un_nom_llarg_de_debo.net", kXarxa);
  const std::string resultats =
      t.posa("resultats.txt", kCap + fila(3, 3, 4, 5, 1));
  const execucio r = executa({xarxa, resultats, t.ruta("s.dot")});
  EXPECT_EQ(r.estat, 1);
  EXPECT_EQ(r.errors, "visualitza_xarxa: " + resultats +
                          ", linia 3: s'esperaven 4 files, una per node de " +
                          xarxa +
                          ", s'ha trobat el final del fitxer despres de 1 (hi "
                          "falta el node 1)\n");
  // The inputs are checked before any output is opened, so a refused run leaves no DOT file.
  EXPECT_FALSE(fs::exists(t.ruta("s.dot")));

  // The results file is still the incomplete one, yet the error is about the network, which shows
  // that the network is read first.
  const execucio r2 =
      executa({t.ruta("no_hi_es.net"), resultats, t.ruta("s.dot")});
  EXPECT_EQ(r2.estat, 1);
  // The network is read by the program's own reader, in its words.
  EXPECT_EQ(r2.errors, "visualitza_xarxa: no existeix cap fitxer anomenat \"" +
                           t.ruta("no_hi_es.net") +
                           "\": s'esperava la ruta d'un fitxer de xarxa\n");
}

TEST(LiniaOrdres, UnaXarxaLlargaLlegeixAmbElSeuNomALesErrades) {
  const carpeta_temporal t;
  const std::string xarxa = t.posa("una_xarxa_amb_un_nom_llarg_de_debo.net",
                                   xarxa_de(2, "1 2\n1 x\n"));
  const execucio r = executa({xarxa, t.posa("r.txt", kCap), t.ruta("s.dot")});
  EXPECT_EQ(r.estat, 1);
  EXPECT_EQ(r.errors, "visualitza_xarxa: " + xarxa +
                          ", linia 6: s'esperava el segon node d'una aresta, "
                          "s'ha trobat \"x\"\n");
}

TEST(LiniaOrdres, SenseGraphvizEscriuElDotIDiuComInstallarLo) {
  const carpeta_temporal t;
  const execucio r =
      executa({t.posa("x.net", kXarxa), t.posa("resultats.txt", kResultats),
               t.ruta("s.dot"), "--svg"},
              /*path=*/"");
  // Status 3 and not 1: the inputs were good and the DOT file is there, and only the drawing is
  // missing.
  EXPECT_EQ(r.estat, 3);
  EXPECT_NE(r.errors.find("no s'ha trobat el programa neato de Graphviz"),
            std::string::npos)
      << r.errors;
  EXPECT_NE(r.errors.find("apt-get install graphviz"), std::string::npos)
      << r.errors;
  // rfind with position 0 can match only at the start, so this is a test for the prefix.
  EXPECT_EQ(llegeix(t.ruta("s.dot")).rfind("graph xarxa {\n", 0), 0u);
  EXPECT_FALSE(fs::exists(t.ruta("s.svg")));
}

TEST(LiniaOrdres, XarxaGranNoEsDibuixaSenseDemanarHoIAvisaSiEsDemana) {
  const carpeta_temporal t;
  // 301 nodes, the smallest network counted as too large to be legible.
  const int n = vx::kMaxNodesLlegibles + 1;
  std::string arestes, resultats = kCap;
  for (int i = 1; i <= n; ++i) {
    // Links each node to the one before it; node 1 has none, so n nodes give n - 1 edges.
    if (i > 1)
      arestes += std::to_string(i - 1) + " " + std::to_string(i) + "\n";
    // The ranks have to be the degrees of the path, 1 at both ends and 2 in between, as
    // comprova_rangs demands.
    resultats += fila(i == 1 || i == n ? 1 : 2, i, 1, i, 1);  // a path
  }
  const std::string xarxa = t.posa("gran.net", xarxa_de(n, arestes));
  const std::string res = t.posa("resultats.txt", resultats);

  // Without a format option no drawing is attempted, so the lack of Graphviz does not matter: the
  // run succeeds and only adds a note that a drawing would not be legible.
  const execucio sense = executa({xarxa, res, t.ruta("g.dot")}, "");
  EXPECT_EQ(sense.estat, 0);
  EXPECT_NE(sense.errors.find("no seria llegible"), std::string::npos)
      << sense.errors;
  EXPECT_TRUE(fs::exists(t.ruta("g.dot")));

  // Asking for the drawing turns the note into a warning but does not stop the attempt. The run
  // goes on to look for sfdp, the layout for this size, and ends with status 3 because it is not
  // found.
  const execucio amb = executa({xarxa, res, t.ruta("g2.dot"), "--png"}, "");
  EXPECT_NE(amb.errors.find("avis: la xarxa te 301 nodes"), std::string::npos)
      << amb.errors;
  EXPECT_NE(amb.errors.find("programa sfdp"), std::string::npos) << amb.errors;
  EXPECT_EQ(amb.estat, 3);
  EXPECT_TRUE(fs::exists(t.ruta("g2.dot")));
}

// --- Graphviz ---------------------------------------------------------------

TEST(Graphviz, NomsQueComencenPerGuioNoSonOpcions) {
  // Only the names change, not their order: the output follows -o and the input comes last.
  EXPECT_EQ(vx::arguments_graphviz("svg", "-a.dot", "-a.svg"),
            (std::vector<std::string>{"-Tsvg", "-o", "./-a.svg", "./-a.dot"}));
  // Names that do not begin with a dash pass unchanged. Blanks and quotes need no escaping, since
  // each name is an argument of its own.
  EXPECT_EQ(vx::arguments_graphviz("png", "/t/a.dot", "b c\".png"),
            (std::vector<std::string>{"-Tpng", "-o", "b c\".png", "/t/a.dot"}));
}

TEST(Graphviz, DibuixaUnSvgQuanHiEs) {
  const std::string path = prova_eines::path_del_sistema();
  // A machine without Graphviz skips the test instead of failing it; the other tests do not need
  // the program.
  if (!prova_eines::te_programa("neato"))
    GTEST_SKIP() << "Graphviz (neato) no hi es";
  const carpeta_temporal t;
  // Quotes and blanks in the name reach Graphviz untouched: no shell.
  const execucio r =
      executa({t.posa("x.net", kXarxa), t.posa("resultats.txt", kResultats),
               t.ruta("la \"sortida\".dot"), "--svg"},
              path);
  // Fatal, with Graphviz's complaint in the message, because without a drawing there is no SVG to
  // read below.
  ASSERT_EQ(r.estat, 0) << r.errors;
  // The drawing takes the DOT file's name with .dot replaced by the format's extension.
  const std::string svg = llegeix(t.ruta("la \"sortida\".svg"));
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u) << svg.substr(0, 200);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  // The node labels and the legend are in the drawing.
  EXPECT_NE(svg.find(">2</text>"), std::string::npos);
  // 10 is node 2's count in kResultats, the largest of the four, so the legend was drawn from this
  // run's numbers.
  EXPECT_NE(svg.find("maxim: 10"), std::string::npos);
}

}  // namespace

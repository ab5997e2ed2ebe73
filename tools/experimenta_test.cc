/*
 * Runs the experiment tool and the console program inside the test process and judges them by what
 * comes out: exit status, the two streams, CSV tables, per-run texts, plot data and scripts.
 * ExecucioTest sets one run of the tool against executa_programa on the same network and seed. The
 * other tests pass a command line over a temporary folder to the tool, through executa or a
 * context of their own, and read back what it wrote. Timings vary between runs, so they are
 * removed before two sweeps are compared. In RepresaTest the order of steps matters, since later
 * ones reuse files written by earlier ones.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/frases.h"
#include "llegir_fitxer/fitxers.h"
#include "tools/experimenta/csv.h"
#include "tools/experimenta/execucio.h"
#include "tools/experimenta/prova_csv.h"
#include "tools/experimenta/xarxes.h"
#include "tools/experimenta_lib.h"
#include "tools/prova_eines.h"
#include "trameliquorvand/informe.h"
#include "trameliquorvand/trameliquorvand.h"

namespace ex = experimenta;
namespace fs = std::filesystem;

namespace {

using prova_csv::llegeix_csv;
using prova_eines::llegeix;
using prova_eines::path_del_sistema;

// A network file of n nodes with the given edges.
std::string xarxa_de(int n, const std::vector<std::pair<int, int>>& arestes) {
  // The header, the n vertex lines and *Edges come first, so the first edge is on line n + 3 of
  // the file. Edges are written unchecked, which lets a test leave the network in several parts.
  std::string s = "*Vertices " + std::to_string(n) + "\n";
  for (int i = 1; i <= n; ++i)
    s += std::to_string(i) + " \"" + std::to_string(i) + "\"\n";
  s += "*Edges\n";
  for (auto [a, b] : arestes)
    s += std::to_string(a) + " " + std::to_string(b) + "\n";
  return s;
}

// The 3 x 3 grid of xarxes/malla.net: 9 nodes, 12 edges.
std::string malla() {
  std::vector<std::pair<int, int>> arestes;
  for (int f = 0; f < 3; ++f)
    for (int c = 0; c < 3; ++c) {
      // Nodes are numbered row by row from 1, and an edge is added only from its left or upper
      // end, so none is written twice. The centre, f = 1 and c = 1, is k = 5 and adds 5-6 and 5-8;
      // 4-5 and 2-5 come from nodes 4 and 2.
      const int k = f * 3 + c + 1;
      if (c < 2) arestes.emplace_back(k, k + 1);
      if (f < 2) arestes.emplace_back(k, k + 3);
    }
  return xarxa_de(9, arestes);
}

using carpeta_temporal = prova_eines::carpeta_temporal;

// The rows of a CSV file as maps from its header's names.
std::vector<std::map<std::string, std::string>> files_csv(
    const std::string& ruta) {
  const auto brutes = llegeix_csv(llegeix(ruta));
  std::vector<std::map<std::string, std::string>> r;
  if (brutes.empty()) return r;
  for (std::size_t k = 1; k < brutes.size(); ++k) {
    EXPECT_EQ(brutes[k].size(), brutes[0].size()) << "row " << k;
    std::map<std::string, std::string> m;
    // The expectation above records a row of the wrong width but does not stop the test, so the
    // copy is bounded by both widths. A column missing from a short row then makes a later at()
    // throw.
    for (std::size_t c = 0; c < brutes[k].size() && c < brutes[0].size(); ++c)
      m[brutes[0][c]] = brutes[k][c];
    r.push_back(std::move(m));
  }
  return r;
}

struct sortida_eina {
  int estat = -1;
  std::string sortida;
  std::string errors;
};

// Runs one command line to its end and captures both streams. The context's interrupcio keeps its
// default, so a test that stops a sweep has to build its own context; the tests that need gnuplot
// pass path_del_sistema().
sortida_eina executa(const std::vector<std::string>& arguments,
                     const std::string& path = "", bool barra = false) {
  std::ostringstream out, err;
  ex::context c;
  c.path = path;
  c.barra_progres = barra;
  sortida_eina r;
  r.estat = ex::executa_linia_ordres(arguments, c, out, err);
  r.sortida = out.str();
  r.errors = err.str();
  return r;
}

std::int64_t enter(const std::string& s) { return std::stoll(s); }

// The protocol, messages, runs and refused columns of the summary lines of
// network `xarxa`.
std::vector<std::vector<std::string>> linies_resum(const std::string& text,
                                                   const std::string& xarxa) {
  // The name is cut off by its length and not by splitting, so a name that holds spaces does not
  // shift the columns after it.
  std::vector<std::vector<std::string>> r;
  std::istringstream in(text);
  for (std::string linia; std::getline(in, linia);) {
    if (linia.rfind(xarxa + " ", 0) != 0) continue;
    std::istringstream camps(linia.substr(xarxa.size()));
    std::vector<std::string> f(4);
    for (std::string& c : f) camps >> c;
    r.push_back(f);
  }
  return r;
}

// --- One run -----------------------------------------------------------------

// The console program on the same network, answers and seed, on one worker:
// what a run of the tool must give back.
struct programa {
  std::string consola;
  std::optional<std::string> resultats;
  std::string errors;
  trameliquorvand::resum_execucio resum;
};

// Feeds the program its answers as a user would type them. The network is put in an in-memory file
// system under kNomXarxaInterna, the same name that is given as an answer, so it needs no file on
// disk.
programa executa_programa(const std::string& xarxa, int protocol,
                          int missatges, std::uint64_t llavor) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa(ex::kNomXarxaInterna, xarxa);
  // The answers must follow the order of the questions: the message count comes before the
  // protocol, the reverse of this function's parameters. Protocol 1 with 40 messages begins 40, 1,
  // then the network's name.
  std::istringstream in(std::to_string(missatges) + "\n" +
                        std::to_string(protocol) + "\n" +
                        ex::kNomXarxaInterna + "\na\nb\n");
  std::ostringstream out, err;
  programa r;
  trameliquorvand::entorn e{.entrada = in,
                            .sortida = out,
                            .errors = err,
                            .llavor = llavor,
                            .fitxers = fitxers};
  // A pool of one worker leaves no interleaving of threads to change the result, and the
  // comparison byte for byte needs that.
  e.executor = trameliquorvand::tipus_executor::piscina;
  e.treballadors = 1;
  e.resum = &r.resum;
  trameliquorvand::executar(e);
  r.consola = out.str();
  r.resultats = fitxers.contingut(trameliquorvand::kFitxerResultats);
  r.errors = err.str();
  return r;
}

// A run of the tool is the console program's run: the same outcome, and,
// when kept, the same console text and results file byte for byte (the
// banner and questions included, which the tool writes itself).
TEST(ExecucioTest, EsLaDelProgramaAmbLesMateixesRespostes) {
  using trameliquorvand::resum_execucio;
  const struct {
    const char* nom;
    std::string xarxa;
    int protocol, missatges;
    resum_execucio::estat estat;
  } casos[] = {
      {"grid, protocol 1", malla(), 1, 40, resum_execucio::estat::ok},
      {"grid, protocol 2", malla(), 2, 40, resum_execucio::estat::ok},
      {"two parts: refused", xarxa_de(4, {{1, 2}, {3, 4}}), 1, 20,
       resum_execucio::estat::refusat},
      {"a bad file: an error", "*Vertices 2\n1 \"1\"\n2 \"2\"\n*Edges\n1 9\n",
       1, 5, resum_execucio::estat::error},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nom);
    const programa p = executa_programa(c.xarxa, c.protocol, c.missatges, 3);
    // Each case is run with and without keeping the texts: the figures must be the same both ways,
    // and only the kept run may give back a console text or a results file.
    for (bool guarda : {true, false}) {
      SCOPED_TRACE(guarda);
      std::ostringstream consola;
      ex::opcions_execucio op;
      if (guarda) op.consola = &consola;
      const ex::execucio e =
          ex::executa_una(c.xarxa, c.protocol, c.missatges, 3, op);
      EXPECT_EQ(e.resum.resultat, c.estat);
      EXPECT_EQ(e.resum.resultat, p.resum.resultat);
      EXPECT_EQ(e.resum.motiu, p.resum.motiu);
      if (c.estat != resum_execucio::estat::ok) {
        EXPECT_EQ(p.errors, "trameliquorvand: " + e.resum.motiu + "\n");
      }
      EXPECT_EQ(e.resum.lliurats, p.resum.lliurats);
      EXPECT_EQ(e.resum.salts, p.resum.salts);
      EXPECT_EQ(e.resum.distancia_maxima, p.resum.distancia_maxima);
      EXPECT_EQ(e.resum.distancia_mitjana, p.resum.distancia_mitjana);
      EXPECT_EQ(e.resum.nodes, p.resum.nodes);
      EXPECT_EQ(consola.str(), guarda ? p.consola : "");
      EXPECT_EQ(e.resultats, guarda ? p.resultats : std::nullopt);
    }
    // Agreement alone would also hold if both sides had produced nothing, so a successful case
    // must have a results file and must have delivered all its messages.
    if (c.estat == resum_execucio::estat::ok) {
      ASSERT_TRUE(p.resultats);
      EXPECT_EQ(p.resum.lliurats, c.missatges);
    }
  }
}

// --- Sweeps ------------------------------------------------------------------

// The sweep of the tool's documentation: 2 protocols x 2 message counts x 3
// seeds on the 3 x 3 grid.
TEST(EscombratTest, DotzeExecucionsAmbLesSevesFilesIFitxers) {
  carpeta_temporal t;
  const std::string xarxa = t.posa("malla.net", malla());
  const sortida_eina r = executa(
      {"--protocol", "1,2", "--missatges", "50,200", "--repeticions", "3",
       "--llavor", "7", "--fils", "1", "--csv", t.ruta("a.csv"), "--csv-nodes",
       t.ruta("n.csv"), "--sortida", t.ruta("runs"), xarxa});
  ASSERT_EQ(r.estat, 0) << r.errors;
  EXPECT_EQ(r.errors, "");

  // Two characters more than the header are taken, for the CR and LF, so an extra column at the
  // end would fail here too.
  const std::string capcalera =
      llegeix(t.ruta("a.csv"))
          .substr(0, std::string(ex::kCapcaleraCsv).size() + 2);
  EXPECT_EQ(capcalera, std::string(ex::kCapcaleraCsv) + "\r\n");
  const auto a = files_csv(t.ruta("a.csv"));
  ASSERT_EQ(a.size(), 12u);
  const auto n = files_csv(t.ruta("n.csv"));
  ASSERT_EQ(n.size(), 12u * 9u);

  using clau = std::tuple<std::string, std::string, std::string>;
  // Node rows are added up per run, keyed by protocol, messages and seed. The maps start a new key
  // at zero, so a run with no node rows shows up below as 0 rows instead of 9.
  std::map<clau, std::int64_t> origen, desti, intermediari, files_node;
  for (const auto& f : n) {
    const clau k{f.at("protocol"), f.at("missatges"), f.at("llavor")};
    origen[k] += enter(f.at("mis_origen"));
    desti[k] += enter(f.at("mis_desti"));
    intermediari[k] += enter(f.at("mis_intermediari"));
    ++files_node[k];
  }
  // i follows the order in which the sweep must write its rows: protocol outermost, then message
  // count, then seed. Row 4, for example, is protocol 1, 200 messages, seed 8.
  std::size_t i = 0;
  for (const char* protocol : {"1", "2"})
    for (const char* missatges : {"50", "200"})
      for (const char* llavor : {"7", "8", "9"}) {
        const auto& f = a[i++];
        SCOPED_TRACE(std::string(protocol) + " " + missatges + " " + llavor);
        EXPECT_EQ(f.at("xarxa"), xarxa);
        EXPECT_EQ(f.at("nodes"), "9");
        EXPECT_EQ(f.at("arestes"), "12");
        EXPECT_EQ(f.at("protocol"), protocol);
        EXPECT_EQ(f.at("missatges"), missatges);
        EXPECT_EQ(f.at("llavor"), llavor);
        EXPECT_EQ(f.at("fils"), "1");
        EXPECT_EQ(f.at("estat"), "ok");
        EXPECT_EQ(f.at("lliurats"), missatges);
        EXPECT_EQ(f.at("motiu"), "");
        const std::int64_t m = enter(missatges);
        const std::int64_t salts = enter(f.at("salts"));
        EXPECT_NEAR(std::stod(f.at("distancia_mitjana")),
                    static_cast<double>(salts) / static_cast<double>(m), 1e-9);
        // The longest path cannot be below the mean; the mean is multiplied out to stay in
        // integers. With 50 messages and 180 hops the maximum must be at least 4.
        EXPECT_GE(enter(f.at("distancia_maxima")) * m, salts);
        EXPECT_GE(std::stod(f.at("segons")), 0.0);

        const clau k{protocol, missatges, llavor};
        EXPECT_EQ(files_node[k], 9);
        EXPECT_EQ(origen[k], m);
        EXPECT_EQ(desti[k], m);
        // Every hand-off is counted as a pass under protocol 1; protocol 2
        // leaves out each message's first one, made from its source.
        if (std::string(protocol) == "1") {
          EXPECT_EQ(intermediari[k], salts);
        } else {
          // A range is checked here, not an exact figure: with 50 messages and 120 hops, the
          // passes must lie between 70 and 120.
          EXPECT_LE(intermediari[k], salts);
          EXPECT_GE(intermediari[k] + m, salts);
        }

        // The run's own console report and results file.
        const std::string nom = t.ruta("runs/malla_p" + std::string(protocol) +
                                       "_m" + missatges + "_s" + llavor);
        // Per-run files are named after the network's file without its extension, then protocol,
        // messages and seed, as in malla_p1_m50_s7_consola.txt.
        const std::string consola = llegeix(nom + "_consola.txt");
        EXPECT_EQ(consola.rfind("        -----", 0), 0u);
        // The number is right-aligned in 11 columns, so 4 gets ten spaces before it and 12 gets
        // nine. The subtraction is unsigned and holds only for figures of up to 11 digits.
        EXPECT_NE(consola.find(
                      "     DISTANCIA MAXIMA :                     " +
                      std::string(11 - f.at("distancia_maxima").size(), ' ') +
                      f.at("distancia_maxima") + "\n"),
                  std::string::npos);
        const std::string resultats = llegeix(nom + "_resultats.txt");
        EXPECT_EQ(std::count(resultats.begin(), resultats.end(), '\n'), 10);
        EXPECT_EQ(resultats.rfind(trameliquorvand::kCapcaleraFitxer, 0), 0u);
      }

  // One summary line per configuration, each of 3 runs and none refused.
  EXPECT_EQ(linies_resum(r.sortida, xarxa),
            (std::vector<std::vector<std::string>>{{"1", "50", "3", "0"},
                                                   {"1", "200", "3", "0"},
                                                   {"2", "50", "3", "0"},
                                                   {"2", "200", "3", "0"}}))
      << r.sortida;
}

// The CSV's rows with the columns of time blanked out.
std::vector<std::map<std::string, std::string>> sense_temps(
    std::vector<std::map<std::string, std::string>> files) {
  // files is a copy, so the caller's rows keep their timings. segons must be filled before it is
  // cleared; otherwise a run that recorded no time would go unnoticed.
  for (auto& f : files) {
    EXPECT_NE(f.at("segons"), "");
    f["segons"].clear();
    f["salts_per_segon"].clear();
  }
  return files;
}

// With one worker a run depends on its network, protocol, message count and
// seed alone: the same command gives the same tables and the same texts.
TEST(EscombratTest, AmbUnTreballadorLaMateixaOrdreDonaElMateix) {
  carpeta_temporal t;
  const std::string xarxa = t.posa("malla.net", malla());
  std::vector<std::map<std::string, std::string>> execucions[2], nodes[2];
  std::string consoles[2];
  for (int k = 0; k < 2; ++k) {
    const std::string n = std::to_string(k);
    const sortida_eina r = executa(
        {"--protocol", "1,2", "--missatges", "50,200", "--repeticions", "3",
         "--llavor", "7", "--fils", "1", "--csv", t.ruta("a" + n + ".csv"),
         "--csv-nodes", t.ruta("n" + n + ".csv"), "--sortida", t.ruta("s" + n),
         xarxa});
    ASSERT_EQ(r.estat, 0) << r.errors;
    execucions[k] = sense_temps(files_csv(t.ruta("a" + n + ".csv")));
    nodes[k] = files_csv(t.ruta("n" + n + ".csv"));
    for (const char* p : {"1", "2"})
      for (const char* s : {"7", "8", "9"})
        consoles[k] += llegeix(
            t.ruta("s" + n + "/malla_p" + p + "_m200_s" + s + "_consola.txt"));
  }
  // Checked first because two empty tables would also be equal, and because rows 0 to 2 are
  // indexed below.
  ASSERT_EQ(execucions[0].size(), 12u);
  EXPECT_EQ(execucions[0], execucions[1]);
  EXPECT_EQ(nodes[0], nodes[1]);
  EXPECT_EQ(consoles[0], consoles[1]);
  // The seeds do matter: the three seeds of a configuration differ.
  EXPECT_GT((std::set<std::string>{execucions[0][0].at("salts"),
                                   execucions[0][1].at("salts"),
                                   execucions[0][2].at("salts")}
                 .size()),
            1u);
}

// Of the four networks one is malformed, one does not exist and one is a folder. Each of these
// must cost one line of errors, in the order of the command, and the last network must still be
// run.
TEST(EscombratTest, UnaXarxaRefusadaNoAturaLesAltres) {
  carpeta_temporal t;
  const std::string dolenta =
      t.posa("dolenta.net", xarxa_de(3, {{1, 2}}) + "2 b\n");
  const std::string bona = t.posa("bona.net", malla());
  const std::string absent = t.ruta("absent.net");
  const std::string carpeta = t.ruta("carpeta.net");
  fs::create_directory(carpeta);
  const sortida_eina r =
      executa({"--protocol", "1", "--missatges", "5", "--repeticions", "2",
               "--csv", t.ruta("a.csv"), dolenta, absent, carpeta, bona});
  EXPECT_EQ(r.estat, 1);
  EXPECT_EQ(r.errors,
            "experimenta: " + dolenta +
                ", linia 7: s'esperava el segon node d'una aresta, s'ha "
                "trobat \"b\"\n"
                "experimenta: no existeix cap fitxer anomenat \"" +
                absent + "\": s'esperava la ruta d'un fitxer de xarxa\n" +
                "experimenta: " +
                base::frases::no_regular(carpeta, "una carpeta") + "\n");
  const auto a = files_csv(t.ruta("a.csv"));
  ASSERT_EQ(a.size(), 2u);
  for (const auto& f : a) {
    EXPECT_EQ(f.at("xarxa"), bona);
    EXPECT_EQ(f.at("estat"), "ok");
  }
  EXPECT_NE(r.sortida.find(bona + "  "), std::string::npos) << r.sortida;
  EXPECT_EQ(r.sortida.find(dolenta), std::string::npos) << r.sortida;
}

// Two components: with 20 messages, some message almost surely has no path
// (all 20 stay inside their source's component with probability 2^-20).
TEST(EscombratTest, ExecucionsRefusadesEsCompten) {
  carpeta_temporal t;
  // The comma and the quotes in the name oblige the CSV to quote the field, and the check of the
  // xarxa column below shows that it comes back unchanged.
  const std::string xarxa =
      t.posa("dues, \"parts\".net", xarxa_de(4, {{1, 2}, {3, 4}}));
  const sortida_eina r =
      executa({"--protocol", "1,2", "--missatges", "20", "--repeticions", "3",
               "--csv", t.ruta("a.csv"), "--csv-nodes", t.ruta("n.csv"),
               "--sortida", t.ruta("s"), xarxa});
  EXPECT_EQ(r.estat, 0) << r.errors;
  const auto a = files_csv(t.ruta("a.csv"));
  // Two protocols, one message count and three seeds. With no --llavor the first seed is 1, hence
  // the _s1 in the names below.
  ASSERT_EQ(a.size(), 6u);
  // The console text stops after the message lines; no results file.
  const std::string consola =
      llegeix(t.ruta("s/dues, \"parts\"_p1_m20_s1_consola.txt"));
  EXPECT_NE(consola.find("GENERADOR DE MISSATGES\n"), std::string::npos);
  EXPECT_EQ(consola.find("REP UN MISSATGE"), std::string::npos);
  EXPECT_FALSE(fs::exists(t.ruta("s/dues, \"parts\"_p1_m20_s1_resultats.txt")));
  for (const auto& f : a) {
    EXPECT_EQ(f.at("xarxa"), xarxa);
    EXPECT_EQ(f.at("estat"), "refusat");
    EXPECT_EQ(f.at("lliurats"), "0");
    EXPECT_EQ(f.at("distancia_mitjana"), "");
    EXPECT_NE(f.at("motiu").find(") no es pot lliurar: no hi ha cap cami "
                                 "entre els nodes "),
              std::string::npos)
        << f.at("motiu");
    EXPECT_EQ(f.at("motiu").rfind("el missatge ", 0), 0u);
  }
  EXPECT_TRUE(files_csv(t.ruta("n.csv")).empty());
  EXPECT_EQ(linies_resum(r.sortida, xarxa),
            (std::vector<std::vector<std::string>>{{"1", "20", "3", "3"},
                                                   {"2", "20", "3", "3"}}))
      << r.sortida;
}

TEST(EscombratTest, BarraDeProgresNomesSiSHaDemanat) {
  carpeta_temporal t;
  const std::string xarxa = t.posa("malla.net", malla());
  const std::vector<std::string> arguments{
      "--protocol", "1", "--missatges", "5", "--repeticions", "3", xarxa};
  // The bar is drawn on the errors stream. It must begin empty and end at 3 done and 0 left, for
  // one configuration with three seeds.
  const sortida_eina amb = executa(arguments, "", true);
  EXPECT_EQ(amb.estat, 0);
  EXPECT_EQ(amb.errors.rfind("\r[......", 0), 0u) << amb.errors;
  EXPECT_NE(amb.errors.find("] 3 fetes, 0 per fer"), std::string::npos)
      << amb.errors;
  // The bar's line is cleared at the end; the summary goes to its own stream.
  EXPECT_EQ(amb.errors.back(), '\r');
  EXPECT_EQ(amb.errors.find('\n'), std::string::npos);
  EXPECT_EQ(executa(arguments).errors, "");
}

// --- Hop limit and per-message records ---------------------------------------

// On a ring of 30 nodes under a limit of 8 hand-offs, every message either
// arrives or is dropped after exactly 8; the messages' rows add up to their
// runs' figures, and each shortest path is the ring's distance.
TEST(LimitSaltsTest, CadaMissatgeLliuratOPerdutSumaElsTotalsDeLExecucio) {
  carpeta_temporal t;
  const int n = 30, limit = 8;
  // A ring of 30 has distances of up to 15, so a message further than 8 from its destination is
  // certain to be lost, while nearer ones can arrive.
  const sortida_eina r = executa(
      {"--protocol", "1,2", "--missatges", "25", "--repeticions", "3",
       "--limit-salts", std::to_string(limit), "--genera",
       "anell:" + std::to_string(n), "--csv", t.ruta("a.csv"),
       "--csv-missatges", t.ruta("m.csv")});
  ASSERT_EQ(r.estat, 0) << r.errors;
  const auto a = files_csv(t.ruta("a.csv"));
  const auto m = files_csv(t.ruta("m.csv"));
  ASSERT_EQ(a.size(), 6u);
  ASSERT_EQ(m.size(), 6u * 25u);
  std::int64_t perduts_tots = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    const auto& f = a[k];
    SCOPED_TRACE(f.at("protocol") + " " + f.at("llavor"));
    EXPECT_EQ(f.at("xarxa"), "anell-30");
    EXPECT_EQ(f.at("fitxer"), "");
    EXPECT_EQ(f.at("limit_salts"), std::to_string(limit));
    EXPECT_EQ(f.at("estat"), "ok");
    std::int64_t lliurats = 0, perduts = 0, salts = 0, maxim = 0;
    for (std::size_t i = 0; i < 25; ++i) {
      // Message rows come in blocks of 25 in the order of the runs, so k = 2 and i = 4 is row 54,
      // message 5 of the third run.
      const auto& g = m[k * 25 + i];
      EXPECT_EQ(g.at("xarxa"), f.at("xarxa"));
      EXPECT_EQ(g.at("protocol"), f.at("protocol"));
      EXPECT_EQ(g.at("llavor"), f.at("llavor"));
      EXPECT_EQ(g.at("missatge"), std::to_string(i + 1));
      const int o = static_cast<int>(enter(g.at("origen")));
      const int d = static_cast<int>(enter(g.at("desti")));
      const int diferencia = o > d ? o - d : d - o;
      // The ring can be walked both ways, and the shorter way counts. Nodes 2 and 27 differ by 25,
      // so their distance is 30 - 25 = 5.
      EXPECT_EQ(enter(g.at("cami_minim")), std::min(diferencia, n - diferencia));
      const std::int64_t s = enter(g.at("salts"));
      // Only delivered messages add to the hops and to the maximum. The 8 hops spent on a lost
      // message stay in its own row and do not enter the run's totals.
      if (g.at("estat") == "lliurat") {
        ++lliurats;
        salts += s;
        maxim = std::max(maxim, s);
        EXPECT_GE(s, enter(g.at("cami_minim")));
        EXPECT_LE(s, limit);
      } else {
        EXPECT_EQ(g.at("estat"), "perdut");
        EXPECT_EQ(s, limit);
        ++perduts;
      }
    }
    EXPECT_EQ(enter(f.at("lliurats")), lliurats);
    EXPECT_EQ(enter(f.at("perduts")), perduts);
    EXPECT_EQ(enter(f.at("salts")), salts);
    EXPECT_EQ(enter(f.at("distancia_maxima")), maxim);
    EXPECT_NEAR(std::stod(f.at("taxa_lliurament")),
                static_cast<double>(lliurats) / 25.0, 1e-12);
    perduts_tots += perduts;
  }
  EXPECT_GT(perduts_tots, 0);  // the limit was reached
  // The summary's delivery ratio and its lost messages.
  EXPECT_NE(r.sortida.find("lliurament"), std::string::npos) << r.sortida;
  EXPECT_NE(r.sortida.find("Per missatge"), std::string::npos) << r.sortida;
}

// Without a limit a run in which some message could circle for ever is
// refused; under one, no run is, and the circling messages are lost.
TEST(LimitSaltsTest, AmbLimitCapExecucioEsRefusa) {
  carpeta_temporal t;
  const std::vector<std::string> comuns{
      "--protocol", "2", "--missatges", "40", "--repeticions", "4",
      "--genera", "barabasi:60:2"};
  // Runs the shared sweep with extra options put in front and returns its rows. The status is
  // checked with EXPECT because a fatal assertion cannot be used in a lambda that returns a value;
  // the row counts are asserted by the caller.
  auto amb = [&](std::vector<std::string> mes, const std::string& csv) {
    mes.insert(mes.end(), comuns.begin(), comuns.end());
    mes.insert(mes.end(), {"--csv", t.ruta(csv)});
    const sortida_eina r = executa(mes);
    EXPECT_EQ(r.estat, 0) << r.errors;
    return files_csv(t.ruta(csv));
  };
  const auto sense = amb({}, "sense.csv");
  const auto limitades = amb({"--limit-salts", "100"}, "amb.csv");
  ASSERT_EQ(sense.size(), 4u);
  ASSERT_EQ(limitades.size(), 4u);
  int refusades = 0;
  for (const auto& f : sense) refusades += f.at("estat") == "refusat";
  EXPECT_GT(refusades, 0);
  std::int64_t perduts = 0;
  for (const auto& f : limitades) {
    EXPECT_EQ(f.at("estat"), "ok");
    EXPECT_EQ(enter(f.at("lliurats")) + enter(f.at("perduts")), 40);
    perduts += enter(f.at("perduts"));
  }
  EXPECT_GT(perduts, 0);
}

// --- Interrupted, continued, split -------------------------------------------

// A file's text with the columns of time emptied (each CSV's rows otherwise
// byte for byte).
std::string sense_columnes_temps(const std::string& text) {
  // The text is parsed, emptied in the time columns and written again with fila_csv. The columns
  // are found by name in the header, so their position may change. The rows must be wide enough to
  // reach them, because the cells are cleared by index without a check.
  auto files = llegeix_csv(text);
  if (files.empty()) return "";
  std::vector<std::size_t> temps;
  for (std::size_t c = 0; c < files[0].size(); ++c)
    for (const char* nom : ex::kColumnesTemps)
      if (files[0][c] == nom) temps.push_back(c);
  std::string r;
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (k > 0)
      for (std::size_t c : temps) files[k][c].clear();
    r += ex::fila_csv(files[k]);
  }
  return r;
}

// The summary with its hops per second (a timing) left out.
std::string sense_salts_per_segon(const std::string& resum) {
  // A row of the runs' table is recognised by at least 14 fields with the protocol, 1 or 2, in
  // second place; with 14 fields the one erased is index 10. This needs a network name without
  // spaces, because a space in it would push the protocol out of second place.
  std::istringstream in(resum);
  std::string r;
  for (std::string linia; std::getline(in, linia);) {
    std::istringstream camps(linia);
    std::vector<std::string> c;
    for (std::string x; camps >> x;) c.push_back(x);
    // The runs table: salts/s comes fourth from the end.
    if (c.size() >= 14 && (c[1] == "1" || c[1] == "2")) c.erase(c.end() - 4);
    // Fields are joined again with one space, which also drops the padding; a column's width could
    // otherwise change with its timings.
    for (const auto& x : c) r += x + " ";
    r += "\n";
  }
  return r;
}

struct fitxers_escombrat {
  std::string execucions, nodes, missatges, resum;
};

TEST(RepresaTest, InterromputIContinuatDonaElMateixQueSencer) {
  // One whole sweep gives the reference s. The same sweep is then stopped and continued, continued
  // from cut files, and split and joined, and the result is compared with s each time.
  carpeta_temporal t;
  const std::string xarxa = t.posa("malla.net", malla());
  // n is the prefix of the three tables, so two sweeps differ only in where they write. A
  // continued sweep must repeat the prefix to find its files.
  auto arguments = [&](const std::string& n) {
    return std::vector<std::string>{
        "--missatges", "10,30", "--repeticions", "4", "--limit-salts", "40",
        "--genera", "anell:8,12", "--csv", t.ruta(n + ".csv"), "--csv-nodes",
        t.ruta(n + "_n.csv"), "--csv-missatges", t.ruta(n + "_m.csv"), xarxa};
  };
  auto llegeix_tots = [&](const std::string& n, const std::string& resum) {
    return fitxers_escombrat{sense_columnes_temps(llegeix(t.ruta(n + ".csv"))),
                             llegeix(t.ruta(n + "_n.csv")),
                             llegeix(t.ruta(n + "_m.csv")),
                             sense_salts_per_segon(resum)};
  };
  const sortida_eina sencer = executa(arguments("sencer"));
  ASSERT_EQ(sencer.estat, 0) << sencer.errors;
  const fitxers_escombrat s = llegeix_tots("sencer", sencer.sortida);
  // A header and 48 runs: three networks (two rings and the grid), two protocols by default, two
  // message counts and four seeds.
  ASSERT_EQ(llegeix_csv(llegeix(t.ruta("sencer.csv"))).size(), 1u + 48u);

  // Stopped by SIGINT or SIGTERM after some batches of runs.
  for (const auto& [senyal, despres] : {std::pair{SIGINT, 1}, {SIGTERM, 2}}) {
    SCOPED_TRACE(senyal);
    const std::string n = "parcial" + std::to_string(senyal);
    std::ostringstream out, err;
    ex::context c;
    int preguntes = 0;
    const int k = despres;
    // The sweep asks this function whether to stop. It answers 0 the first k times and the signal
    // from then on, so with k = 1 the second question brings the stop. senyal is given its own
    // initialiser in the capture because C++17 does not let a lambda capture a structured binding
    // directly.
    c.interrupcio = [&preguntes, k, senyal = senyal] {
      return ++preguntes > k ? senyal : 0;
    };
    const int estat = ex::executa_linia_ordres(arguments(n), c, out, err);
    EXPECT_EQ(estat, 128 + senyal);
    EXPECT_EQ(out.str(), "");  // no summary
    EXPECT_EQ(err.str().rfind("experimenta: escombrat interromput pel senyal " +
                                  std::to_string(senyal),
                              0),
              0u)
        << err.str();
    const std::string errors = err.str();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
    const auto files = llegeix_csv(llegeix(t.ruta(n + ".csv")));
    // Some rows but not all 49, header included: a sweep stopped before its first run or after its
    // last would leave the continuation nothing to prove.
    EXPECT_GT(files.size(), 1u);
    EXPECT_LT(files.size(), 49u);

    std::vector<std::string> mes = arguments(n);
    mes.push_back("--continua");
    const sortida_eina r = executa(mes);
    ASSERT_EQ(r.estat, 0) << r.errors;
    const fitxers_escombrat p = llegeix_tots(n, r.sortida);
    EXPECT_EQ(p.execucions, s.execucions);
    EXPECT_EQ(p.nodes, s.nodes);
    EXPECT_EQ(p.missatges, s.missatges);
    EXPECT_EQ(p.resum, s.resum);
  }

  // Files cut anywhere, mid-row included, each at its own point.
  for (const double tall : {0.0, 0.3, 0.77, 1.0}) {
    SCOPED_TRACE(tall);
    const std::string n = "tallat";
    for (const char* sufix : {".csv", "_n.csv", "_m.csv"}) {
      const std::string text = llegeix(t.ruta("sencer" + std::string(sufix)));
      // The node table is cut at a different point from the other two, so that the files disagree
      // about how many runs are complete. At 0.3 the others keep 30 % of their bytes and this one
      // 85 %; at 0 they are empty and it is whole; at 1 they are whole and it is half.
      const double f = std::string(sufix) == "_n.csv" ? 1.0 - tall / 2 : tall;
      t.posa(n + sufix,
             text.substr(0, static_cast<std::size_t>(
                                static_cast<double>(text.size()) * f)));
    }
    std::vector<std::string> mes = arguments(n);
    mes.push_back("--continua");
    const sortida_eina r = executa(mes);
    ASSERT_EQ(r.estat, 0) << r.errors;
    const fitxers_escombrat p = llegeix_tots(n, r.sortida);
    EXPECT_EQ(p.execucions, s.execucions);
    EXPECT_EQ(p.nodes, s.nodes);
    EXPECT_EQ(p.missatges, s.missatges);
    EXPECT_EQ(p.resum, s.resum);
  }

  // In five shards (of 10, 10, 10, 9 and 9 runs), joined.
  std::vector<std::string> trossos{"--uneix"};
  for (int k = 1; k <= 5; ++k) {
    std::vector<std::string> mes = arguments("tros" + std::to_string(k));
    mes.insert(mes.end(), {"--tros", std::to_string(k) + "/5"});
    const sortida_eina r = executa(mes);
    ASSERT_EQ(r.estat, 0) << r.errors;
    trossos.push_back(t.ruta("tros" + std::to_string(k) + ".csv"));
  }
  trossos.insert(trossos.end(), {"--csv", t.ruta("unit.csv")});
  const sortida_eina u = executa(trossos);
  ASSERT_EQ(u.estat, 0) << u.errors;
  // With --grafics, the plots of the runs' rows (no gnuplot here: status 3).
  std::vector<std::string> amb_grafics = trossos;
  // The last argument is the value of --csv, put there just above, so replacing back() moves the
  // output and leaves unit.csv for the checks below.
  amb_grafics.back() = t.ruta("unit2.csv");
  amb_grafics.insert(amb_grafics.end(), {"--grafics", t.ruta("g")});
  const sortida_eina ug = executa(amb_grafics);
  EXPECT_EQ(ug.estat, 3) << ug.errors;
  EXPECT_EQ(sense_salts_per_segon(ug.sortida), sense_salts_per_segon(u.sortida));
  for (const char* nom : {"distancia_missatges", "lliurament_mida", "salts_mida"})
    EXPECT_TRUE(fs::exists(t.ruta("g/" + std::string(nom) + ".gp"))) << nom;
  EXPECT_FALSE(fs::exists(t.ruta("g/carrega_rang.gp")));
  EXPECT_EQ(sense_columnes_temps(llegeix(t.ruta("unit.csv"))), s.execucions);
  // The runs' table (the messages' one needs their rows, not joined).
  const std::string taula = s.resum.substr(0, s.resum.find("\nPer missatge"));
  EXPECT_EQ(sense_salts_per_segon(u.sortida), taula);

  // Shards out of order, or a foreign file, are refused.
  const sortida_eina desordenats =
      executa({"--uneix", t.ruta("tros4.csv"), t.ruta("tros1.csv"), "--csv",
               t.ruta("x.csv")});
  EXPECT_EQ(desordenats.estat, 2);
  EXPECT_NE(desordenats.errors.find("en ordre"), std::string::npos)
      << desordenats.errors;
  // A node table is a well-formed CSV but opens with other columns, so it is the header that gives
  // it away.
  const sortida_eina alie = executa(
      {"--uneix", t.ruta("sencer_n.csv"), "--csv", t.ruta("x.csv")});
  EXPECT_EQ(alie.estat, 2);
  EXPECT_NE(alie.errors.find("no comença amb la capçalera"), std::string::npos)
      << alie.errors;
}

// Two networks of one file name beside a real a_2.net: every per-run stem
// is unique, and the CSV says which file each row came from.
TEST(EscombratTest, NomsDeFitxersIgualsNoXoquen) {
  carpeta_temporal t;
  fs::create_directory(t.ruta("x"));
  fs::create_directory(t.ruta("y"));
  const std::string a1 = t.posa("x/a.net", malla());
  const std::string a2 = t.posa("y/a.net", xarxa_de(3, {{1, 2}, {2, 3}}));
  // The first two files would both have the stem a. The second cannot become a_2, which this
  // network has by its own name, so it gets a_3.
  const std::string a_2 = t.posa("a_2.net", xarxa_de(4, {{1, 2}, {2, 3}, {3, 4}}));
  const sortida_eina r =
      executa({"--protocol", "1", "--missatges", "5", "--repeticions", "1",
               "--csv", t.ruta("a.csv"), "--sortida", t.ruta("s"), a1, a2, a_2});
  ASSERT_EQ(r.estat, 0) << r.errors;
  for (const char* stem : {"a", "a_3", "a_2"})
    EXPECT_TRUE(
        fs::exists(t.ruta("s/" + std::string(stem) + "_p1_m5_s1_consola.txt")))
        << stem;
  const auto a = files_csv(t.ruta("a.csv"));
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].at("fitxer"), a1);
  EXPECT_EQ(a[1].at("fitxer"), a2);
  EXPECT_EQ(a[2].at("fitxer"), a_2);
  // Only y/a.net has 3 nodes, which confirms that row 1 was run on that file and not merely
  // labelled with it.
  EXPECT_EQ(a[1].at("nodes"), "3");
}

// --- Plots -------------------------------------------------------------------

TEST(GraficsTest, GnuplotFaTresSvg) {
  // Drawing needs the real gnuplot, so without it the test is skipped and not failed.
  if (!prova_eines::te_programa("gnuplot"))
    GTEST_SKIP() << "gnuplot is not installed";
  carpeta_temporal t;
  const std::string xarxa = t.posa("malla.net", malla());
  const sortida_eina r = executa({"--missatges", "10,40", "--repeticions", "2",
                                  "--grafics", t.ruta("g"), xarxa},
                                 path_del_sistema());
  ASSERT_EQ(r.estat, 0) << r.errors;
  for (const char* nom :
       {"carrega_rang", "distancia_missatges", "distribucio_carrega"}) {
    const std::string svg = llegeix(t.ruta("g/" + std::string(nom) + ".svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos) << nom;
    EXPECT_NE(svg.find("</svg>"), std::string::npos) << nom;
    EXPECT_NE(svg.find("protocol 2 (inteligent)"), std::string::npos) << nom;
    const std::string pdf = llegeix(t.ruta("g/" + std::string(nom) + ".pdf"));
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u) << nom;
  }
}

// A size axis and per-message records add their plots, drawn as the
// others: every script makes an SVG and a PDF.
TEST(GraficsTest, GnuplotFaLesGraficsDeMidaIEstirament) {
  if (!prova_eines::te_programa("gnuplot"))
    GTEST_SKIP() << "gnuplot is not installed";
  carpeta_temporal t;
  // The two ring sizes give lliurament_mida and salts_mida their axis, and --csv-missatges adds
  // the per-message rows.
  const sortida_eina r = executa(
      {"--missatges", "20", "--repeticions", "2", "--limit-salts", "30",
       "--genera", "anell:8,16", "--csv-missatges", t.ruta("m.csv"),
       "--grafics", t.ruta("g")},
      path_del_sistema());
  ASSERT_EQ(r.estat, 0) << r.errors;
  for (const char* nom : {"lliurament_mida", "salts_mida", "estirament"}) {
    const std::string svg = llegeix(t.ruta("g/" + std::string(nom) + ".svg"));
    EXPECT_NE(svg.find("</svg>"), std::string::npos) << nom;
    EXPECT_NE(svg.find("protocol 1 (randomwalk)"), std::string::npos) << nom;
    EXPECT_EQ(llegeix(t.ruta("g/" + std::string(nom) + ".pdf")).rfind("%PDF-", 0),
              0u)
        << nom;
  }
}

// The plots' data and scripts as a paper needs them: each series its own
// colour and shape, its runs (refused ones too) in its key, zeros counted,
// no line across a missing rank, sizes in order.
TEST(GraficsTest, DadesIGuionsPerImprimir) {
  carpeta_temporal t;
  // A star of 6 nodes (ranks 1 and 5: a gap) and two parts, always refused.
  const std::string estrella =
      t.posa("estrella.net", xarxa_de(6, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}}));
  const std::string parts = t.posa("parts.net", xarxa_de(4, {{1, 2}, {3, 4}}));
  // The ring sizes are given as 16,8 on purpose, so that ascending order in the data cannot come
  // from the command.
  const sortida_eina r = executa(
      {"--protocol", "1", "--missatges", "20", "--repeticions", "3",
       "--genera", "anell:16,8", "--csv-missatges", t.ruta("m.csv"),
       "--grafics", t.ruta("g"), estrella, parts},
      "");
  ASSERT_EQ(r.estat, 3) << r.errors;
  const auto guio = [&](const std::string& nom) {
    return llegeix(t.ruta("g/" + nom + ".gp"));
  };
  const auto dades = [&](const std::string& nom) {
    return llegeix(t.ruta("g/" + nom + ".dat"));
  };
  for (const char* nom : {"carrega_rang", "distancia_missatges",
                          "distribucio_carrega", "lliurament_mida",
                          "salts_mida", "estirament"}) {
    SCOPED_TRACE(nom);
    const std::string g = guio(nom);
    EXPECT_NE(g.find("sortida = '" + std::string(nom) +
                     ".svg'\nset output sortida\n"),
              std::string::npos);
    EXPECT_NE(g.find("set terminal pdfcairo"), std::string::npos);
    EXPECT_NE(g.find("sortida_pdf = '" + std::string(nom) +
                     ".pdf'\nset output sortida_pdf\nreplot\n"),
              std::string::npos);
    EXPECT_NE(g.find("set format x '%g'\nset format y '%g'"),
              std::string::npos);
    EXPECT_NE(g.find("set autoscale xfix"), std::string::npos);
    // 32 line types, no two alike in colour and point shape, the first 16
    // all different in both.
    std::set<std::pair<std::string, std::string>> estils;
    std::set<std::string> colors, punts;
    std::istringstream in(g);
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("set linetype ", 0) != 0 || l.find(" lc ") == std::string::npos)
        continue;
      // The text before the colour is 8 characters long and the one before the point shape 4, so c
      // and p land just after them. The colour is the 7 characters of #rrggbb. If the shape ends
      // the line, find gives npos and substr stops at the end of the text.
      const std::size_t c = l.find("lc rgb '") + 8, p = l.find(" pt ") + 4;
      const std::string color = l.substr(c, 7);
      const std::string punt = l.substr(p, l.find(' ', p) - p);
      estils.insert({color, punt});
      // Colours and shapes are gathered only while up to 16 distinct pairs have been seen, which
      // ties the check to the first 16 line types. Sets drop repeats, so a size of 16 means that
      // none came twice.
      if (estils.size() <= 16) {
        colors.insert(color);
        punts.insert(punt);
      }
    }
    EXPECT_EQ(estils.size(), 32u);
    EXPECT_EQ(colors.size(), 16u);
    EXPECT_EQ(punts.size(), 16u);
  }
  // The refused network has nothing to draw but is in the key, its runs
  // counted.
  EXPECT_NE(guio("distancia_missatges")
                .find("keyentry with yerrorlines lt 2 title 'parts, protocol "
                      "1 (randomwalk) (3 exec., 3 refusades, 0 amb perduts) "
                      "(res a dibuixar)'"),
            std::string::npos)
      << guio("distancia_missatges");
  // The star's ranks 1 and 5: the line breaks between them.
  const std::string rang = dades("carrega_rang");
  const std::size_t bloc = rang.find("# " + estrella);
  ASSERT_NE(bloc, std::string::npos) << rang;
  const std::size_t u = rang.find("\n1 ", bloc), cinc = rang.find("\n5 ", bloc);
  ASSERT_NE(u, std::string::npos) << rang;
  ASSERT_NE(cinc, std::string::npos) << rang;
  // gnuplot breaks a line at a blank line in its data. The slice runs from the start of rank 1's
  // row to the newline just before rank 5, that one included; stopping one character sooner would
  // miss a single blank line.
  EXPECT_NE(rang.substr(u + 1, cinc - u).find("\n\n"), std::string::npos)
      << rang;
  // The ring of each size: sizes in ascending order, whatever the command's.
  const std::string mida = dades("lliurament_mida");
  // The newline and the space hold the number as a whole first field, so 8 does not match inside
  // 18 or in a later column.
  const std::size_t vuit = mida.find("\n8 "), setze = mida.find("\n16 ");
  ASSERT_NE(vuit, std::string::npos) << mida;
  ASSERT_NE(setze, std::string::npos) << mida;
  EXPECT_LT(vuit, setze);
  // anell stands without a size because both rings form one series: 2 sizes by 3 seeds give the 6
  // runs.
  EXPECT_NE(guio("lliurament_mida").find("title 'anell, protocol 1 (randomwalk), "
                                         "20 missatges (6 exec., 0 refusades, "),
            std::string::npos)
      << guio("lliurament_mida");
  // The stretch's distribution reaches 1 at the end of each series.
  const std::string e = dades("estirament");
  int blocs = 0;
  // A blank line ends a series, so fi is the newline that closes its last row. Moving on by 2
  // skips that pair, and a second blank line would not be counted as another series.
  for (std::size_t fi = e.find("\n\n"); fi != std::string::npos;
       fi = e.find("\n\n", fi + 2), ++blocs) {
    const std::size_t inici = e.rfind('\n', fi - 1) + 1;
    std::istringstream ultima(e.substr(inici, fi - inici));
    std::string x, fraccio;
    ultima >> x >> fraccio;
    EXPECT_EQ(fraccio, "1") << e.substr(inici, fi - inici);
  }
  EXPECT_EQ(blocs, 3);  // the star and the two rings; the refused: no data
}

TEST(GraficsTest, SenseGnuplotDeixaLesDadesIDiuComDibuixarLes) {
  carpeta_temporal t;
  const std::string xarxa = t.posa("malla.net", malla());
  const sortida_eina r =
      executa({"--protocol", "1", "--missatges", "10,40", "--repeticions", "3",
               "--grafics", t.ruta("g"), xarxa},
              "");
  // Status 3, not 1: the sweep itself was done and only the drawing is missing.
  EXPECT_EQ(r.estat, 3);
  EXPECT_NE(r.errors.find("gnuplot no es troba"), std::string::npos)
      << r.errors;
  EXPECT_NE(r.errors.find("gnuplot carrega_rang.gp distancia_missatges.gp "
                          "distribucio_carrega.gp\n"),
            std::string::npos)
      << r.errors;
  for (const char* nom :
       {"carrega_rang", "distancia_missatges", "distribucio_carrega"}) {
    const std::string dades = llegeix(t.ruta("g/" + std::string(nom) + ".dat"));
    const std::string guio = llegeix(t.ruta("g/" + std::string(nom) + ".gp"));
    EXPECT_NE(guio.find("sortida = '" + std::string(nom) + ".svg'"),
              std::string::npos)
        << guio;
    EXPECT_NE(dades.find("protocol 1 (randomwalk)"), std::string::npos) << nom;
    EXPECT_FALSE(fs::exists(t.ruta("g/" + std::string(nom) + ".svg")));
  }
  // The mean distance at each message count, from the three runs.
  const std::string d = llegeix(t.ruta("g/distancia_missatges.dat"));
  EXPECT_EQ(std::count(d.begin(), d.end(), '\n'), 1 + 2 + 2);
  EXPECT_NE(d.find("\n10 "), std::string::npos) << d;
  EXPECT_NE(d.find("\n40 "), std::string::npos) << d;
  // A point's row ends with the number of runs behind it, here the three seeds.
  EXPECT_NE(d.find(" 3\n"), std::string::npos) << d;
}

}  // namespace

#include <gtest/gtest.h>
#include <unistd.h>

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

programa executa_programa(const std::string& xarxa, int protocol,
                          int missatges, std::uint64_t llavor) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa(ex::kNomXarxaInterna, xarxa);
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

  const std::string capcalera =
      llegeix(t.ruta("a.csv"))
          .substr(0, std::string(ex::kCapcaleraCsv).size() + 2);
  EXPECT_EQ(capcalera, std::string(ex::kCapcaleraCsv) + "\r\n");
  const auto a = files_csv(t.ruta("a.csv"));
  ASSERT_EQ(a.size(), 12u);
  const auto n = files_csv(t.ruta("n.csv"));
  ASSERT_EQ(n.size(), 12u * 9u);

  using clau = std::tuple<std::string, std::string, std::string>;
  std::map<clau, std::int64_t> origen, desti, intermediari, files_node;
  for (const auto& f : n) {
    const clau k{f.at("protocol"), f.at("missatges"), f.at("llavor")};
    origen[k] += enter(f.at("mis_origen"));
    desti[k] += enter(f.at("mis_desti"));
    intermediari[k] += enter(f.at("mis_intermediari"));
    ++files_node[k];
  }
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
          EXPECT_LE(intermediari[k], salts);
          EXPECT_GE(intermediari[k] + m, salts);
        }

        // The run's own console report and results file.
        const std::string nom = t.ruta("runs/malla_p" + std::string(protocol) +
                                       "_m" + missatges + "_s" + llavor);
        const std::string consola = llegeix(nom + "_consola.txt");
        EXPECT_EQ(consola.rfind("        -----", 0), 0u);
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
  const std::string xarxa =
      t.posa("dues, \"parts\".net", xarxa_de(4, {{1, 2}, {3, 4}}));
  const sortida_eina r =
      executa({"--protocol", "1,2", "--missatges", "20", "--repeticions", "3",
               "--csv", t.ruta("a.csv"), "--csv-nodes", t.ruta("n.csv"),
               "--sortida", t.ruta("s"), xarxa});
  EXPECT_EQ(r.estat, 0) << r.errors;
  const auto a = files_csv(t.ruta("a.csv"));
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

// --- Plots -------------------------------------------------------------------

TEST(GraficsTest, GnuplotFaTresSvg) {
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
  }
}

TEST(GraficsTest, SenseGnuplotDeixaLesDadesIDiuComDibuixarLes) {
  carpeta_temporal t;
  const std::string xarxa = t.posa("malla.net", malla());
  const sortida_eina r =
      executa({"--protocol", "1", "--missatges", "10,40", "--repeticions", "3",
               "--grafics", t.ruta("g"), xarxa},
              "");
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
    EXPECT_NE(guio.find("set output '" + std::string(nom) + ".svg'"),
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
  EXPECT_NE(d.find(" 3\n"), std::string::npos) << d;
}

}  // namespace

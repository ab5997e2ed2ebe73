// Faults injected into whole runs: a thread that cannot be started, memory
// that cannot be had, a network file that cannot be opened or changes
// between the two reads, a results file that cannot be written, standard
// input that ends at each prompt; and the fuzzers' crash inputs replayed. Each run
// must end in one clear error line and exit status 1, or, where the program
// can go on, go on to a complete report.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "trameliquorvand/comptabilitat.h"
#include "trameliquorvand/informe.h"
#include "trameliquorvand/prova/execucio.h"

namespace trameliquorvand {
namespace {

using prova::compta;
using prova::executa;
using prova::resultat_execucio;

constexpr char kPrefix[] = "trameliquorvand: ";
constexpr char kTitolTaula[] =
    "         RANG     IDENT.     MIS ORIGEN    MIS INTERMEDIARI    MIS DESTI"
    "\n\n";
constexpr char kFinalInforme[] =
    "PREM UNA TECLA I PREM ENTER PER A FINALITZAR EL PROGRAMA I CREAR L'ARXIU "
    "AMB ELS RESULTATS ";

// A ring of five nodes: every message can be delivered under both protocols.
std::string anell() {
  return prova::xarxa(5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}});
}

// The error contract: exit 1 and exactly one line on stderr, with the
// program's name in front.
void espera_error(const resultat_execucio& r) {
  EXPECT_EQ(r.estat, 1) << r.errors;
  EXPECT_EQ(r.errors.rfind(kPrefix, 0), 0u) << r.errors;
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors.back(), '\n') << r.errors;
  EXPECT_EQ(compta(r.errors, "\n"), 1u) << r.errors;
}

// The full report of a run of `missatges` messages on anell(): both pages,
// every row, and the results file with the same rows.
void espera_informe_complet(const resultat_execucio& r, int missatges) {
  ASSERT_EQ(r.estat, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(compta(r.sortida, kTraca), static_cast<std::size_t>(missatges));
  const auto taula = r.sortida.find(kTitolTaula);
  ASSERT_NE(taula, std::string::npos) << "no table in the report";
  EXPECT_NE(r.sortida.find(kFinalInforme, taula), std::string::npos);
  ASSERT_TRUE(r.resultats.has_value()) << "resultats.txt not written";
  // The file's five rows, after its header, are the console's rows.
  const std::string files_fitxer = r.resultats->substr(r.resultats->find('\n') + 1);
  EXPECT_EQ(compta(files_fitxer, "\n"), 5u) << *r.resultats;
  EXPECT_EQ(r.sortida.substr(taula + sizeof kTitolTaula - 1,
                             files_fitxer.size()),
            files_fitxer);
}

// For the thread-per-agent executor: starts real threads, but fails the
// start of agent `falla_a` (from 1) with std::system_error. Counts the agent
// bodies that have returned.
struct fils_comptats {
  int falla_a = 0;
  std::errc error = std::errc::resource_unavailable_try_again;
  bool sense_memoria = false;  // std::bad_alloc instead of the error
  std::atomic<int> iniciats{0};
  std::atomic<int> acabats{0};

  void prepara(entorn& env) {
    env.inicia_fil = [this](std::function<void()> cos) {
      if (++iniciats == falla_a) {
        if (sense_memoria) throw std::bad_alloc();
        throw std::system_error(std::make_error_code(error), "fil refusat");
      }
      return std::thread([this, cos = std::move(cos)] {
        cos();
        ++acabats;
      });
    };
  }
};

TEST(FalladaFil, UnFilQueNoEsPotIniciarAcabaLExecucioAmbUnError) {
  for (const int k : {1, 2, 5}) {
    SCOPED_TRACE("thread refused at agent " + std::to_string(k));
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", anell());
    fils_comptats fils;
    fils.falla_a = k;
    const resultat_execucio r =
        executa(fitxers, "20\n1\nx.net\na\nb\n", 7, [&](entorn& env) {
          env.executor = tipus_executor::fil_per_agent;
          fils.prepara(env);
        });
    espera_error(r);
    EXPECT_NE(r.errors.find("agent " + std::to_string(k) + " (s'han iniciat " +
                            std::to_string(k - 1) + " agents de 5)"),
              std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find("fil refusat"), std::string::npos) << r.errors;
    // executar returned, so every thread it started has been joined: each
    // started body has returned.
    EXPECT_EQ(fils.acabats.load(), k - 1);
    EXPECT_EQ(r.sortida.find("GENERADOR DE MISSATGES"), std::string::npos);
    EXPECT_EQ(compta(r.sortida, kTraca), 0u);
    EXPECT_FALSE(r.resultats.has_value());
  }
}

TEST(FalladaFil, UnTreballadorQueNoEsPotIniciarAcabaLExecucioAmbUnError) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("x.net", anell());
  int iniciats = 0;
  const resultat_execucio r =
      executa(fitxers, "20\n1\nx.net\na\nb\n", 7, [&](entorn& env) {
        env.executor = tipus_executor::piscina;
        env.treballadors = 3;
        env.inicia_treballador = [&](std::function<void()> cos) {
          if (++iniciats == 2)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again),
                "fil refusat");
          return std::thread(std::move(cos));
        };
      });
  espera_error(r);
  EXPECT_NE(r.errors.find("no s'han pogut iniciar els fils de la piscina: "
                          "fil refusat"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(r.sortida.find("GENERADOR DE MISSATGES"), std::string::npos);
  EXPECT_FALSE(r.resultats.has_value());
}

// Memory refused while agent 3 starts (its stack, or any allocation of its
// start) is the agents' memory failure, named with how many had started;
// any other refusal of a thread stays a thread failure with its reason.
TEST(FalladaFil, LaMemoriaQueFaltaEnIniciarUnAgentEsDiuAixi) {
  const struct {
    const char* nom;
    std::errc error;
    bool sense_memoria;
    const char* linia;
  } casos[] = {
      {"threads refused", std::errc::resource_unavailable_try_again, false,
       "no s'ha pogut iniciar el fil de l'agent 3 (s'han iniciat 2 agents de "
       "5): fil refusat: Resource temporarily unavailable"},
      {"no memory for a stack", std::errc::not_enough_memory, false,
       "no hi ha prou memoria per a l'agent 3 (s'han iniciat 2 agents de 5)"},
      {"an allocation refused", std::errc::not_enough_memory, true,
       "no hi ha prou memoria per a l'agent 3 (s'han iniciat 2 agents de 5)"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nom);
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", anell());
    fils_comptats fils;
    fils.falla_a = 3;
    fils.error = c.error;
    fils.sense_memoria = c.sense_memoria;
    const resultat_execucio r =
        executa(fitxers, "20\n1\nx.net\na\nb\n", 7, [&](entorn& env) {
          env.executor = tipus_executor::fil_per_agent;
          fils.prepara(env);
        });
    EXPECT_EQ(r.estat, 1);
    EXPECT_EQ(r.errors, std::string(kPrefix) + c.linia + "\n");
    EXPECT_EQ(fils.acabats.load(), 2);
  }
}

// Throws std::bad_alloc from the allocation hook at the `n`-th call for `que`.
struct memoria_limitada {
  std::string que;
  int n = 1;
  int vistos = 0;

  void prepara(entorn& env) {
    env.abans_de_reservar = [this](std::string_view q) {
      if (q == que && ++vistos == n) throw std::bad_alloc();
    };
  }
};

TEST(FalladaMemoria, SenseMemoriaPerALaMatriuNoSInicienAgents) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("x.net", anell());
  memoria_limitada mem{.que = "matriu"};
  fils_comptats fils;
  const resultat_execucio r =
      executa(fitxers, "20\n1\nx.net\na\nb\n", 7, [&](entorn& env) {
        mem.prepara(env);
        fils.prepara(env);
      });
  espera_error(r);
  EXPECT_NE(r.errors.find("no hi ha prou memoria per a la matriu "
                          "d'adjacencia de 5 x 5 nodes"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(fils.iniciats.load(), 0);
  EXPECT_EQ(r.sortida.find("LA MATRIU DE ADJACENCIA ES"), std::string::npos);
  EXPECT_FALSE(r.resultats.has_value());
}

TEST(FalladaMemoria, SenseMemoriaPerAUnMissatgeNoEnSurtCap) {
  for (const int k : {1, 2, 20}) {
    SCOPED_TRACE("allocation refused at message " + std::to_string(k));
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", anell());
    memoria_limitada mem{.que = "missatge", .n = k};
    fils_comptats fils;
    const resultat_execucio r =
        executa(fitxers, "20\n2\nx.net\na\nb\n", 7, [&](entorn& env) {
          mem.prepara(env);
          fils.prepara(env);
        });
    espera_error(r);
    EXPECT_NE(r.errors.find("no hi ha prou memoria per als missatges"),
              std::string::npos)
        << r.errors;
    // Every agent had started; all of them were stopped and joined.
    if (prova::executor_de_prova() == tipus_executor::fil_per_agent) {
      EXPECT_EQ(fils.iniciats.load(), 5);
      EXPECT_EQ(fils.acabats.load(), 5);
    }
    // The messages drawn before the fault were printed; none was handed on.
    EXPECT_EQ(compta(r.sortida, " =>"), static_cast<std::size_t>(k - 1));
    EXPECT_EQ(compta(r.sortida, kTraca), 0u);
    EXPECT_FALSE(r.resultats.has_value());
  }
}

// Every way a write can fail is one line naming the file and the system's
// reason, after the complete console report; the earlier file stays.
TEST(FalladaFitxer, UnFitxerDeResultatsQueNoEsPotEscriure) {
  for (const char* motiu :
       {"No space left on device", "File too large", "Disk quota exceeded",
        "Permission denied", "Input/output error"}) {
    SCOPED_TRACE(motiu);
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", anell());
    fitxers.posa(kFitxerResultats, "ABANS\n");
    fitxers.fes_fallar_escriptura(kFitxerResultats, motiu);
    const resultat_execucio r = executa(fitxers, "20\n1\nx.net\na\nb\n", 7);
    espera_error(r);
    EXPECT_EQ(r.errors, std::string(kPrefix) +
                            "no s'ha pogut escriure el fitxer resultats.txt: " +
                            motiu + "\n");
    EXPECT_EQ(r.resultats, "ABANS\n");
    // The console report was complete before the write was tried.
    EXPECT_EQ(compta(r.sortida, kTraca), 20u);
    const auto taula = r.sortida.find(kTitolTaula);
    ASSERT_NE(taula, std::string::npos);
    const std::string files = r.sortida.substr(taula + sizeof kTitolTaula - 1);
    EXPECT_EQ(files.rfind(kFinalInforme),
              files.size() - (sizeof kFinalInforme - 1));
    EXPECT_EQ(compta(files.substr(0, files.find("\n\n")), "\n"), 4u)
        << "five rows expected";
  }
}

struct entrada_tallada {
  const char* on;
  std::string entrada;
};

TEST(FalladaEntrada, LEntradaTancadaAUnaPreguntaEsUnError) {
  const entrada_tallada casos[] = {
      {"missatges", ""},
      {"missatges, after blanks", "  \n \n"},
      {"protocol", "20\n"},
      {"ruta", "20\n1\n"},
      {"ruta, half typed", "20\n1\nx.ne"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.on);
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", anell());
    const resultat_execucio r = executa(fitxers, c.entrada, 7);
    espera_error(r);
    EXPECT_NE(r.errors.find("el final de l'entrada"), std::string::npos)
        << r.errors;
    EXPECT_EQ(r.sortida.find("LA MATRIU DE ADJACENCIA ES"), std::string::npos);
    EXPECT_FALSE(r.resultats.has_value());
  }
}

TEST(FalladaEntrada, LEntradaTancadaAUnaTeclaCompta) {
  const entrada_tallada casos[] = {
      {"first key", "20\n1\nx.net"},
      {"first key, after the line end", "20\n1\nx.net\n"},
      {"second key", "20\n1\nx.net\na"},
      {"second key, after line ends", "20\n1\nx.net\na\n\n\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.on);
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", anell());
    espera_informe_complet(executa(fitxers, c.entrada, 7), 20);
  }
}

// Inputs the fuzz targets once failed on, replayed through the whole
// program. A file under trameliquorvand/testdata/regressio/ is stdin, then a line
// "--- x.net", then the network file; or only a network file, which is then
// read with the answers "12\n1\nx.net\na\nb\n".
TEST(Regressio, LesEntradesDelsFuzzersAcabenBeOAmbUnError) {
  const std::filesystem::path carpeta =
      std::filesystem::path(__FILE__).parent_path() / "testdata" / "regressio";
  ASSERT_TRUE(std::filesystem::is_directory(carpeta)) << carpeta;
  int vistos = 0;
  for (const auto& f : std::filesystem::directory_iterator(carpeta)) {
    if (!f.is_regular_file() || f.path().filename().string()[0] == '.')
      continue;
    SCOPED_TRACE(f.path().string());
    ++vistos;
    std::ifstream in(f.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string tot = std::move(text).str();
    const std::string separador = "--- x.net\n";
    std::string entrada = "12\n1\nx.net\na\nb\n", xarxa = tot;
    if (auto p = tot.find(separador); p != std::string::npos) {
      entrada = tot.substr(0, p);
      xarxa = tot.substr(p + separador.size());
    }
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", xarxa);
    const resultat_execucio r = executa(fitxers, entrada, 3);
    if (r.estat == 0) {
      EXPECT_EQ(r.errors, "");
    } else {
      espera_error(r);
    }
  }
  EXPECT_GT(vistos, 0) << "no fixture in " << carpeta;
}

// A network file rewritten between the program's two reads: refused at the
// second read, before any edge is echoed or any matrix printed.
TEST(FalladaFitxer, UnaXarxaQueCanviaEntreLesDuesLecturesEsUnError) {
  const struct {
    const char* nom;
    std::string abans, despres, detall;
  } casos[] = {
      {"another count", prova::xarxa(3, {{1, 2}}), prova::xarxa(7, {{1, 2}}),
       ": s'esperaven 3 nodes, s'ha trobat 7"},
      // The count the matrix was made for is right; the edges are not the
      // ones of the file the count came from.
      {"same count, other edges", prova::xarxa(4, {{1, 2}}),
       prova::xarxa(4, {{3, 4}, {2, 3}}), "\n" /* nothing to add */},
      // The first read found the node lines missing, so no matrix of the
      // announced size was made; the second finds them.
      {"node lines added", "*Vertices 4\n1\n", prova::xarxa(4, {{1, 3}}),
       ": la primera lectura no hi va trobar"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nom);
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", c.abans);
    fitxers.canvia_despres_d_obrir("x.net", c.despres);
    const auto r = executa(fitxers, "2\n1\nx.net\n");
    espera_error(r);
    EXPECT_NE(r.errors.find(std::string(kPrefix) +
                            "el fitxer \"x.net\" ha canviat entre les dues "
                            "lectures" + c.detall),
              std::string::npos)
        << r.errors;
    EXPECT_EQ(r.sortida.find(" amb "), std::string::npos) << r.sortida;
    EXPECT_EQ(r.sortida.find("LA MATRIU"), std::string::npos);
  }
}

// Each reason a network file cannot be opened has its own line, before
// anything of the file is printed.
TEST(FalladaFitxer, CadaCausaDObrirLaXarxaTeLaSevaLinia) {
  using estat = llegir_fitxer::obertura::estat;
  const struct {
    estat causa;
    const char* motiu;
    const char* linia;
  } casos[] = {
      {estat::no_existeix, "", "no existeix cap fitxer anomenat \"x.net\": "
                               "s'esperava la ruta d'un fitxer de xarxa"},
      {estat::sense_permis, "Permission denied",
       "no hi ha permis per llegir el fitxer \"x.net\": Permission denied"},
      {estat::no_regular, "una canonada (FIFO)",
       "\"x.net\" es una canonada (FIFO), no un fitxer regular: s'esperava la "
       "ruta d'un fitxer de xarxa"},
      {estat::no_es_pot_obrir, "Input/output error",
       "no es pot obrir el fitxer \"x.net\" per llegir-lo: Input/output "
       "error"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.linia);
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", anell());
    fitxers.fes_fallar_obertura("x.net", c.causa, c.motiu);
    const auto r = executa(fitxers, "2\n1\nx.net\n");
    espera_error(r);
    EXPECT_EQ(r.errors, std::string(kPrefix) + c.linia + "\n");
    EXPECT_EQ(r.sortida.find("NUM NODES"), std::string::npos);
  }
}

TEST(FalladaFitxer, UnRecompteEnormeEnUnFitxerCurtNoDemanaLaMatriu) {
  // Two thousand million nodes announced, none there: the short file's own
  // error, not the matrix's memory.
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("x.net", "*Vertices 2000000000\n1\n");
  const auto r = executa(fitxers, "2\n1\nx.net\n");
  espera_error(r);
  EXPECT_NE(r.errors.find("x.net, linia 3: s'esperaven 2000000000 linies"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(compta(r.sortida, "NUM NODES  2000000000\n"), 2u);
}

TEST(FalladaEntrada, UnNulALaRutaNoObreUnAltreFitxer) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("x", anell());
  constexpr char kEntrada[] = "2\n1\nx\0y.net\n";
  const auto r = executa(fitxers, std::string(kEntrada, sizeof kEntrada - 1));
  espera_error(r);
  EXPECT_NE(r.errors.find("\"x\\x00y.net\" conte un caracter nul"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(r.sortida.find("NUM NODES"), std::string::npos);
}

TEST(FalladaMemoria, MissatgesQueNoHiCabenSonUnErrorAbansDeGenerarLos) {
  // 2147483647 messages need some 256 GB: more than any machine here has.
  const auto r = prova::executa_xarxa(prova::xarxa(1, {}), 2147483647, 1);
  espera_error(r);
  EXPECT_NE(r.errors.find("no hi ha prou memoria per als missatges de la "
                          "simulacio: 2147483647 missatges en necessiten"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(r.sortida.find(" =>"), std::string::npos);
}

// Standard output that refuses every byte, as a full disk does.
class sortida_plena : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(FalladaSortida, UnaSortidaQueNoEsPotEscriureEsUnError) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("x.net", anell());
  std::istringstream in("3\n1\nx.net\na\nb\n");
  sortida_plena plena;
  std::ostream out(&plena);
  std::ostringstream err;
  entorn env{.entrada = in, .sortida = out, .errors = err, .llavor = 1,
             .fitxers = fitxers};
  EXPECT_EQ(executar(env), 1);
  EXPECT_EQ(err.str(),
            "trameliquorvand: no s'ha pogut escriure la sortida estandard\n");
}

}  // namespace
}  // namespace trameliquorvand

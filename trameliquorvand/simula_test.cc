// The run API: its outcome is what the console session reports (the summary,
// the table, resultats.txt), its console text is the session's up to the
// report, and its failures come back as values.
#include "trameliquorvand/simula.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/sincronitzacio.h"
#include "executor/fil.h"
#include "trameliquorvand/informe.h"
#include "trameliquorvand/prova/execucio.h"

namespace trameliquorvand {
namespace {

using estat = resum_execucio::estat;

const std::string kEstrella =
    prova::xarxa(6, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}});
const std::string kAnell =
    prova::xarxa(7, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 1}});

struct execucio_api {
  resum_execucio r;
  std::string consola;
};

execucio_api corre(const std::string& xarxa, std::int32_t protocol,
                   std::int32_t missatges, std::uint64_t llavor,
                   const std::string& nom = "x.net") {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa(nom, xarxa);
  std::ostringstream consola;
  parametres_simulacio p = prova::parametres_de_prova(fitxers, nom);
  p.protocol = protocol;
  p.num_missatges = missatges;
  p.llavor = llavor;
  p.consola = &consola;
  if (p.executor == tipus_executor::piscina) p.treballadors = 1;
  execucio_api e{simula(p), {}};
  e.consola = consola.str();
  return e;
}

// With one worker the API's run is the session's run: the same console text
// up to the report, the report written from the outcome is the session's,
// and the outcome's rows are resultats.txt. Only the pool with one worker
// fixes the routes, so both sides run on it.
TEST(Simula, TheOutcomeIsWhatTheSessionReportsForTheSameSeed) {
  struct cas {
    const char* nom;
    const std::string& xarxa;
    int protocol, missatges;
  };
  const cas casos[] = {{"star, protocol 2", kEstrella, 2, 30},
                       {"star, protocol 1", kEstrella, 1, 30},
                       {"ring, protocol 1", kAnell, 1, 25}};
  for (const cas& c : casos) {
    SCOPED_TRACE(c.nom);
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", c.xarxa);
    std::ostringstream consola;
    parametres_simulacio p = prova::parametres_de_prova(fitxers, "x.net");
    p.protocol = c.protocol;
    p.num_missatges = c.missatges;
    p.llavor = 11;
    p.executor = tipus_executor::piscina;
    p.treballadors = 1;
    p.consola = &consola;
    const execucio_api api{simula(p), consola.str()};
    ASSERT_EQ(api.r.resultat, estat::ok) << api.r.motiu;
    const prova::resultat_execucio sessio = prova::executa(
        std::to_string(c.missatges) + "\n" + std::to_string(c.protocol) +
            "\nx.net\na\nb\n",
        c.xarxa, 11, [](entorn& e) {
          e.executor = tipus_executor::piscina;
          e.treballadors = 1;
        });
    ASSERT_EQ(sessio.estat, 0) << sessio.errors;
    const std::size_t inici = sessio.sortida.find("NUM NODES");
    ASSERT_NE(inici, std::string::npos);
    ASSERT_EQ(sessio.sortida.compare(inici, api.consola.size(), api.consola), 0)
        << api.consola;
    std::ostringstream informe;
    int tecles = 0;
    escriu_informe(api.r, c.protocol, informe, [&tecles] { ++tecles; });
    EXPECT_EQ(tecles, 2);
    EXPECT_EQ(sessio.sortida.substr(inici + api.consola.size()), informe.str());
    EXPECT_EQ(sessio.resultats, text_resultats(api.r.nodes));
    EXPECT_EQ(api.r.generats, c.missatges);
    EXPECT_EQ(api.r.lliurats, c.missatges);
    EXPECT_EQ(api.r.circulant, 0);
    EXPECT_NE(api.r.node_darrer, 0);
    std::int64_t desti = 0, inter = 0;
    for (const resultat& f : api.r.nodes) desti += f.mis_desti, inter += f.mis_intermediari;
    EXPECT_EQ(desti, c.missatges);
    if (c.protocol == 1) {
      EXPECT_EQ(inter, api.r.salts);  // every hand-off counts
    }
  }
}

TEST(Simula, FailuresAreValuesWithTheProgramsLine) {
  struct cas {
    const char* nom;
    std::string xarxa;  // empty: no such file
    int protocol, missatges;
    estat esperat;
    std::string motiu;
  };
  const cas casos[] = {
      {"missing file", "", 1, 3, estat::error,
       "no existeix cap fitxer anomenat \"x.net\": s'esperava la ruta d'un "
       "fitxer de xarxa"},
      {"node out of range", prova::xarxa(2, {{1, 3}}), 1, 3, estat::error,
       "x.net, linia 5: s'esperava un node entre 1 i 2, s'ha trobat 3"},
      {"unreachable destination", prova::xarxa(4, {{1, 2}, {3, 4}}), 1, 40,
       estat::refusat, "no es pot lliurar"},
  };
  for (const cas& c : casos) {
    SCOPED_TRACE(c.nom);
    llegir_fitxer::sistema_memoria fitxers;
    if (!c.xarxa.empty()) fitxers.posa("x.net", c.xarxa);
    parametres_simulacio p = prova::parametres_de_prova(fitxers, "x.net");
    p.protocol = c.protocol;
    p.num_missatges = c.missatges;
    const resum_execucio r = simula(p);
    EXPECT_EQ(r.resultat, c.esperat);
    EXPECT_NE(r.motiu.find(c.motiu), std::string::npos) << r.motiu;
    EXPECT_TRUE(r.nodes.empty());
    EXPECT_FALSE(fitxers.contingut(kFitxerResultats));
  }
}

TEST(Simula, NoMessagesIsOkWithEveryNodeInOrderAndNoFigures) {
  const execucio_api e = corre(kEstrella, 1, 0, 3);
  ASSERT_EQ(e.r.resultat, estat::ok) << e.r.motiu;
  EXPECT_EQ(e.r.node_darrer, 0);
  EXPECT_EQ(e.r.lliurats, 0);
  EXPECT_EQ(e.r.salts, 0);
  ASSERT_EQ(e.r.nodes.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(e.r.nodes[k].id, k + 1);
  EXPECT_EQ(e.r.nodes[0].rang, 5);
}

// The dialogue's field of 30 characters is the dialogue's: a caller's path
// of any length is read as it is.
TEST(Simula, APathLongerThanTheDialoguesFieldIsRead) {
  const std::string nom = "una/carpeta/amb/un/nom/molt/llarg/estrella.net";
  const execucio_api e = corre(kEstrella, 2, 5, 1, nom);
  ASSERT_EQ(e.r.resultat, estat::ok) << e.r.motiu;
  EXPECT_EQ(e.r.num_nodes, 6);
  EXPECT_EQ(e.r.lliurats, 5);
}

// Under a hop limit no run is refused: each message is delivered within the
// limit or lost after exactly that many hand-offs (at once at a node with no
// neighbour), and the figures count the delivered ones only.
TEST(Simula, UnderAHopLimitEveryMessageIsDeliveredOrLostAtTheLimit) {
  struct cas {
    const char* nom;
    std::string xarxa;
    int protocol;
    std::int64_t limit;
  };
  const cas casos[] = {
      // Two parts and a lone node 7: many destinations cannot be reached.
      {"two parts and a lone node, protocol 1",
       prova::xarxa(7, {{1, 2}, {2, 3}, {3, 1}, {4, 5}, {5, 6}}), 1, 9},
      // A path, where the highest-rank rule can circle for ever.
      {"a path, protocol 2",
       prova::xarxa(6, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}), 2, 12},
      {"a ring, limit 1", kAnell, 1, 1},
  };
  for (const cas& c : casos) {
    SCOPED_TRACE(c.nom);
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", c.xarxa);
    prova::recull_salts rec;
    parametres_simulacio p = prova::parametres_de_prova(fitxers, "x.net");
    p.protocol = c.protocol;
    p.num_missatges = 60;
    p.llavor = 4;
    p.limit_salts = c.limit;
    p.salts = &rec;
    const resum_execucio r = simula(p);
    ASSERT_EQ(r.resultat, estat::ok) << r.motiu;
    EXPECT_GT(r.perduts, 0);
    EXPECT_EQ(r.lliurats + r.perduts, 60);
    EXPECT_EQ(r.circulant, 0);

    std::map<std::int32_t, std::vector<salt_registrat>> per_missatge;
    for (const salt_registrat& s : rec.tots()) per_missatge[s.missatge].push_back(s);
    ASSERT_EQ(per_missatge.size(), 60u);
    std::int64_t lliurats = 0, perduts = 0, suma = 0, maxima = 0, desti = 0;
    for (const auto& [m, cami] : per_missatge) {
      const salt_registrat& fi = cami.back();
      const auto salts = static_cast<std::int64_t>(cami.size()) - 1;
      ASSERT_TRUE(fi.lliurat != fi.perdut) << "message " << m;
      for (std::size_t i = 0; i + 1 < cami.size(); ++i)
        EXPECT_FALSE(cami[i].lliurat || cami[i].perdut) << "message " << m;
      EXPECT_LE(salts, c.limit) << "message " << m;
      if (fi.perdut) {
        ++perduts;
        // Lost at the limit, or at once where there is no way on.
        EXPECT_TRUE(salts == c.limit || (salts == 0 && fi.de == 7))
            << "message " << m << " lost after " << salts << " hops";
      } else {
        ++lliurats;
        suma += salts;
        maxima = std::max(maxima, salts);
      }
    }
    EXPECT_EQ(lliurats, r.lliurats);
    EXPECT_EQ(perduts, r.perduts);
    EXPECT_EQ(suma, r.salts);
    EXPECT_EQ(maxima, r.distancia_maxima);
    for (const resultat& f : r.nodes) desti += f.mis_desti;
    EXPECT_EQ(desti, r.lliurats);
  }
}

// A limit the run never reaches changes nothing: the same outcome as the
// same seed without a limit, on the pool with one worker.
TEST(Simula, AHopLimitNeverReachedChangesNothing) {
  const execucio_api sense = corre(kAnell, 1, 40, 8);
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("x.net", kAnell);
  std::ostringstream consola;
  parametres_simulacio p = prova::parametres_de_prova(fitxers, "x.net");
  p.protocol = 1;
  p.num_missatges = 40;
  p.llavor = 8;
  p.limit_salts = 1'000'000;
  p.consola = &consola;
  if (p.executor == tipus_executor::piscina) p.treballadors = 1;
  const resum_execucio amb = simula(p);
  ASSERT_EQ(amb.resultat, estat::ok) << amb.motiu;
  EXPECT_EQ(amb.perduts, 0);
  EXPECT_EQ(amb.lliurats, sense.r.lliurats);
  if (p.executor == tipus_executor::piscina) {
    EXPECT_EQ(amb.salts, sense.r.salts);
    EXPECT_EQ(amb.nodes, sense.r.nodes);
    EXPECT_EQ(consola.str(), sense.consola);
  }
}


// Counts the threads a run starts that have not ended yet.
struct comptador_fils {
  std::atomic<int> vius{0};
  execucio::inicia_fil_fn inicia() {
    return [this](std::function<void()> cos) {
      vius.fetch_add(1);
      return execucio::inicia_fil_pila_petita([this, cos = std::move(cos)] {
        cos();
        vius.fetch_sub(1);
      });
    };
  }
};

// Tells once that the run has made its first hop.
class primer_salt : public registre_salts {
 public:
  void salt(const salt_registrat&) override {
    base::bloqueig l(mutex_);
    if (fet_) return;
    fet_ = true;
    cv_.notify_all();
  }
  void espera() {
    base::bloqueig l(mutex_);
    l.espera(cv_, [this]() REQUIRES(mutex_) { return fet_; });
  }

 private:
  base::mutex mutex_;
  std::condition_variable cv_;
  bool fet_ GUARDED_BY(mutex_) = false;
};

// A run stopped from another thread, before or while its agents run, ends
// with the stop's error line, no rows and every thread it started ended; a
// handle that was never told changes nothing.
TEST(Simula, AStopFromAnotherThreadEndsTheRunWithItsErrorAndEveryAgentJoined) {
  // Random walks on a long ring: far more hops than any test waits for.
  std::vector<std::pair<int, int>> anell;
  for (int k = 1; k <= 300; ++k) anell.push_back({k, k % 300 + 1});
  const std::string xarxa = prova::xarxa(300, anell);
  enum class quan { mai, abans, durant };
  struct cas {
    const char* nom;
    quan q;
    int missatges;
  };
  const cas casos[] = {{"never told", quan::mai, 5},
                       {"told before the run", quan::abans, 50'000},
                       {"told while it runs", quan::durant, 50'000}};
  for (const cas& c : casos) {
    SCOPED_TRACE(c.nom);
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", c.q == quan::mai ? kAnell : xarxa);
    parametres_simulacio p = prova::parametres_de_prova(fitxers, "x.net");
    p.protocol = 1;
    p.num_missatges = c.missatges;
    p.llavor = 3;
    comptador_fils fils;
    p.inicia_fil = fils.inicia();
    p.inicia_treballador = fils.inicia();
    p.treballadors = 2;
    primer_salt salts;
    p.salts = &salts;
    aturada a;
    p.atura = &a;
    if (c.q == quan::abans) a.atura();
    std::thread qui_atura;
    if (c.q == quan::durant)
      qui_atura = std::thread([&] {
        salts.espera();
        a.atura();
      });
    const resum_execucio r = simula(p);
    if (qui_atura.joinable()) qui_atura.join();
    EXPECT_EQ(fils.vius.load(), 0);
    if (c.q == quan::mai) {
      EXPECT_EQ(r.resultat, estat::ok) << r.motiu;
      EXPECT_EQ(r.lliurats, c.missatges);
      EXPECT_FALSE(a.demanada());
      continue;
    }
    EXPECT_TRUE(a.demanada());
    EXPECT_EQ(r.resultat, estat::error);
    EXPECT_EQ(r.motiu, "la simulacio s'ha aturat abans d'acabar");
    EXPECT_TRUE(r.nodes.empty());
  }
}

}  // namespace
}  // namespace trameliquorvand

// The run API: its outcome is what the console session reports (the summary,
// the table, resultats.txt), its console text is the session's up to the
// report, and its failures come back as values.
#include "trameliquorvand/simula.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace trameliquorvand

// The record of hops that a run gives its observer: every message numbered in
// the order printed, its hand-offs a walk along the network's edges from its
// source, one delivery at its destination, and the hand-offs adding up to the
// report's distances.
#include "trameliquorvand/registre_salts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "trameliquorvand/prova/execucio.h"

namespace trameliquorvand {
namespace {

using esdeveniment = salt_registrat;


// The "font => desti" lines of the generator, in the order printed.
std::vector<std::pair<int, int>> generats(const std::string& sortida) {
  std::vector<std::pair<int, int>> r;
  std::istringstream in(sortida.substr(sortida.find("GENERADOR DE MISSATGES")));
  std::string linia;
  std::getline(in, linia);
  while (std::getline(in, linia) && linia.find("=>") != std::string::npos) {
    std::istringstream l(linia);
    int a = 0, b = 0;
    std::string fletxa;
    l >> a >> fletxa >> b;
    r.emplace_back(a, b);
  }
  return r;
}

TEST(RegistreSalts, EachMessageWalksTheEdgesFromItsSourceToOneDelivery) {
  struct cas {
    const char* nom;
    std::int32_t nodes;
    std::vector<std::pair<int, int>> arestes;
    int protocol, missatges;
  };
  const cas casos[] = {
      {"star, protocol 2", 6, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}}, 2, 40},
      {"ring with a self loop, protocol 1",
       7,
       {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 1}, {4, 4}},
       1,
       60},
      {"one node, protocol 1", 1, {}, 1, 5},
  };
  for (const cas& c : casos) {
    SCOPED_TRACE(c.nom);
    std::set<std::pair<int, int>> veins;
    for (auto [a, b] : c.arestes) veins.insert({a, b}), veins.insert({b, a});
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("x.net", prova::xarxa(c.nodes, c.arestes));
    prova::recull_salts r;
    std::ostringstream consola;
    parametres_simulacio p = prova::parametres_de_prova(fitxers, "x.net");
    p.protocol = c.protocol;
    p.num_missatges = c.missatges;
    p.llavor = 7;
    p.consola = &consola;
    p.salts = &r;
    const resum_execucio res = simula(p);
    ASSERT_EQ(res.resultat, resum_execucio::estat::ok) << res.motiu;
    const auto rutes = generats(consola.str());
    ASSERT_EQ(rutes.size(), static_cast<std::size_t>(c.missatges));

    std::map<int, std::vector<esdeveniment>> per_missatge;
    for (const esdeveniment& e : r.tots()) per_missatge[e.missatge].push_back(e);
    ASSERT_EQ(per_missatge.size(), rutes.size());
    std::int64_t suma = 0, maxima = 0;
    for (const auto& [m, cami] : per_missatge) {
      ASSERT_GE(m, 1);
      ASSERT_LE(m, c.missatges);
      const auto [font, desti] = rutes[static_cast<std::size_t>(m - 1)];
      int on = font;
      for (std::size_t i = 0; i + 1 < cami.size(); ++i) {
        ASSERT_FALSE(cami[i].lliurat) << "message " << m << " event " << i;
        ASSERT_EQ(cami[i].de, on) << "message " << m << " event " << i;
        // Each hand-off says how many the message has made, itself too.
        ASSERT_EQ(cami[i].salts, static_cast<std::int64_t>(i) + 1)
            << "message " << m << " event " << i;
        ASSERT_TRUE(veins.count({cami[i].de, cami[i].a}))
            << "message " << m << ": " << cami[i].de << " -> " << cami[i].a;
        on = cami[i].a;
      }
      const esdeveniment& fi = cami.back();
      EXPECT_TRUE(fi.lliurat) << "message " << m;
      EXPECT_EQ(fi.de, desti) << "message " << m;
      EXPECT_EQ(fi.a, desti) << "message " << m;
      EXPECT_EQ(on, desti) << "message " << m;
      const auto salts = static_cast<std::int64_t>(cami.size()) - 1;
      EXPECT_EQ(fi.salts, salts) << "message " << m;
      suma += salts;
      maxima = std::max(maxima, salts);
    }
    EXPECT_EQ(maxima, res.distancia_maxima);
    EXPECT_EQ(suma, res.salts);
    // Each hop says how its node counted it: summed per node, the flags are
    // the node's row, under either protocol's counting rule.
    std::map<int, resultat> per_node;
    for (const esdeveniment& e : r.tots()) {
      resultat& f = per_node[e.de];
      f.mis_origen += e.origen;
      f.mis_intermediari += e.passa;
      f.mis_desti += e.lliurat;
      EXPECT_FALSE(e.lliurat && e.passa) << "message " << e.missatge;
    }
    for (const resultat& fila : res.nodes) {
      const resultat& f = per_node[fila.id];
      EXPECT_EQ(f.mis_origen, fila.mis_origen) << "node " << fila.id;
      EXPECT_EQ(f.mis_intermediari, fila.mis_intermediari) << "node " << fila.id;
      EXPECT_EQ(f.mis_desti, fila.mis_desti) << "node " << fila.id;
    }
  }
}

}  // namespace
}  // namespace trameliquorvand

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

#include "base/sincronitzacio.h"
#include "trameliquorvand/prova/execucio.h"

namespace trameliquorvand {
namespace {

struct esdeveniment {
  std::int32_t missatge, de, a;
  bool lliurat;
};

class recull : public registre_salts {
 public:
  void salt(std::int32_t missatge, std::int32_t de, std::int32_t a,
            bool lliurat) override EXCLUDES(mutex_) {
    base::bloqueig l(mutex_);
    tots_.push_back({missatge, de, a, lliurat});
  }
  std::vector<esdeveniment> tots() EXCLUDES(mutex_) {
    base::bloqueig l(mutex_);
    return tots_;
  }

 private:
  base::mutex mutex_;
  std::vector<esdeveniment> tots_ GUARDED_BY(mutex_);
};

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

std::int64_t figura(const std::string& sortida, const std::string& etiqueta) {
  const auto p = sortida.find(etiqueta);
  EXPECT_NE(p, std::string::npos) << etiqueta;
  return std::stoll(sortida.substr(p + etiqueta.size()));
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
    recull r;
    const auto res = prova::executa(
        fitxers,
        std::to_string(c.missatges) + "\n" + std::to_string(c.protocol) +
            "\nx.net\na\nb\n",
        7, [&r](entorn& e) { e.salts = &r; });
    ASSERT_EQ(res.estat, 0) << res.errors;
    const auto rutes = generats(res.sortida);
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
      suma += salts;
      maxima = std::max(maxima, salts);
    }
    EXPECT_EQ(maxima,
              figura(res.sortida, "     DISTANCIA MAXIMA :                     "));
    // The report's average is the sum over the messages; the file counts
    // every hand-off under protocol 1.
    if (c.protocol == 1) {
      std::int64_t inter = 0;
      std::istringstream f(*res.resultats);
      std::string linia;
      std::getline(f, linia);
      while (std::getline(f, linia)) {
        std::istringstream l(linia);
        std::int64_t rang, id, origen, mi, desti;
        l >> rang >> id >> origen >> mi >> desti;
        inter += mi;
      }
      EXPECT_EQ(inter, suma);
    }
  }
}

}  // namespace
}  // namespace trameliquorvand

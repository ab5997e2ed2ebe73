// The runs behind the Python module: a run that a watcher stops, the record
// of what became of each message, and the sweep's rows.
#include "python/execucio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "trameliquorvand/prova/execucio.h"

namespace modul_python {
namespace {

using trameliquorvand::resum_execucio;
using estat = resum_execucio::estat;

xarxa_amb_nom anell(std::int32_t n) {
  xarxa_amb_nom x{"anell.net", {n, {}}};
  for (std::int32_t k = 1; k <= n; ++k) x.x.arestes.push_back({k, k % n + 1});
  return x;
}

// The watcher's question decides whether a run ends by itself or with the
// stop's line; either way the call returns once the run has, and what the
// work throws reaches the caller.
TEST(Aturable, TheWatcherStopsTheRunItRunsAndRethrowsItsFailure) {
  struct cas {
    const char* nom;
    std::int32_t missatges;
    int atura_a_la_crida;  // 0: never
    bool llanca;
    bool escombrat;  // four runs side by side, one handle
  };
  const cas casos[] = {
      {"never asked to stop", 40, 0, false, false},
      {"asked at the second question", 50'000, 2, false, false},
      {"a sweep asked at the second question", 50'000, 2, false, true},
      {"the work throws", 40, 0, true, false}};
  for (const cas& c : casos) {
    SCOPED_TRACE(c.nom);
    trameliquorvand::aturada a;
    execucio e;
    std::vector<fila_escombrat> files;
    int crides = 0;
    auto feina = [&] {
      if (c.llanca) throw std::runtime_error("fallada de prova");
      if (c.escombrat) {
        ordre_escombrat o;
        o.protocols = {1};
        o.missatges = {c.missatges};
        o.repeticions = 4;
        files = escombra({anell(300)}, o, &a);
        return;
      }
      e = executa_una(anell(300), 1, c.missatges, 5, 2, 0, &a);
    };
    auto interromput = [&] {
      ++crides;
      return crides == c.atura_a_la_crida;
    };
    if (c.llanca) {
      EXPECT_THROW(executa_aturable(feina, a, interromput,
                                    std::chrono::milliseconds(1)),
                   std::runtime_error);
      continue;
    }
    const bool interrompuda = executa_aturable(feina, a, interromput,
                                               std::chrono::milliseconds(1));
    EXPECT_EQ(interrompuda, c.atura_a_la_crida != 0);
    if (c.escombrat) {
      EXPECT_TRUE(files.empty());  // every run stopped, none gave a row
      continue;
    }
    if (c.atura_a_la_crida == 0) {
      EXPECT_EQ(e.resum.resultat, estat::ok) << e.resum.motiu;
      EXPECT_EQ(e.resum.lliurats, c.missatges);
    } else {
      EXPECT_EQ(crides, c.atura_a_la_crida);  // asked no more once stopped
      EXPECT_EQ(e.resum.resultat, estat::error);
      EXPECT_EQ(e.resum.motiu, "la simulacio s'ha aturat abans d'acabar");
    }
  }
}

// Every message ends delivered or lost, from the source and to the
// destination the run drew; the hops add up to the outcome's, and a lost
// message made exactly the limit's hand-offs.
TEST(RegistreMissatges, EachMessageEndsOnceWithTheOutcomesFigures) {
  struct cas {
    const char* nom;
    std::int32_t protocol;
    std::int64_t limit;
  };
  const cas casos[] = {{"random walk, no limit", 1, 0},
                       {"random walk, limit 3", 1, 3},
                       {"protocol 2, limit 2", 2, 2}};
  const xarxa_amb_nom x = anell(12);
  for (const cas& c : casos) {
    SCOPED_TRACE(c.nom);
    constexpr std::int32_t kMissatges = 200;
    registre_missatges reg(kMissatges);
    const execucio e = executa_una(x, c.protocol, kMissatges, 7, 1, c.limit,
                                   nullptr, &reg);
    ASSERT_EQ(e.resum.resultat, estat::ok) << e.resum.motiu;
    const auto ms = reg.missatges(e.resum.rutes);
    ASSERT_EQ(ms.size(), static_cast<std::size_t>(kMissatges));
    std::int64_t lliurats = 0, perduts = 0, salts_lliurats = 0;
    for (const auto& m : ms) {
      EXPECT_NE(m.lliurat, m.perdut);
      EXPECT_GE(m.origen, 1);
      EXPECT_LE(m.desti, x.x.nodes);
      if (m.lliurat) {
        ++lliurats;
        salts_lliurats += m.salts;
        if (c.limit > 0) {
          EXPECT_LE(m.salts, c.limit);
        }
      } else {
        ++perduts;
        EXPECT_EQ(m.salts, c.limit);
        EXPECT_NE(m.origen, m.desti);
      }
    }
    EXPECT_EQ(lliurats, e.resum.lliurats);
    EXPECT_EQ(perduts, e.resum.perduts);
    EXPECT_EQ(salts_lliurats, e.resum.salts);
    if (c.limit > 0) {
      EXPECT_GT(perduts, 0);
    }
  }
}

// The sweep's rows come in experimenta's order with seeds S + k, each the
// row of that run alone, and a sweep of one-worker runs is repeatable.
TEST(Escombra, RowsInOrderWithSeedsSPlusKAndRepeatable) {
  const std::vector<xarxa_amb_nom> xarxes = {
      anell(9), {"estrella.net", {5, {{1, 2}, {1, 3}, {1, 4}, {1, 5}}}}};
  ordre_escombrat o;
  o.protocols = {2, 1};
  o.missatges = {10, 3};
  o.repeticions = 3;
  o.llavor = 40;
  const auto files = escombra(xarxes, o, nullptr);
  ASSERT_EQ(files.size(), 2u * 2 * 2 * 3);
  std::size_t i = 0;
  for (const xarxa_amb_nom& x : xarxes)
    for (const std::int32_t protocol : o.protocols)
      for (const std::int32_t missatges : o.missatges)
        for (std::uint64_t k = 0; k < 3; ++k, ++i) {
          const fila_escombrat& f = files[i];
          SCOPED_TRACE(i);
          EXPECT_EQ(f.xarxa, x.nom);
          EXPECT_EQ(f.protocol, protocol);
          EXPECT_EQ(f.missatges, missatges);
          EXPECT_EQ(f.llavor, 40 + k);
          const fila_escombrat sola = fila_de(
              x, protocol, missatges, 40 + k, 1, 0,
              executa_una(x, protocol, missatges, 40 + k, 1, 0, nullptr));
          EXPECT_EQ(f.estat, sola.estat);
          EXPECT_EQ(f.lliurats, sola.lliurats);
          EXPECT_EQ(f.salts, sola.salts);
          EXPECT_EQ(f.distancia_maxima, sola.distancia_maxima);
          EXPECT_EQ(f.distancia_mitjana, sola.distancia_mitjana);
          EXPECT_EQ(f.motiu, sola.motiu);
        }
  const auto altra = escombra(xarxes, o, nullptr);
  ASSERT_EQ(altra.size(), files.size());
  for (std::size_t j = 0; j < files.size(); ++j)
    EXPECT_EQ(altra[j].salts, files[j].salts) << j;
}

}  // namespace
}  // namespace modul_python

#include "trameliquorvand/generador.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/error.h"
#include "base/format.h"
#include "base/frases.h"
#include "base/memoria.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand {

namespace {

// What one message costs at most while the run holds it: its route in the
// generated list, then an intake entry and a list node in a mailbox, and a
// share of a route record under protocol 2 (measured: about 85 bytes a
// message with 10,000,000 messages on a 1000-node star).
constexpr std::size_t kBytesPerMissatge = 88;

// A run whose messages cannot fit ends in an error here, before the first
// is drawn (base/memoria.h).
void comprova_memoria(std::int32_t num_missatges) {
  if (num_missatges <= 0) return;
  const auto bytes = static_cast<std::size_t>(num_missatges) * kBytesPerMissatge;
  if (!base::hi_ha_memoria(bytes))
    throw base::error_programa(base::frases::sense_memoria_missatges(
        num_missatges, static_cast<std::int64_t>(bytes >> 20)));
}

}  // namespace

void genera(estat_simulacio& sim, missatges_generats& g,
            const std::function<void()>& abans) {
  comprova_memoria(sim.num_missatges);
  if (sim.num_missatges > 0)
    g.taula_generats.reserve(static_cast<std::size_t>(sim.num_missatges));
  sim.sortida << "\nGENERADOR DE MISSATGES\n";
  std::string linia;
  for (std::int32_t i = 0; i < sim.num_missatges; ++i) {
    if (abans) abans();
    ruta_missatge r;
    r.font = sim.random.positive_random(sim.num_nodes);
    r.desti = sim.random.positive_random(sim.num_nodes);
    g.taula_generats.push_back(r);
    linia.clear();
    base::afegeix_enter(linia, r.font);
    linia += " =>";
    base::afegeix_enter(linia, r.desti);
    linia += '\n';
    sim.sortida << linia;
  }
}

void injecta(estat_simulacio& sim, missatges_generats& g) {
  std::int32_t numero = 0;
  for (const ruta_missatge& r : g.taula_generats) {
    if (sim.acabada()) break;
    missatge mis;
    mis.font = r.font;
    mis.desti = r.desti;
    // A run that records its hops names each message by its number, which
    // its route record holds from the start.
    ++numero;
    if (sim.salts != nullptr) posa_rec(mis, obte_rec(sim.num_nodes, numero));
    // Spread over processes, a source held elsewhere gets it through the
    // seam (its record, if any, given back there), as a hand-off would.
    if (sim.part.agents.index(mis.font) < 0)
      sim.part.remot->passa(mis, mis.font);
    else
      sim.p(mis.font).rep(mis);
  }
}

}  // namespace trameliquorvand

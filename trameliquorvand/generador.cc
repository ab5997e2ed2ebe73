#include "trameliquorvand/generador.h"

#include <string>

#include "llegir_fitxer/format.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand {

void genera(estat_simulacio& sim, missatges_generats& g,
            const std::function<void()>& abans) {
  missatge mis;
  mis.info.fill(' ');
  mis.info[0] = 'h';
  sim.sortida << "\nGENERADOR DE MISSATGES\n";
  std::string linia;
  for (std::int32_t i = 0; i < sim.num_missatges; ++i) {
    if (abans) abans();
    mis.rec = &g.recs.emplace_back(sim.num_nodes);
    mis.font = sim.random.positive_random(sim.num_nodes);
    mis.desti = sim.random.positive_random(sim.num_nodes);
    g.taula_generats.insertar(mis);
    g.rutes.push_back({mis.font, mis.desti});
    linia.clear();
    llegir_fitxer::afegeix_enter(linia, mis.font);
    linia += " =>";
    llegir_fitxer::afegeix_enter(linia, mis.desti);
    linia += '\n';
    sim.sortida << linia;
  }
}

void injecta(estat_simulacio& sim, missatges_generats& g) {
  missatge mis;
  g.taula_generats.principi();
  for (std::int32_t i = 0; i < sim.num_missatges && !sim.acabada(); ++i) {
    g.taula_generats.consulta(mis);
    sim.p(mis.font).rep(mis);
    g.taula_generats.avançar();
  }
}

}  // namespace trameliquorvand

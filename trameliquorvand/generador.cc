#include "trameliquorvand/generador.h"

#include <cstdlib>
#include <string>

#include "base/error.h"
#include "base/format.h"
#include "base/frases.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand {

namespace {

// What one generated message costs while it waits for its turn: its list
// node, its route record and its route (measured: 1,000,000 messages take
// about 115 MB).
constexpr std::size_t kBytesPerMissatge = 128;

// Through a volatile pointer, so the compiler cannot drop the probe below.
void* (*volatile reserva_sistema)(std::size_t) = std::malloc;

// Asks the system for one block the size all the messages will need and
// gives it back at once. The system hands out small blocks long after it
// has run out of memory and then kills the process; a block this large is
// refused at once instead, so a run that cannot fit ends in an error here.
void comprova_memoria(std::int32_t num_missatges) {
  if (num_missatges <= 0) return;
  const auto bytes = static_cast<std::size_t>(num_missatges) * kBytesPerMissatge;
  void* prova = reserva_sistema(bytes);
  if (prova == nullptr)
    throw base::error_programa(base::frases::sense_memoria_missatges(
        num_missatges, static_cast<std::int64_t>(bytes >> 20)));
  std::free(prova);
}

}  // namespace

void genera(estat_simulacio& sim, missatges_generats& g,
            const std::function<void()>& abans) {
  comprova_memoria(sim.num_missatges);
  missatge mis;
  mis.info.fill(' ');
  mis.info[0] = 'h';
  sim.sortida << "\nGENERADOR DE MISSATGES\n";
  std::string linia;
  for (std::int32_t i = 0; i < sim.num_missatges; ++i) {
    if (abans) abans();
    mis.rec = &g.recs.emplace_back(sim.num_nodes, i + 1);
    mis.font = sim.random.positive_random(sim.num_nodes);
    mis.desti = sim.random.positive_random(sim.num_nodes);
    g.taula_generats.insertar(mis);
    g.rutes.push_back({mis.font, mis.desti});
    linia.clear();
    base::afegeix_enter(linia, mis.font);
    linia += " =>";
    base::afegeix_enter(linia, mis.desti);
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

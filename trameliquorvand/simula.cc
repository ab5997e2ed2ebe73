#include "trameliquorvand/simula.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/frases.h"
#include "base/memoria.h"
#include "llegir_fitxer/llegir_fitxer.h"
#include "random/random.h"
#include "trameliquorvand/agents.h"
#include "trameliquorvand/analisi.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/generador.h"
#include "trameliquorvand/informe.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand {

std::vector<resum_execucio::fila> resum_execucio::nodes_per_numero() const {
  std::vector<fila> f(nodes.begin(), nodes.end());
  std::sort(f.begin(), f.end(),
            [](const fila& a, const fila& b) { return a.id < b.id; });
  return f;
}
namespace {

using llf = llegir_fitxer::llegir_fitxer<ptt, set_mat>;
using base::error_programa;
namespace frases = base::frases;

// Where a run is, so that memory that runs out where no step reports it
// itself is named after what was being done.
struct progres {
  enum class fase { carrega, agents, missatges };
  fase on = fase::carrega;
  std::int32_t num_nodes = 0;
  std::int32_t agents_iniciats = 0;  // threads the starter has handed back

  std::string sense_memoria() const {
    switch (on) {
      case fase::carrega:
        return frases::sense_memoria_xarxa();
      case fase::agents:
        return frases::sense_memoria_agent(agents_iniciats + 1, num_nodes);
      case fase::missatges:
        break;
    }
    return frases::sense_memoria_missatges();
  }
};

void reserva(const parametres_simulacio& p, std::string_view que) {
  if (p.abans_de_reservar) p.abans_de_reservar(que);
}

// What a run holds per node while its agents live, nearly all of them
// having had a message: the agent, its mailbox's cold part, its row of
// results, its offset in the lists and the allocator's slack beside them;
// on the pool a body's frame only while its agent has messages (it rests
// between them). Taken from the whole process as measured
// (docs/performance.md, "Bytes a node": 188 bytes a node on a 10^6-node
// network with 3 edges a node), less its 6 neighbour entries of 4 bytes,
// which come on top as the edges are read: the slack is what no sizeof
// shows. A thread per agent adds its handle; its frame, which it keeps, and
// its stack are asked for when the thread starts, and fail there.
constexpr std::size_t kBytesMesuratsPerNode = 188 - 6 * sizeof(std::int32_t);
constexpr std::size_t bytes_per_node(tipus_executor e) {
  return kBytesMesuratsPerNode +
         (e == tipus_executor::fil_per_agent ? sizeof(execucio::fil) : 0);
}

// A network whose nodes cannot fit is refused before its lists are made
// (base/memoria.h).
void comprova_memoria_xarxa(std::int32_t num_nodes, tipus_executor e) {
  if (num_nodes <= 0) return;
  if (!base::hi_ha_memoria(static_cast<std::size_t>(num_nodes) *
                           bytes_per_node(e)))
    throw std::bad_alloc();
}

std::unique_ptr<tt> nova_matriu(const parametres_simulacio& p,
                                std::int32_t num_nodes) {
  try {
    reserva(p, "matriu");
    comprova_memoria_xarxa(num_nodes, p.executor);
    return std::make_unique<tt>(num_nodes);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  throw error_programa(frases::sense_memoria_matriu(num_nodes));
}

// Reads the edges into the matrix and turns them into its lists. What the
// matrix holds grows with the edges read, so memory can run out here too.
std::int32_t carrega(llf& lector, tt& matriu,
                     const llegir_fitxer::nom_fitxer& nom) {
  try {
    // A new matrix holds only zeros: the reader's own zero fill would be
    // N * N stores that change nothing.
    ptt m = &matriu;
    const std::int32_t num_nodes = lector.llegir(m, nom);
    matriu.tanca();
    return num_nodes;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  throw error_programa(frases::sense_memoria_matriu(matriu.num_nodes()));
}

// Reads the network, printing its echo and its matrix when the run has a
// console.
std::unique_ptr<tt> llegeix_xarxa(const parametres_simulacio& p,
                                  std::ostream& consola) {
  const llegir_fitxer::nom_fitxer nom(p.xarxa, p.xarxa_tallada);
  llf lector(p.fitxers, consola);
  bool te_linies = false;
  const std::int32_t anunciats = lector.llegir_num_nodes(nom, &te_linies);
  // A file too short for its count ends in its error on the second read,
  // before any edge: it gets no lists for its count first.
  std::unique_ptr<tt> matriu = nova_matriu(p, te_linies ? anunciats : 0);
  const std::int32_t num_nodes = carrega(lector, *matriu, nom);
  // The reader refuses a file that changed between its reads; this holds
  // the matrix to the count whatever the reader's checks.
  if (num_nodes != matriu->num_nodes())
    throw error_programa(frases::fitxer_canviat(nom.nom, anunciats, num_nodes));
  if (p.consola != nullptr) escriure_matriu(num_nodes, *matriu, consola);
  return matriu;
}

}  // namespace

// Links an aturada to one run for the run's life: a request made before the
// link stops the run at once, one made while it lasts fails the run.
class vincle_aturada {
 public:
  vincle_aturada(aturada* a, estat_simulacio& sim) : a_(a), sim_(&sim) {
    if (a_ == nullptr) return;
    base::bloqueig l(a_->mutex_);
    if (a_->demanada_) throw error_programa(frases::simulacio_aturada());
    a_->sims_.push_back(&sim);
  }
  ~vincle_aturada() {
    if (a_ == nullptr) return;
    base::bloqueig l(a_->mutex_);
    std::erase(a_->sims_, sim_);
  }
  vincle_aturada(const vincle_aturada&) = delete;
  vincle_aturada& operator=(const vincle_aturada&) = delete;

 private:
  aturada* const a_;
  estat_simulacio* const sim_;
};

void aturada::atura() {
  base::bloqueig l(mutex_);
  demanada_ = true;
  for (estat_simulacio* sim : sims_) sim->falla(frases::simulacio_aturada());
}

bool aturada::demanada() const {
  base::bloqueig l(mutex_);
  return demanada_;
}

namespace {

// The outcome of a run whose agents have all ended without a failure. The
// summary is the copy the last delivery took of the monitor's figures; the
// rows go in the report's order.
void resumeix(estat_simulacio& sim, resum_execucio& r) {
  r.resultat = resum_execucio::estat::ok;
  r.node_darrer = sim.darrer();
  if (r.node_darrer != 0) {
    const figures_finals& f = sim.figures();
    r.circulant = f.circulant;
    r.lliurats = f.rebuts;
    r.perduts = f.perduts;
    r.salts = f.suma_distancies;
    r.distancia_maxima = f.distancia_maxima;
    r.distancia_mitjana = f.distancia_mitjana;
    ordena_per_rang(sim.llista_resultats, sim.num_nodes);
  }
  r.nodes = sim.llista_resultats.treu();
}

// A run spread over processes from comenca to acaba (repartiment.h): acaba
// is called once, by the driver after its agents end or, leaving by an
// exception, here with the run stopped.
class repartit_en_marxa {
 public:
  repartit_en_marxa(repartiment* r, estat_simulacio& sim) : r_(r), sim_(sim) {
    if (r_ != nullptr) r_->comenca(sim_);
  }
  ~repartit_en_marxa() {
    if (r_ == nullptr) return;
    sim_.acaba();
    r_->acaba(sim_);
  }
  void espera_fi() {
    if (r_ != nullptr) r_->espera_fi(sim_);
  }
  void acaba() {
    if (r_ != nullptr) std::exchange(r_, nullptr)->acaba(sim_);
  }
  repartit_en_marxa(const repartit_en_marxa&) = delete;
  repartit_en_marxa& operator=(const repartit_en_marxa&) = delete;

 private:
  repartiment* r_;
  estat_simulacio& sim_;
};

// The run once the network's file is known: load, agents, messages, wait.
void executa(const parametres_simulacio& p, std::ostream& consola,
             resum_execucio& r, progres& on) {
  const std::unique_ptr<tt> matriu = llegeix_xarxa(p, consola);
  const std::int32_t num_nodes = matriu->num_nodes();
  r.num_nodes = num_nodes;

  on.on = progres::fase::agents;
  on.num_nodes = num_nodes;
  aleatori::generador random(p.llavor);
  const part_simulacio part =
      p.repartit != nullptr ? p.repartit->comparteix(*matriu, p)
                            : part_simulacio{};
  estat_simulacio sim(p.num_missatges, num_nodes, p.protocol, random, consola,
                      p.salts, p.limit_salts, part);
  // Declared before the agents, so it outlives them: a stop reaches the run
  // until every agent has been joined.
  const vincle_aturada vincle(p.atura, sim);
  missatges_generats g;
  // Counts the threads started with a thread per agent, for a memory
  // failure the group does not report itself.
  const execucio::inicia_fil_fn inicia_comptant =
      [&p, &on](std::function<void()> cos) {
        execucio::fil f = p.inicia_fil(std::move(cos));
        ++on.agents_iniciats;
        return f;
      };
  grup_agents agents(sim, *matriu,
                     {p.executor, p.treballadors, inicia_comptant,
                      p.inicia_treballador});
  agents.inicia();
  on.on = progres::fase::missatges;
  genera(sim, g, [&p] { reserva(p, "missatge"); });
  // Stopped (or failed) while the agents started: no refusal to look for.
  if (auto error = sim.error()) {
    r.motiu = std::move(*error);
    return;
  }
  if (p.guarda_rutes) {
    r.rutes.reserve(g.taula_generats.size());
    for (const ruta_missatge& m : g.taula_generats)
      r.rutes.push_back({m.font, m.desti});
  }
  // Under a hop limit every run ends: a message that cannot arrive is lost.
  if (auto fallada = p.limit_salts > 0
                         ? std::nullopt
                         : busca_missatge_impossible(*matriu, p.protocol,
                                                     g.taula_generats)) {
    r.resultat = resum_execucio::estat::refusat;
    r.motiu = descriu(*fallada, p.protocol);
    return;  // the agents stop before any hand-off
  }
  // Spread over processes: the others start, and are waited for before the
  // run's state goes, whichever way this leaves.
  repartit_en_marxa repartit(p.repartit, sim);
  // Where the agents run, after their start-up turns: with one worker the
  // hand-offs then come in an order the schedule fixes.
  agents.executa([&] { injecta(sim, g); });
  repartit.espera_fi();
  agents.espera();
  repartit.acaba();
  // The agents, their frames and mailboxes go before the rows are put in
  // the report's order: the order's tree (16 bytes a node) would otherwise
  // come on top of them, the run's peak of memory.
  agents.allibera();
  if (auto error = sim.error()) {
    r.motiu = std::move(*error);
    return;
  }
  resumeix(sim, r);
}

}  // namespace

resum_execucio simula(const parametres_simulacio& p) {
  resum_execucio r;
  r.generats = p.num_missatges;
  // A stream without a buffer takes every write and formats nothing.
  std::ostream sense_consola(nullptr);
  std::ostream& consola = p.consola != nullptr ? *p.consola : sense_consola;
  progres on;
  try {
    executa(p, consola, r, on);
  } catch (const error_programa& e) {
    r.motiu = e.what();
  } catch (const std::bad_alloc&) {
    r.motiu = on.sense_memoria();
  } catch (const std::exception& e) {
    r.motiu = frases::error_inesperat(e.what());
  }
  if (r.resultat != resum_execucio::estat::ok) r.nodes.clear();
  return r;
}

}  // namespace trameliquorvand

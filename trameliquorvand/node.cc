#include "trameliquorvand/node.h"

#include <new>
#include <string>
#include <thread>

#include "base/error.h"
#include "base/frases.h"
#include "trameliquorvand/fil.h"
#include "trameliquorvand/informe.h"

namespace trameliquorvand {

node::node(std::int32_t id, const tt& matriz, std::int32_t protocol,
           std::int32_t num_n, estat_simulacio& sim)
    : id_(id),
      matriz_(matriz),
      protocol_(protocol),
      num_n_(num_n),
      sim_(sim),
      random_(sim.random),
      bustia_(sim.sortida, &sim.despertador) {}

void bustia::posa(entrada* n, bool ocupat) {
  entrada* cap = entrada_.load(std::memory_order_relaxed);
  do {
    n->seguent = cap;
  } while (!entrada_.compare_exchange_weak(cap, n, std::memory_order_seq_cst,
                                           std::memory_order_relaxed));
  // The push is sequentially consistent, as the parking word needs: either
  // the owner's last look finds it or this finds the owner parked.
  if (aparcat_.allibera()) {
    if (ocupat && despertador_ != nullptr)
      despertador_->encarrega(*this);
    else
      aparcat_.desperta();
  }
}

void bustia::rep(const missatge& e) {
  entrada* n;
  {
    std::lock_guard l(mutex_externs_);
    n = externes_.obte();
  }
  copiar_missatge(e, n->m);
  posa(n, true);
}

void bustia::rep(const missatge& e, bustia& remitent) {
  entrada* n = remitent.propies_.obte();
  copiar_missatge(e, n->m);
  posa(n, remitent.te_missatges());
}

void bustia::desperta() {
  // After the end of the run was stored (both sequentially consistent): an
  // owner about to sleep has either set its word, which this clears, or will
  // see the end when it looks.
  if (aparcat_.allibera()) aparcat_.desperta();
}

void bustia::recull() {
  if (entrada_.load(std::memory_order_relaxed) == nullptr) return;
  entrada* n = entrada_.exchange(nullptr, std::memory_order_acquire);
  entrada* antic = nullptr;  // the intake reversed: oldest first
  while (n != nullptr) {
    entrada* s = n->seguent;
    n->seguent = antic;
    antic = n;
    n = s;
  }
  while (antic != nullptr) {
    entrada* s = antic->seguent;
    try {
      llista_.insertar(antic->m);
    } catch (...) {
      // Keep the entries; the messages not inserted are lost with the run.
      for (entrada* r = antic; r != nullptr;) {
        entrada* t = r->seguent;
        propies_.allibera(r);
        r = t;
      }
      throw;
    }
    propies_.allibera(antic);
    antic = s;
  }
}

bool bustia::agafa(missatge& e, const estat_simulacio& sim) {
  recull();
  // Before parking, give the processor away a few times: on a machine with
  // more agents than cores a message often arrives meanwhile, which saves
  // this agent a sleep and its sender the system call that wakes it
  // (measured: protocol 1 on 1,000 nodes, 4 M -> 8.9 M hops/s on 15 cores,
  // 0.75 M -> 1.5 M on 2). Bounded, so an idle agent still parks at once.
  for (int i = 0; i < kCessionsAbansDAparcar && llista_.buida() &&
                  !sim.acabada();
       ++i) {
    std::this_thread::yield();
    recull();
  }
  while (llista_.buida() && !sim.acabada()) {
    // The senders' push and the end of the run are both sequentially
    // consistent, and so is this look at them (aparcament.h).
    aparcat_.aparca([&] {
      return entrada_.load(std::memory_order_seq_cst) != nullptr ||
             sim.acabada();
    });
    recull();
  }
  if (sim.acabada()) return false;
  llista_.principi();
  llista_.consulta(e);
  llista_.esborrar();
  return true;
}

void node::executa() {
  try {
    planifica_per_lots();
    arrencada();
    sim_.agent_arrencat();
    missatge e;
    while (bustia_.agafa(e, sim_)) processa(e);
  } catch (const base::error_programa& err) {
    sim_.falla(err.what());
  } catch (const std::bad_alloc&) {
    sim_.falla(base::frases::sense_memoria_node(id_));
  } catch (const std::exception& err) {
    sim_.falla("el node " + std::to_string(id_) + " ha fallat: " + err.what());
  }
}

void node::arrencada() {
  if (matriz_.num_nodes() != num_n_)
    throw base::error_programa(
        "el node " + std::to_string(id_) + " esperava una xarxa de " +
        std::to_string(num_n_) + " nodes i la matriu en te " +
        std::to_string(matriz_.num_nodes()));
  taules_ = calcula_taules(id_, matriz_);
  resultat& fila = sim_.llista_resultats(id_);
  fila.rang = taules_.rang();
  fila.id = id_;
}

void node::processa(missatge& e) {
  const decisio d = encamina(protocol_, taules_, e, random_);
  if (d.origen) compta_origen(sim_, id_, comptadors_);
  switch (d.que) {
    case decisio::accio::lliura:
      if (lliura(sim_, id_, e, comptadors_)) {
        // The other agents can end while the operator reads the report.
        sim_.acaba();
        if (auto error = fes_informe(sim_, protocol_, comptadors_))
          sim_.falla(*error);
      }
      return;
    case decisio::accio::passa:
      if (d.compta_pas) compta_pas(sim_, id_, comptadors_);
      sim_.p(d.seguent).rep(e, *this);
      return;
    case decisio::accio::encallat:
      throw base::error_programa(
          "el node " + std::to_string(id_) +
          " no te cap vei i hauria de passar el missatge de " +
          std::to_string(e.font) + " a " + std::to_string(e.desti));
  }
}

}  // namespace trameliquorvand

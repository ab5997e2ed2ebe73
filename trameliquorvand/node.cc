#include "trameliquorvand/node.h"

#include <new>
#include <thread>
#include <string>

#include "llegir_fitxer/error.h"
#include "trameliquorvand/informe.h"

namespace trameliquorvand {

node::node(std::int32_t id, const tt& matriz, std::int32_t protocol,
           std::int32_t num_n, estat_simulacio& sim)
    : id_(id),
      matriz_(matriz),
      protocol_(protocol),
      num_n_(num_n),
      sim_(sim),
      bustia_(sim.sortida) {}

void bustia::rep(const missatge& e) {
  bool despertar;
  {
    std::lock_guard l(mutex_);
    llista_.insertar(e);
    despertar = aparcat_;
  }
  if (despertar) cv_.notify_one();
}

void bustia::desperta() {
  { std::lock_guard l(mutex_); }
  cv_.notify_one();
}

bool bustia::agafa(missatge& e, const estat_simulacio& sim) {
  std::unique_lock l(mutex_);
  // Before parking, give the processor away a few times: on a machine with
  // more agents than cores a message often arrives meanwhile, which saves
  // this agent a sleep and its sender the system call that wakes it
  // (measured: protocol 1 on 1,000 nodes, 4 M -> 8.9 M hops/s on 15 cores,
  // 0.75 M -> 1.5 M on 2). Bounded, so an idle agent still parks at once.
  for (int i = 0; i < kCessionsAbansDAparcar && llista_.buida() &&
                  !sim.acabada();
       ++i) {
    l.unlock();
    std::this_thread::yield();
    l.lock();
  }
  while (llista_.buida() && !sim.acabada()) {
    aparcat_ = true;
    cv_.wait(l);
    aparcat_ = false;
  }
  if (sim.acabada()) return false;
  llista_.principi();
  llista_.consulta(e);
  llista_.esborrar();
  return true;
}

void node::executa() {
  try {
    arrencada();
    sim_.agent_arrencat();
    missatge e;
    while (bustia_.agafa(e, sim_)) processa(e);
  } catch (const llegir_fitxer::error_programa& err) {
    sim_.falla(err.what());
  } catch (const std::bad_alloc&) {
    sim_.falla("no hi ha prou memoria per al node " + std::to_string(id_));
  } catch (const std::exception& err) {
    sim_.falla("el node " + std::to_string(id_) + " ha fallat: " + err.what());
  }
}

void node::arrencada() {
  if (matriz_.num_nodes() != num_n_)
    throw llegir_fitxer::error_programa(
        "el node " + std::to_string(id_) + " esperava una xarxa de " +
        std::to_string(num_n_) + " nodes i la matriu en te " +
        std::to_string(matriz_.num_nodes()));
  taules_ = calcula_taules(id_, matriz_);
  resultat& fila = sim_.llista_resultats(id_);
  fila.rang = taules_.rang();
  fila.id = id_;
}

void node::processa(missatge& e) {
  const decisio d = encamina(protocol_, taules_, e, sim_.random);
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
      sim_.p(d.seguent).rep(e);
      return;
    case decisio::accio::encallat:
      throw llegir_fitxer::error_programa(
          "el node " + std::to_string(id_) +
          " no te cap vei i hauria de passar el missatge de " +
          std::to_string(e.font) + " a " + std::to_string(e.desti));
  }
}

}  // namespace trameliquorvand

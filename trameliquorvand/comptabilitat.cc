#include "trameliquorvand/comptabilitat.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "base/format.h"
#include "base/sincronitzacio.h"

namespace trameliquorvand {

// How deliveries are made. All of a run's deliveries are one sequence
// under the delivery lock. An agent delivering pushes a request onto the
// run's lock-free stack and, if the lock is free, takes it and makes every
// waiting request, oldest first; then it goes on with its own work either
// way. Every push is followed by that look at the lock, and every holder
// looks at the stack again after its unlock, so no request is left behind.
// On a network where most hops end in a delivery (a star under protocol 2)
// agents taking the lock in turn passed the lock, the monitor and the output
// from processor to processor at every delivery and queued in the kernel;
// here the holder makes a batch with those lines in its own cache, and no
// agent waits for its own.

namespace {

// Records the run's last message, delivered or lost; the summary is the
// monitor's figures as it left them.
void registra_darrer(estat_simulacio& sim, std::int32_t id,
                     std::int64_t m_cir) REQUIRES(sim.lliuraments) {
  const dades::resultats& d = sim.dades;
  sim.darrer_lliurament(
      id, {.circulant = m_cir,
           .rebuts = dades::get_mis_rebuts(d),
           .perduts = sim.perduts(),
           .distancia_maxima = dades::get_distancia_maxima(d),
           .suma_distancies = dades::get_distancia_mitjana_ant(d),
           .distancia_mitjana = dades::get_distancia_mitjana(d)});
}

// Makes one loss; true when it was the run's last message.
bool fes_perdua(estat_simulacio& sim, peticio_lliurament& p)
    REQUIRES(sim.lliuraments) {
  dades::resultats& d = sim.dades;
  const std::int64_t m_cir = dades::get_mis_circulant(d) - 1;
  dades::set_mis_circulant(d, m_cir);
  const std::int64_t perduts = sim.compta_perdut();
  if (dades::get_mis_rebuts(d) + perduts != sim.num_missatges) return false;
  registra_darrer(sim, p.id, m_cir);
  return true;
}

// Makes one delivery; true when it was the run's last message.
bool fes(estat_simulacio& sim, peticio_lliurament& p)
    REQUIRES(sim.lliuraments) {
  if (p.perdut) return fes_perdua(sim, p);
  dades::resultats& d = sim.dades;
  if (p.distancia > dades::get_distancia_maxima(d))
    dades::set_distancia_maxima(d, p.distancia);
  const std::int64_t m_cir = dades::get_mis_circulant(d) - 1;
  dades::set_mis_circulant(d, m_cir);
  const std::int64_t m_reb = dades::get_mis_rebuts(d) + 1;
  dades::set_mis_rebuts(d, m_reb);
  const std::int64_t dist_mitj_ant =
      dades::get_distancia_mitjana_ant(d) + p.distancia;
  dades::set_distancia_mitjana_ant(d, dist_mitj_ant);
  dades::set_distancia_mitjana(
      d, static_cast<float>(dist_mitj_ant) / static_cast<float>(m_reb));
  char linia[64];
  std::size_t n = sizeof kTraca - 1;
  std::copy(kTraca, kTraca + n, linia);
  n += base::format_enter(linia + n, p.id);
  linia[n++] = '\n';
  // The console's stream never throws (its exceptions mask is clear).
  sim.sortida.write(linia, static_cast<std::streamsize>(n));
  if (m_reb + sim.perduts() != sim.num_missatges) return false;
  registra_darrer(sim, p.id, m_cir);
  return true;
}

// Makes every delivery waiting, oldest first. True when the run's last
// message was among them.
bool fes_les_pendents(estat_simulacio& sim) REQUIRES(sim.lliuraments) {
  peticio_lliurament* q =
      sim.peticions.exchange(nullptr, std::memory_order_seq_cst);
  peticio_lliurament* antiga = nullptr;
  while (q != nullptr) {
    peticio_lliurament* s = q->seguent;
    q->seguent = antiga;
    antiga = q;
    q = s;
  }
  bool darrer = false;
  while (antiga != nullptr) {
    peticio_lliurament* s = antiga->seguent;  // before `feta` frees it
    darrer = fes(sim, *antiga) || darrer;
    antiga->feta.store(1, std::memory_order_release);
    antiga = s;
  }
  return darrer;
}

// Queues a request at node id in the node's queue `cua_node` and makes the
// waiting ones if the delivery lock is free.
void encua(estat_simulacio& sim, std::int32_t id, const missatge& e,
           bool perdut,
           std::unique_ptr<std::deque<peticio_lliurament>>& cua_node) {
  if (!cua_node)  // may throw
    cua_node = std::make_unique<std::deque<peticio_lliurament>>();
  auto& cua = *cua_node;
  while (!cua.empty() && cua.front().feta.load(std::memory_order_acquire) == 1)
    cua.pop_front();
  peticio_lliurament& p = cua.emplace_back();  // may throw
  p.id = id;
  p.perdut = perdut;
  p.distancia = e.dist_max;
  peticio_lliurament* cap = sim.peticions.load(std::memory_order_relaxed);
  do {
    p.seguent = cap;
  } while (!sim.peticions.compare_exchange_weak(
      cap, &p, std::memory_order_seq_cst, std::memory_order_relaxed));
  bool acaba = false;
  while (sim.peticions.load(std::memory_order_seq_cst) != nullptr) {
    if (!sim.lliuraments.try_lock()) break;  // its holder looks after
    acaba = fes_les_pendents(sim) || acaba;
    sim.lliuraments.unlock();
  }
  // Outside the lock: ending the run wakes every agent.
  if (acaba) sim.acaba();
}

// A delivery (perdut: a loss) at node id goes to the monitor: here, or,
// spread over processes, the one of the process that keeps it. lliura,
// lliura_de_fora and perd go through here, so that none can miss the seam:
// a delivery queued here in a process without the monitor is never counted
// by the run, which then never ends.
void lliura_al_monitor(estat_simulacio& sim, std::int32_t id,
                       const missatge& e, bool perdut,
                       std::unique_ptr<std::deque<peticio_lliurament>>& cua) {
  if (sim.part.lliuraments_fora)
    sim.part.remot->lliura(id, e.dist_max, numero_missatge(e), perdut);
  else
    encua(sim, id, e, perdut, cua);
}

}  // namespace

void lliura(estat_simulacio& sim, std::int32_t id, const missatge& e,
            resultat& fila, lliuraments_pendents& pendents) {
  lliura_al_monitor(sim, id, e, false, pendents.cua_);
  ++fila.mis_desti;
}

void lliura_de_fora(estat_simulacio& sim, std::int32_t id, const missatge& e,
                    lliuraments_pendents& pendents) {
  lliura_al_monitor(sim, id, e, false, pendents.cua_);
}

void perd(estat_simulacio& sim, std::int32_t id, const missatge& e,
          lliuraments_pendents& pendents) {
  lliura_al_monitor(sim, id, e, true, pendents.cua_);
}

}  // namespace trameliquorvand

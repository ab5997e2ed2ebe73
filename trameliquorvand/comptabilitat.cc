#include "trameliquorvand/comptabilitat.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "base/format.h"
#include "base/sincronitzacio.h"

namespace trameliquorvand {

void publica(estat_simulacio& sim, std::int32_t id, const comptadors_node& c) {
  resultat& fila = sim.llista_resultats(id);
  fila.mis_origen = c.mis_origen;
  fila.mis_intermediari = c.mis_inter;
  fila.mis_desti = c.mis_desti;
}

// A delivery waiting to be made. It lives on the stack of the agent's
// lliura(), which returns only once `feta` is 1; whoever makes it must not
// touch it after that store.
//
// Why deliveries are handed to whoever holds the lock instead of each
// thread taking the lock in turn: all of a run's deliveries are one
// sequence, and on a network where most hops end in a delivery (a star
// under protocol 2) the lock, the monitor and the output passed from
// processor to processor at every delivery and the waiters queued in the
// kernel; the thread that holds the lock now makes a batch with those lines
// in its own cache.
//
// One cache line holds it all, the values the delivery leaves included, so
// that the thread making a batch reads and writes one line of each waiting
// agent's, not also its counters.
struct alignas(64) peticio_lliurament {
  std::int32_t id = 0;
  std::int64_t distancia = 0;
  peticio_lliurament* seguent = nullptr;
  // Left by the delivery, as comptadors_node names them.
  std::int64_t m_cir = 0;
  std::int64_t m_reb = 0;
  std::int64_t dist_mitj_ant = 0;
  float dist_mitj = 0.0f;
  bool darrer = false;  // it was the run's last message
  std::atomic<std::uint32_t> feta{0};
};
static_assert(sizeof(peticio_lliurament) == 64);

namespace {

// The bounded wait for one's delivery before sleeping: a batch takes a few
// microseconds.
constexpr int kVoltesAbansDeDormir = 256;

void pausa() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

void fes(estat_simulacio& sim, peticio_lliurament& p)
    REQUIRES(sim.lliuraments) {
  dades::resultats& d = sim.dades;
  if (p.distancia > dades::get_distancia_maxima(d))
    dades::set_distancia_maxima(d, p.distancia);
  p.m_cir = dades::get_mis_circulant(d) - 1;
  dades::set_mis_circulant(d, p.m_cir);
  p.m_reb = dades::get_mis_rebuts(d) + 1;
  dades::set_mis_rebuts(d, p.m_reb);
  p.dist_mitj_ant = dades::get_distancia_mitjana_ant(d) + p.distancia;
  dades::set_distancia_mitjana_ant(d, p.dist_mitj_ant);
  p.dist_mitj =
      static_cast<float>(p.dist_mitj_ant) / static_cast<float>(p.m_reb);
  dades::set_distancia_mitjana(d, p.dist_mitj);
  char linia[64];
  std::size_t n = sizeof kTraca - 1;
  std::copy(kTraca, kTraca + n, linia);
  n += base::format_enter(linia + n, p.id);
  linia[n++] = '\n';
  // The console's stream never throws (its exceptions mask is clear): a
  // throw here would leave the batch's other agents waiting.
  sim.sortida.write(linia, static_cast<std::streamsize>(n));
  p.darrer = p.m_reb == sim.num_missatges;
}

// Makes every delivery waiting, oldest first.
void fes_les_pendents(estat_simulacio& sim) REQUIRES(sim.lliuraments) {
  peticio_lliurament* q =
      sim.peticions.exchange(nullptr, std::memory_order_seq_cst);
  peticio_lliurament* antiga = nullptr;
  while (q != nullptr) {
    peticio_lliurament* s = q->seguent;
    q->seguent = antiga;
    antiga = q;
    q = s;
  }
  while (antiga != nullptr) {
    peticio_lliurament* s = antiga->seguent;  // before `feta` frees it
    fes(sim, *antiga);
    antiga->feta.store(1, std::memory_order_release);
    antiga = s;
  }
}

// Makes the waiting deliveries while there are any and the lock is free.
// Every thread that pushed a delivery calls it after the push, so a push
// is always followed by a look at the lock: either the look takes it, or
// the holder's own look after its unlock finds the push.
void fes_mentre_pugui(estat_simulacio& sim) {
  for (;;) {
    if (sim.peticions.load(std::memory_order_seq_cst) == nullptr) return;
    if (!sim.lliuraments.try_lock()) return;
    fes_les_pendents(sim);
    sim.lliuraments.unlock();
    sim.lots_lliurats.fetch_add(1, std::memory_order_seq_cst);
    sim.lots_lliurats.notify_all();
  }
}

// The delivery made: its values into the agent's counters.
bool pren(const peticio_lliurament& p, comptadors_node& c) {
  c.m_cir = p.m_cir;
  c.m_reb = p.m_reb;
  c.dist_mitj_ant = p.dist_mitj_ant;
  c.dist_mitj = p.dist_mitj;
  ++c.mis_desti;
  return p.darrer;
}

}  // namespace

bool lliura(estat_simulacio& sim, std::int32_t id, const missatge& e,
            comptadors_node& c) {
  peticio_lliurament p;
  p.id = id;
  p.distancia = e.dist_max;
  peticio_lliurament* cap = sim.peticions.load(std::memory_order_relaxed);
  do {
    p.seguent = cap;
  } while (!sim.peticions.compare_exchange_weak(
      cap, &p, std::memory_order_seq_cst, std::memory_order_relaxed));
  for (;;) {
    fes_mentre_pugui(sim);
    for (int i = 0; i < kVoltesAbansDeDormir; ++i) {
      if (p.feta.load(std::memory_order_acquire) == 1) return pren(p, c);
      pausa();
    }
    // Asleep until a batch ends (each one wakes every sleeper), then look
    // at the lock again: the batch just made may not have held this one.
    // It will be made: the holder that kept this thread from the lock looks
    // for waiting deliveries after its unlock, and so does every later one.
    const std::uint32_t lot = sim.lots_lliurats.load(std::memory_order_seq_cst);
    if (p.feta.load(std::memory_order_acquire) == 1) return pren(p, c);
    sim.lots_lliurats.wait(lot, std::memory_order_seq_cst);
  }
}

}  // namespace trameliquorvand

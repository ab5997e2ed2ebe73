#include "executor/piscina.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace execucio {
namespace {

// The pool and worker the calling thread belongs to, if any.
struct lloc {
  const void* piscina = nullptr;
  unsigned index = 0;
};
thread_local lloc actual;

// A job of executa(): a body that runs `feina` once.
class feina_agent final : public agent {
 public:
  bool te_feina() const override { return true; }
  void acabat() override {
    // Notified under the lock, so the driver cannot return (and destroy
    // this object) before the worker lets go of it.
    base::bloqueig l(mutex_);
    fet_.store(true, std::memory_order_relaxed);
    cv_.notify_one();
  }
  void espera() {
    base::bloqueig l(mutex_);
    l.espera(cv_, [this] { return fet_.load(std::memory_order_relaxed); });
  }

  // A member, not a free function: clang 14 cannot emit a free coroutine
  // under -fsanitize=fuzzer-no-link,undefined (the fuzz build).
  cos cos_feina(const std::function<void()>& feina) {
    corre(feina);
    co_return;
  }
  std::exception_ptr error;  // what `feina` threw, for the driver

 private:
  void corre(const std::function<void()>& feina) {
    try {
      feina();
    } catch (...) {
      error = std::current_exception();
    }
  }

  base::mutex mutex_;
  std::condition_variable cv_;
  std::atomic<bool> fet_{false};  // written under mutex_
};

}  // namespace

unsigned processadors_disponibles() {
  cpu_set_t s;
  CPU_ZERO(&s);
  if (sched_getaffinity(0, sizeof s, &s) == 0) {
    const int n = CPU_COUNT(&s);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

piscina::piscina(unsigned treballadors, const inicia_fil_fn& inicia)
    : n_(treballadors != 0 ? treballadors : processadors_disponibles()) {
  treballadors_ = std::make_unique<treballador[]>(n_ + 1);
  {
    // Reserved now, so that a worker going to sleep never allocates.
    base::bloqueig l(mutex_adormits_);
    adormits_.reserve(n_);
  }
  fils_.reserve(n_);
  try {
    for (unsigned i = 0; i < n_; ++i) {
      std::function<void()> cos = [this, i] { treballa(i); };
      fils_.push_back(inicia ? inicia(std::move(cos))
                             : inicia_fil_pila_petita(std::move(cos)));
    }
  } catch (...) {
    atura();
    for (fil& f : fils_) f.join();
    throw;
  }
}

piscina::~piscina() {
  espera();
  atura();
  for (fil& f : fils_) f.join();
}

void piscina::inicia(agent& a, cos c) {
  inici i{&a, std::move(c)};
  std::size_t iniciats = 0;
  inicia_lot({&i, 1}, iniciats);
}

void piscina::llista_agents(std::span<agent* const> lot) {
  // Room for the whole lot first, so that a failure starts none; grown by
  // doubling, as push_back would, for starts one at a time.
  base::bloqueig l(mutex_agents_);
  if (agents_.capacity() - agents_.size() < lot.size())
    agents_.reserve(
        std::max(agents_.size() + lot.size(), 2 * agents_.capacity()));
  for (agent* a : lot) agents_.push_back(a);
}

void piscina::inicia_lot(std::span<inici> lot, std::size_t& iniciats) {
  iniciats = 0;
  if (lot.empty()) return;
  {
    std::vector<agent*> as;
    as.reserve(lot.size());
    for (const inici& i : lot) as.push_back(i.a);
    llista_agents(as);
  }
  agent* anterior = nullptr;
  for (inici& i : lot) {
    i.a->exec.cos = i.c.allibera();
    if (anterior != nullptr) anterior->exec.seguent = i.a;
    anterior = i.a;
  }
  anterior->exec.seguent = nullptr;
  vius_.fetch_add(static_cast<std::uint32_t>(lot.size()),
                  std::memory_order_relaxed);
  treballadors_[n_].torns.posa_cadena(lot.front().a, anterior, lot.size());
  iniciats = lot.size();
  avisa();  // Invariant 5: the driver's queue is no worker's own.
}

// Invariant 10.
void piscina::inicia_latents(std::span<agent* const> lot,
                             std::size_t& iniciats) {
  iniciats = 0;
  if (lot.empty()) return;
  // Parked before they are listed: a desperta_tots() from another thread
  // finds them under mutex_agents_, after these stores. The others reach
  // an agent only through a wake that a body or a job makes, after the
  // driver queued that job or started that body.
  for (agent* a : lot) a->exec.aparcat.store(1, std::memory_order_relaxed);
  vius_.fetch_add(static_cast<std::uint32_t>(lot.size()),
                  std::memory_order_relaxed);
  try {
    llista_agents(lot);
  } catch (...) {
    vius_.fetch_sub(static_cast<std::uint32_t>(lot.size()),
                    std::memory_order_relaxed);
    throw;
  }
  iniciats = lot.size();
}

// Invariant 10, as above.
void piscina::inicia_latents(tira_agents lot, std::size_t& iniciats) {
  iniciats = 0;
  if (lot.empty()) return;
  for (std::size_t k = 0; k < lot.size(); ++k)
    lot[k].exec.aparcat.store(1, std::memory_order_relaxed);
  vius_.fetch_add(static_cast<std::uint32_t>(lot.size()),
                  std::memory_order_relaxed);
  try {
    base::bloqueig l(mutex_agents_);
    tires_.push_back(lot);
  } catch (...) {
    vius_.fetch_sub(static_cast<std::uint32_t>(lot.size()),
                    std::memory_order_relaxed);
    throw;
  }
  iniciats = lot.size();
}

int piscina::treballador_actual() const {
  return actual.piscina == this ? static_cast<int>(actual.index) : -1;
}

void piscina::vincula_pendents(pendents& p) {
  pendents_.store(&p, std::memory_order_release);
}

void piscina::desperta(agent& a) {
  if (allibera(a)) encua(a);  // Invariant 1.
}

void piscina::desperta_tots() {
  // Invariant 8: this lock, then a queue's, then the sleepers'.
  base::bloqueig l(mutex_agents_);
  // The agents whose marks this takes go, in runs, to every worker's queue
  // in turn, from this worker's on, and as many sleeping workers wake as
  // runs were queued. Queued one by one on this worker, thousands at the
  // end of a run were taken by the others half a queue at a time, each
  // half walked under the queue's lock.
  std::size_t total = agents_.size();
  for (const tira_agents& t : tires_) total += t.size();
  const std::size_t tros =
      std::max<std::size_t>(kMinTrosDespertats, (total + n_ - 1) / n_);
  unsigned desti = actual.piscina == this ? actual.index : 0;
  unsigned cues = 0;
  agent* primer = nullptr;
  agent* ultim = nullptr;
  std::size_t mida = 0;
  std::uint32_t latents = 0;  // ended here without a body (Invariant 10)
  auto encua_tros = [&] {
    treballadors_[desti].torns.posa_cadena(primer, ultim, mida);
    desti = (desti + 1) % n_;
    ++cues;
    primer = ultim = nullptr;
    mida = 0;
  };
  auto desperta_agent = [&](agent& a) {
    if (!allibera(a)) return;  // Invariant 1.
    if (!a.exec.cos) {
      // Invariants 10 and 11: never woken, or at rest: it has nothing to
      // do but end.
      a.acabat();
      ++latents;
      return;
    }
    a.exec.seguent = nullptr;
    (ultim == nullptr ? primer : ultim->exec.seguent) = &a;
    ultim = &a;
    if (++mida == tros) encua_tros();
  };
  // Each mark is on a line another worker wrote last: fetched ahead.
  for (std::size_t k = 0; k < agents_.size(); ++k) {
    if (k + kAvancPrefetch < agents_.size())
      anuncia_desperta(*agents_[k + kAvancPrefetch]);
    desperta_agent(*agents_[k]);
  }
  for (const tira_agents& t : tires_)
    for (std::size_t k = 0; k < t.size(); ++k) {
      if (k + kAvancPrefetch < t.size())
        anuncia_desperta(t[k + kAvancPrefetch]);
      desperta_agent(t[k]);
    }
  if (mida != 0) encua_tros();
  // Invariant 4: the runs' sizes were stored before this look.
  for (unsigned c = 0;
       c < cues && num_adormits_.load(std::memory_order_seq_cst) != 0; ++c)
    desperta_un();
  // Invariant 6: the last thing this does with the agents, under the lock
  // espera() takes before it destroys their bodies.
  if (latents != 0 &&
      vius_.fetch_sub(latents, std::memory_order_acq_rel) == latents)
    vius_.notify_all();
}

void piscina::executa(const std::function<void()>& feina) {
  feina_agent f;
  f.exec.cos = f.cos_feina(feina).allibera();
  vius_.fetch_add(1, std::memory_order_relaxed);
  encua(f);
  f.espera();
  destrueix_cos(f);  // its worker is done with it: acabat() has run
  if (f.error) std::rethrow_exception(f.error);
}

void piscina::espera() {
  for (std::uint32_t v; (v = vius_.load(std::memory_order_acquire)) != 0;)
    vius_.wait(v, std::memory_order_acquire);
  // Invariant 6. A worker's tocant = 1 came before its last parked mark,
  // which the thread that ran that agent to its end read, before vius_
  // reached 0: so it is seen here, or the 0 the worker stored once done
  // with the agent.
  for (unsigned k = 0; k < n_; ++k) {
    std::atomic<std::uint32_t>& t = treballadors_[k].tocant;
    while (t.load(std::memory_order_acquire) == 1)
      t.wait(1, std::memory_order_acquire);
  }
  // Every agent started so far has ended and its owner may free it once
  // this returns: none is left for desperta_tots() or a later espera().
  base::bloqueig l(mutex_agents_);
  destrueix_cossos(agents_);
  agents_.clear();
  for (const tira_agents& t : tires_) destrueix_cossos(t);
  tires_.clear();
}

void piscina::destrueix_cossos(const tira_agents& agents) {
  // In the array's order: a frame's address is in its agent, which is read
  // in order, and the frame, wherever it is, is fetched kAvancPrefetch
  // agents ahead. The frames of an array started latent come from wherever
  // its agents' promise makes them (an arena of the run's, for the agents of
  // trameliquorvand/node.h), not from the allocator whose chunks the order
  // of addresses lets merge.
  for (std::size_t k = 0; k < agents.size(); ++k) {
    if (k + kAvancPrefetch < agents.size())
      if (const auto c = agents[k + kAvancPrefetch].exec.cos)
        base::prefetch_escriptura(c.address());
    destrueix_cos(agents[k]);
  }
}

void piscina::destrueix_cossos(std::span<agent* const> agents) {
  // In the order of their addresses: each frame freed then lies beside the
  // one freed before it, whose chunk the allocator merges it with while
  // that is still in this processor's cache. In the agents' order a large
  // network's frames (made by the workers in the order of the agents' first
  // messages) are freed in no order of memory, a few misses each, on this
  // one thread, after every worker has finished.
  std::vector<void*> marcs;
  try {
    marcs.reserve(agents.size());
  } catch (const std::bad_alloc&) {
    for (agent* a : agents) destrueix_cos(*a);  // in the agents' order
    return;
  }
  for (agent* a : agents) {
    if (a->exec.cos) marcs.push_back(a->exec.cos.address());
    a->exec.cos = {};
  }
  std::sort(marcs.begin(), marcs.end(), std::less<void*>());
  for (void* m : marcs) std::coroutine_handle<>::from_address(m).destroy();
}

void piscina::destrueix_cos(agent& a) {
  if (a.exec.cos) a.exec.cos.destroy();
  a.exec.cos = {};
}

agent* piscina::roba(cua_torns& victima, unsigned i, std::size_t maxim) {
  std::array<agent*, cua_torns::kMaxRobats> presos;
  // Invariant 8: nothing when another thread holds the victim's lock.
  const std::size_t k = victima.roba(presos, maxim);
  if (k == 0) return nullptr;
  // The rest goes to the back of this worker's own queue, in order.
  if (k > 1) treballadors_[i].torns.posa_tots({presos.data() + 1, k - 1});
  return presos[0];
}

void piscina::encua(agent& a) {
  if (actual.piscina == this && n_ == 1) {
    // Invariant 9. One worker has no thief to keep off its queue's lock: the
    // lot would only cost (4 % of a one-core run), and the order is the
    // same.
    treballadors_[0].torns.posa(a);
  } else if (actual.piscina == this) {
    treballador& t = treballadors_[actual.index];
    // Invariant 7: the lot goes to the queue when full or at the turn's end.
    t.propi.despertats[t.propi.num_despertats++] = &a;
    if (t.propi.num_despertats == kLotDespertats) buida_despertats(actual.index);
  } else {
    treballadors_[n_].torns.posa(a);
    avisa();  // Invariant 5: work from outside the pool.
  }
}

void piscina::buida_despertats(unsigned i) {
  treballador& t = treballadors_[i];
  if (t.propi.num_despertats == 0) return;
  const std::size_t mida =
      t.torns.posa_tots({t.propi.despertats.data(), t.propi.num_despertats});
  t.propi.num_despertats = 0;
  // Invariant 5: the worker takes the first of them next unless more is
  // queued.
  if (mida >= 2) avisa();
}

// Invariant 7.
void piscina::completa_pendents(unsigned i) {
  treballadors_[i].propi.torns_sense_completar = 0;
  pendents* p = pendents_.load(std::memory_order_acquire);
  if (p == nullptr) return;
  p->completa(i);
  buida_despertats(i);
}

void piscina::avisa() {
  // Invariant 4. After the queue's size was stored, all sequentially
  // consistent, as in dorm() the other way round: either a worker going to
  // sleep sees the work just queued, or this sees it listed asleep (or
  // still looking).
  if (cercant_.load(std::memory_order_seq_cst) == 0 &&
      num_adormits_.load(std::memory_order_seq_cst) != 0)
    desperta_un();
}

void piscina::desperta_un() {
  unsigned j;
  {
    base::bloqueig l(mutex_adormits_);
    if (adormits_.empty()) return;
    j = adormits_.back();
    adormits_.pop_back();
    num_adormits_.fetch_sub(1, std::memory_order_seq_cst);
    // Invariant 3: it wakes searching, counted before it runs.
    cercant_.fetch_add(1, std::memory_order_seq_cst);
    // Invariant 4: the thread that took it off the list wakes it.
    treballadors_[j].dorm.store(0, std::memory_order_release);
  }
  treballadors_[j].dorm.notify_one();
}

bool piscina::hi_ha_feina() const {
  for (unsigned k = 0; k <= n_; ++k)
    if (treballadors_[k].torns.mida(std::memory_order_seq_cst) != 0)
      return true;
  return false;
}

agent* piscina::cerca(unsigned i) {
  for (int ronda = 0; ronda < kRondesDeCerca; ++ronda) {
    // A run of the driver's queue, not one agent: when the driver starts
    // thousands of agents every worker would otherwise come back to its
    // lock for each one. Not half of it: the run taken is walked under the
    // lock, and the driver may have queued thousands.
    if (agent* a = roba(treballadors_[n_].torns, i, kMaxPresosDelConductor))
      return a;
    for (unsigned k = 1; k < n_; ++k)
      if (agent* a = roba(treballadors_[(i + k) % n_].torns, i)) return a;
  }
  return nullptr;
}

void piscina::torn(agent& a) {
  // Invariant 2. A stale wake: the agent parks again without running
  // (executor.h), and is queued again only when aparca() took the mark
  // back (Invariant 1); the queue's owner takes a lone one next (Invariant
  // 5). Otherwise it is not touched again (Invariant 6).
  if (a.exec.comencat && !a.te_feina()) {
    if (aparca(a) && treballadors_[actual.index].torns.posa(a) >= 2) avisa();
    return;
  }
  if (!a.exec.cos) {
    // Invariants 10 and 11: a latent agent's first turn, or its first after
    // a rest; its body is made here.
    try {
      a.exec.cos = a.fes_cos().allibera();
    } catch (...) {
      return acaba_agent(a);  // it reported its failure itself
    }
  }
  a.exec.comencat = true;
  a.exec.cos.resume();
  if (++treballadors_[actual.index].propi.torns_sense_completar ==
      kTornsPerCompletar)
    completa_pendents(actual.index);
  // Invariant 7: what the turn made runnable goes before the agent itself,
  // in the order made so.
  buida_despertats(actual.index);
  const bool tornat = a.exec.cos.done();
  if (!tornat || a.en_repos()) {
    // Invariant 11: a body at rest gives its frame back here, before its
    // agent can be taken by anyone else.
    if (tornat) destrueix_cos(a);
    // Invariants 1, 5 and 6, as for a stale wake above.
    if (aparca(a) && treballadors_[actual.index].torns.posa(a) >= 2) avisa();
    return;
  }
  // The frame is left for espera() to destroy on the driver: thousands of
  // workers' frees at the end of a run into the driver's allocator queue
  // for its lock.
  acaba_agent(a);
}

void piscina::acaba_agent(agent& a) {
  a.acabat();
  // Invariant 6: after this the agent may be gone, once this worker's
  // tocant is 0.
  if (vius_.fetch_sub(1, std::memory_order_acq_rel) == 1) vius_.notify_all();
}

void piscina::treballa(unsigned i) {
  actual = {this, i};
  cua_torns& propia = treballadors_[i].torns;
  std::atomic<std::uint32_t>& tocant = treballadors_[i].tocant;
  bool cercant = false;  // counted in cercant_
  for (;;) {
    agent* a = propia.treu();
    if (a == nullptr) {
      // Invariant 7: what its turns left may wake agents, on this queue.
      completa_pendents(i);
      a = propia.treu();
    }
    // Invariant 6: its own queue and what its turns left are empty.
    if (a == nullptr && tocant.load(std::memory_order_relaxed) == 1) {
      tocant.store(0, std::memory_order_release);
      tocant.notify_all();  // a driver in espera()
    }
    if (a == nullptr) {
      if (!cercant) {  // Invariant 3.
        cercant_.fetch_add(1, std::memory_order_seq_cst);
        cercant = true;
      }
      a = cerca(i);
    }
    if (a != nullptr) {
      if (cercant) {
        cercant = false;
        // Invariant 3: the last worker to stop looking wakes another if
        // work is left.
        if (cercant_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
            hi_ha_feina() &&
            num_adormits_.load(std::memory_order_seq_cst) != 0)
          desperta_un();
      }
      // Invariant 6: before torn() touches the agent, so before any parked
      // mark of it.
      if (tocant.load(std::memory_order_relaxed) == 0)
        tocant.store(1, std::memory_order_relaxed);
      torn(*a);
      continue;
    }
    if (aturant_.load(std::memory_order_acquire)) {
      cercant_.fetch_sub(1, std::memory_order_seq_cst);
      return;
    }
    dorm(i);  // returns looking (counted in cercant_)
  }
}

// Invariants 3 and 4.
void piscina::dorm(unsigned i) {
  treballador& t = treballadors_[i];
  {
    base::bloqueig l(mutex_adormits_);
    adormits_.push_back(i);  // never reallocates: reserved for every worker
    num_adormits_.fetch_add(1, std::memory_order_seq_cst);
    t.dorm.store(1, std::memory_order_relaxed);
  }
  cercant_.fetch_sub(1, std::memory_order_seq_cst);
  // Listed asleep and no longer looking, then a last look at every queue,
  // all sequentially consistent (see avisa()).
  if (hi_ha_feina() || aturant_.load(std::memory_order_seq_cst)) {
    base::bloqueig l(mutex_adormits_);
    auto on = std::find(adormits_.begin(), adormits_.end(), i);
    if (on != adormits_.end()) {
      adormits_.erase(on);
      num_adormits_.fetch_sub(1, std::memory_order_seq_cst);
      cercant_.fetch_add(1, std::memory_order_seq_cst);
      t.dorm.store(0, std::memory_order_relaxed);
    }
    // Otherwise a waker took it off the list and counted it as looking.
    return;
  }
  while (t.dorm.load(std::memory_order_acquire) == 1)
    t.dorm.wait(1, std::memory_order_acquire);
}

void piscina::atura() {
  aturant_.store(true, std::memory_order_seq_cst);
  std::vector<unsigned> desperts;
  {  // Invariants 3 and 4, for every sleeper at once.
    base::bloqueig l(mutex_adormits_);
    desperts = adormits_;
    adormits_.clear();  // keeps its capacity
    num_adormits_.store(0, std::memory_order_seq_cst);
    cercant_.fetch_add(static_cast<std::uint32_t>(desperts.size()),
                       std::memory_order_seq_cst);
    for (unsigned j : desperts)
      treballadors_[j].dorm.store(0, std::memory_order_release);
  }
  for (unsigned j : desperts) treballadors_[j].dorm.notify_one();
}

}  // namespace execucio

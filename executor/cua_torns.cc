#include "executor/cua_torns.h"

#include <algorithm>

#include "base/prefetch.h"

namespace execucio {

bool cua_torns::cap_a_lanell(std::size_t n) const {
  return primer_ == nullptr && kMidaAnell - n_anell_ >= n;
}

void cua_torns::encadena(agent* a) {
  a->exec.seguent = nullptr;
  (ultim_ == nullptr ? primer_ : ultim_->exec.seguent) = a;
  ultim_ = a;
}

std::size_t cua_torns::publica(std::size_t mida) {
  // Sequentially consistent, as the pool's avisa() and dorm() need.
  mida_.store(mida, std::memory_order_seq_cst);
  return mida;
}

std::size_t cua_torns::posa(agent& a) {
  base::bloqueig l(mutex_);
  if (cap_a_lanell(1))
    ranura(n_anell_++) = &a;
  else
    encadena(&a);
  return publica(mida_.load(std::memory_order_relaxed) + 1);
}

std::size_t cua_torns::posa_cadena(agent* primer, agent* ultim,
                                   std::size_t n) {
  base::bloqueig l(mutex_);
  if (cap_a_lanell(n)) {
    for (agent* a = primer; a != nullptr; a = a->exec.seguent)
      ranura(n_anell_++) = a;
  } else {
    (ultim_ == nullptr ? primer_ : ultim_->exec.seguent) = primer;
    ultim_ = ultim;
  }
  return publica(mida_.load(std::memory_order_relaxed) + n);
}

std::size_t cua_torns::posa_tots(std::span<agent* const> v) {
  base::bloqueig l(mutex_);
  if (cap_a_lanell(v.size())) {
    for (agent* a : v) ranura(n_anell_++) = a;
  } else {
    for (agent* a : v) encadena(a);
  }
  return publica(mida_.load(std::memory_order_relaxed) + v.size());
}

agent* cua_torns::treu() {
  if (mida_.load(std::memory_order_relaxed) == 0) return nullptr;
  agent* a;
  avancats av;
  {
    base::bloqueig l(mutex_);
    if (n_anell_ != 0) {
      a = ranura(0);
      primer_anell_ = (primer_anell_ + 1) % kMidaAnell;
      --n_anell_;
    } else {
      a = primer_;
      if (a == nullptr) return nullptr;
      primer_ = a->exec.seguent;
      if (primer_ == nullptr) ultim_ = nullptr;
    }
    mida_.store(mida_.load(std::memory_order_relaxed) - 1,
                std::memory_order_relaxed);
    anticipa();
    av = avanca();
  }
  // Outside the lock: the hint may wait for a line, and may be given to an
  // agent a thief has taken since (agent::anticipa allows it).
  if (av.etapa1 != nullptr) av.etapa1->anticipa(1);
  if (av.etapa0 != nullptr) av.etapa0->anticipa(0);
  return a;
}

cua_torns::avancats cua_torns::avanca() {
  // Only in the ring: the chain names an agent only from the one before.
  if (n_anell_ > kAvantLinia) __builtin_prefetch(ranura(kAvantLinia));
  avancats av;
  if (n_anell_ > kAvantEtapa1) av.etapa1 = ranura(kAvantEtapa1);
  if (n_anell_ > kAvantEtapa0) av.etapa0 = ranura(kAvantEtapa0);
  return av;
}

void cua_torns::anticipa() {
  agent* seguent = n_anell_ != 0 ? ranura(0) : primer_;
  if (seguent == nullptr) return;
  agent* despres = n_anell_ >= 2   ? ranura(1)
                   : n_anell_ == 1 ? primer_
                                   : seguent->exec.seguent;
  if (despres != nullptr) __builtin_prefetch(despres);
  // Null until the agent's first turn has made its body (Invariant 10).
  if (void* marc = seguent->exec.cos.address()) {
    const auto* linia = static_cast<const char*>(marc);
    for (std::size_t k = 0; k < kLiniesCos; ++k)
      base::prefetch_escriptura(linia + 64 * k);
  }
}

std::size_t cua_torns::roba(std::span<agent*> presos, std::size_t maxim) {
  if (mida_.load(std::memory_order_relaxed) == 0) return 0;
  // A thief never waits for the lock: a queue whose lock is held is being
  // pushed to or taken from by its owner (or robbed by another thief), and
  // a thief asleep on the lock made its owner's unlock a system call.
  if (!mutex_.try_lock()) return 0;
  const std::size_t k = roba_amb_lock(presos, maxim);
  mutex_.unlock();
  return k;
}

std::size_t cua_torns::roba_amb_lock(std::span<agent*> presos,
                                     std::size_t maxim) {
  const std::size_t mida = mida_.load(std::memory_order_relaxed);
  if (mida == 0) return 0;
  std::size_t k = std::min({(mida + 1) / 2, maxim, kMaxRobats});
  if (n_anell_ != 0) {
    // The ring's agents are the oldest: a steal takes only from it.
    k = std::min(k, n_anell_);
    for (std::size_t j = 0; j < k; ++j) presos[j] = ranura(j);
    primer_anell_ = (primer_anell_ + k) % kMidaAnell;
    n_anell_ -= k;
  } else {
    for (std::size_t j = 0; j < k; ++j) {
      presos[j] = primer_;
      primer_ = primer_->exec.seguent;
    }
    if (primer_ == nullptr) ultim_ = nullptr;
  }
  mida_.store(mida - k, std::memory_order_relaxed);
  return k;
}

}  // namespace execucio

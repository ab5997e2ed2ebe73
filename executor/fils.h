// The executor that gives every agent a thread of its own (executor.h): each
// thread runs its agent's body and, while the body waits for work, sleeps on
// the agent's parked mark. It offers no capability of lots: no worker is
// shared, so nothing is left with one.
//
// Thread safety: inicia(), inicia_lot(), executa(), espera() and the
// destructor on the driver; desperta() and desperta_tots() from any thread.
// `mutex_` guards the list of agents, for desperta_tots().
#ifndef EXECUTOR_FILS_H_
#define EXECUTOR_FILS_H_

#include <functional>
#include <vector>

#include "base/sincronitzacio.h"
#include "executor/executor.h"
#include "executor/fil.h"

namespace execucio {

class executor_fils final : public executor {
 public:
  // Starts each agent's thread through `inicia_fil`.
  explicit executor_fils(inicia_fil_fn inicia_fil = inicia_fil_pila_petita);
  // Waits for every body (espera).
  ~executor_fils() override;

  executor_fils(const executor_fils&) = delete;
  executor_fils& operator=(const executor_fils&) = delete;

  void inicia(agent& a, cos c) override;
  void desperta(agent& a) override;
  void desperta_tots() override;
  void executa(const std::function<void()>& feina) override;
  void espera() override;

 private:
  // Before parking, an idle agent gives the processor away a few times: with
  // more agents than cores a message often arrives meanwhile, which saves it
  // a sleep and its sender the system call of the wake.
  static constexpr int kCessionsAbansDAparcar = 4;

  // The body of agent `a`'s thread.
  static void corre(agent& a, std::coroutine_handle<> h);

  const inicia_fil_fn inicia_fil_;
  std::vector<fil> fils_;  // the driver's
  base::mutex mutex_;
  std::vector<agent*> agents_ GUARDED_BY(mutex_);
};

}  // namespace execucio

#endif  // EXECUTOR_FILS_H_

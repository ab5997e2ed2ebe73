/*
 * Gives each agent a thread that resumes its coroutine until done, parking on the agent's mark
 * between turns; a wake releases the mark and notifies, and espera() joins the threads.
 */
#include "executor/fils.h"

#include <memory>
#include <thread>
#include <utility>

namespace execucio {

executor_fils::executor_fils(inicia_fil_fn inicia_fil)
    : inicia_fil_(std::move(inicia_fil)) {}

executor_fils::~executor_fils() { espera(); }

void executor_fils::inicia(agent& a, cos c) {
  {
    base::bloqueig l(mutex_);
    agents_.push_back(&a);
  }
  // Room is made before the thread exists: a push_back that threw later would reach the catch and
  // destroy a frame already running.
  fils_.reserve(fils_.size() + 1);
  // Allocated before allibera(), so a failure here leaves the frame with `c`.
  auto h = std::make_shared<std::coroutine_handle<>>();
  *h = c.allibera();
  try {
    fils_.push_back(inicia_fil_([&a, h] { corre(a, *h); }));
  } catch (...) {
    h->destroy();
    throw;
  }
}

void executor_fils::desperta(agent& a) {
  if (allibera(a)) a.exec.aparcat.notify_one();
}

void executor_fils::desperta_tots() {
  base::bloqueig l(mutex_);
  for (agent* a : agents_) desperta(*a);
}

void executor_fils::executa(const std::function<void()>& feina) { feina(); }

void executor_fils::espera() {
  for (fil& f : fils_)
    if (f.joinable()) f.join();
}

void executor_fils::corre(agent& a, std::coroutine_handle<> h) {
  planifica_per_lots();
  // The first resume is unconditional; each later one follows te_feina() or aparca() returning
  // true.
  for (h.resume(); !h.done(); h.resume()) {
    for (int i = 0; i < kCessionsAbansDAparcar && !a.te_feina(); ++i)
      std::this_thread::yield();
    // Parked until a sender or the end takes the mark back (it stays 1
    // while the agent is parked); a stale wake parks it again.
    while (!a.te_feina() && !aparca(a))
      a.exec.aparcat.wait(1, std::memory_order_acquire);
  }
  a.acabat();
  h.destroy();
}

}  // namespace execucio

#include "trameliquorvand/agents.h"

#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/frases.h"
#include "base/sincronitzacio.h"
#include "executor/piscina.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand {
namespace {

// One thread per agent: each thread runs its agent's body and, while the
// body waits for work, sleeps on the agent's parked mark (executor.h).
//
// Thread safety: inicia(), executa() and espera() on the driver; desperta()
// and desperta_tots() from any thread. `mutex_` guards the list of agents.
class executor_fils final : public execucio::executor {
 public:
  explicit executor_fils(execucio::inicia_fil_fn inicia_fil)
      : inicia_fil_(std::move(inicia_fil)) {}
  ~executor_fils() override { espera(); }

  void inicia(execucio::agent& a, execucio::cos c) override {
    {
      base::bloqueig l(mutex_);
      agents_.push_back(&a);
    }
    fils_.reserve(fils_.size() + 1);
    auto h = std::make_shared<std::coroutine_handle<>>();
    *h = c.allibera();
    try {
      fils_.push_back(inicia_fil_([&a, h] { corre(a, *h); }));
    } catch (...) {
      h->destroy();
      throw;
    }
  }

  void desperta(execucio::agent& a) override {
    if (execucio::allibera(a)) a.exec.aparcat.notify_one();
  }

  void desperta_tots() override {
    base::bloqueig l(mutex_);
    for (execucio::agent* a : agents_) desperta(*a);
  }

  void executa(const std::function<void()>& feina) override { feina(); }

  void espera() override {
    for (execucio::fil& f : fils_)
      if (f.joinable()) f.join();
  }

 private:
  // Before parking, an idle agent gives the processor away a few times: with
  // more agents than cores a message often arrives meanwhile, which saves it
  // a sleep and its sender the system call of the wake.
  static constexpr int kCessionsAbansDAparcar = 4;

  static void corre(execucio::agent& a, std::coroutine_handle<> h) {
    execucio::planifica_per_lots();
    for (h.resume(); !h.done(); h.resume()) {
      for (int i = 0; i < kCessionsAbansDAparcar && !a.te_feina(); ++i)
        std::this_thread::yield();
      // Parked until a sender or the end takes the mark back (it stays 1
      // while the agent is parked); a stale wake parks it again.
      while (!a.te_feina() && !execucio::aparca(a))
        a.exec.aparcat.wait(1, std::memory_order_acquire);
    }
    h.destroy();
  }

  const execucio::inicia_fil_fn inicia_fil_;
  std::vector<execucio::fil> fils_;
  base::mutex mutex_;
  std::vector<execucio::agent*> agents_ GUARDED_BY(mutex_);
};

}  // namespace

std::unique_ptr<execucio::executor> nou_executor_fils(execucio::inicia_fil_fn inicia_fil) {
  return std::make_unique<executor_fils>(std::move(inicia_fil));
}

grup_agents::grup_agents(estat_simulacio& sim, const tt& matriu,
                         opcions_executor o)
    : sim_(sim), matriu_(matriu), opcions_(std::move(o)) {}

grup_agents::~grup_agents() {
  if (!sim_.acabada()) sim_.acaba();
  espera();
  sim_.vincula(nullptr);
  executor_.reset();
}

void grup_agents::inicia() {
  if (opcions_.tipus == tipus_executor::piscina) {
    try {
      executor_ = std::make_unique<execucio::piscina>(
          opcions_.treballadors, opcions_.inicia_treballador);
    } catch (const std::system_error& e) {
      throw base::error_programa(
          base::frases::fils_piscina_no_iniciats(e.what()));
    }
  } else {
    executor_ = nou_executor_fils(opcions_.inicia_fil);
  }
  sim_.vincula(executor_.get());
  // With one worker nothing is left with it: the order of the hand-offs,
  // and so the run, stays a function of the seed.
  if (executor_->num_treballadors() > 1) {
    sortides_ = std::make_unique<sortides>(*executor_, sim_.sortida);
    executor_->vincula_pendents(*sortides_);
  }
  // Every agent and its body first, then all started in one step: the
  // pool's workers then find them all queued, instead of waking for each
  // one as the driver creates it.
  std::vector<execucio::inici> lot;
  // The agents past the step under way, created and then started: a
  // failure names the next one, in the same words for either step.
  std::size_t fets = 0;
  try {
    lot.reserve(static_cast<std::size_t>(sim_.num_nodes));
    for (std::int32_t k = 1; k <= sim_.num_nodes; ++k, ++fets) {
      auto agent = std::make_unique<node>(k, matriu_, sim_.protocol,
                                          sim_.num_nodes, sim_, *executor_,
                                          sortides_.get());
      node* a = agent.get();
      sim_.posa_agent(k, std::move(agent));
      lot.push_back({a, a->cos()});
    }
    fets = 0;
    executor_->inicia_lot(lot, fets);
  } catch (const std::system_error& e) {
    const auto k = static_cast<std::int32_t>(fets) + 1;
    // No memory for its stack is the agents' memory failure.
    if (e.code() == std::errc::not_enough_memory)
      throw base::error_programa(
          base::frases::sense_memoria_agent(k, sim_.num_nodes));
    throw base::error_programa(
        base::frases::fil_agent_no_iniciat(k, sim_.num_nodes, e.what()));
  } catch (const std::bad_alloc&) {
    throw base::error_programa(base::frases::sense_memoria_agent(
        static_cast<std::int32_t>(fets) + 1, sim_.num_nodes));
  }
}

void grup_agents::executa(const std::function<void()>& feina) {
  executor_->executa(feina);
}

void grup_agents::espera() {
  if (executor_ != nullptr) executor_->espera();
}

}  // namespace trameliquorvand

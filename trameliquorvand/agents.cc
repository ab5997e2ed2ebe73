#include "trameliquorvand/agents.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "llegir_fitxer/error.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand {
namespace {

void* cos_de_fil(void* arg) {
  const std::unique_ptr<std::function<void()>> cos(
      static_cast<std::function<void()>*>(arg));
  try {
    (*cos)();
  } catch (...) {
    std::terminate();
  }
  return nullptr;
}

}  // namespace

fil_agent::fil_agent(fil_agent&& o) noexcept
    : estandard_(std::move(o.estandard_)),
      posix_(o.posix_),
      te_posix_(std::exchange(o.te_posix_, false)) {}

fil_agent& fil_agent::operator=(fil_agent&& o) noexcept {
  if (this != &o) {
    if (joinable()) std::terminate();
    estandard_ = std::move(o.estandard_);
    posix_ = o.posix_;
    te_posix_ = std::exchange(o.te_posix_, false);
  }
  return *this;
}

fil_agent::~fil_agent() {
  if (te_posix_) std::terminate();
}

bool fil_agent::joinable() const noexcept {
  return te_posix_ || estandard_.joinable();
}

void fil_agent::join() {
  if (!te_posix_) return estandard_.join();
  if (const int e = pthread_join(posix_, nullptr); e != 0)
    throw std::system_error(e, std::generic_category(), "pthread_join");
  te_posix_ = false;
}

fil_agent inicia_fil_pila_petita(std::function<void()> cos) {
  pthread_attr_t atributs;
  if (const int e = pthread_attr_init(&atributs); e != 0)
    throw std::system_error(e, std::generic_category(), "pthread_attr_init");
  const std::size_t pila =
      std::max<std::size_t>(kPilaAgent, static_cast<std::size_t>(PTHREAD_STACK_MIN));
  int e = pthread_attr_setstacksize(&atributs, pila);
  auto arg = std::make_unique<std::function<void()>>(std::move(cos));
  fil_agent f;
  if (e == 0) e = pthread_create(&f.posix_, &atributs, cos_de_fil, arg.get());
  pthread_attr_destroy(&atributs);
  if (e != 0)
    throw std::system_error(e, std::generic_category(), "pthread_create");
  arg.release();  // the thread owns it now
  f.te_posix_ = true;
  return f;
}

grup_agents::~grup_agents() {
  if (!sim_.acabada()) sim_.acaba();
  espera();
}

void grup_agents::inicia() {
  fils_.reserve(static_cast<std::size_t>(sim_.num_nodes));
  for (std::int32_t k = 1; k <= sim_.num_nodes; ++k) {
    try {
      auto agent = std::make_unique<node>(k, matriu_, sim_.protocol,
                                          sim_.num_nodes, sim_);
      node* a = agent.get();
      sim_.posa_agent(k, std::move(agent));
      fils_.push_back(inicia_fil_([a] { a->executa(); }));
    } catch (const std::system_error& e) {
      throw llegir_fitxer::error_programa(
          "no s'ha pogut iniciar el fil de l'agent " + std::to_string(k) +
          " (s'han iniciat " + std::to_string(k - 1) + " agents de " +
          std::to_string(sim_.num_nodes) + "): " + e.what());
    } catch (const std::bad_alloc&) {
      throw llegir_fitxer::error_programa(
          "no hi ha prou memoria per a l'agent " + std::to_string(k) +
          " (s'han iniciat " + std::to_string(k - 1) + " agents de " +
          std::to_string(sim_.num_nodes) + ")");
    }
  }
}

void grup_agents::espera() {
  for (std::thread& f : fils_)
    if (f.joinable()) f.join();
}

}  // namespace trameliquorvand

/*
 * Starts threads on small stacks and lets one handle join either kind of thread. te_posix_ tells
 * which kind a handle holds: it is set once pthread_create succeeds and cleared by join or a move.
 * The body travels as a heap-allocated function, freed by the starter on failure and by the new
 * thread otherwise.
 */
#include "trameliquorvand/fil.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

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
  // A joinable std::thread needs no test here, since estandard_'s own destructor terminates.
  if (te_posix_) std::terminate();
}

bool fil_agent::joinable() const noexcept {
  return te_posix_ || estandard_.joinable();
}

void fil_agent::join() {
  // An empty handle also goes this way, and std::thread::join throws std::system_error for it.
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
  // An earlier error skips creation but still reaches the destroy below, so the attributes are
  // released before the throw.
  if (e == 0) e = pthread_create(&f.posix_, &atributs, cos_de_fil, arg.get());
  pthread_attr_destroy(&atributs);
  if (e != 0)
    throw std::system_error(e, std::generic_category(), "pthread_create");
  arg.release();  // the thread owns it now
  f.te_posix_ = true;
  return f;
}

void planifica_per_lots() {
#if defined(SCHED_BATCH)
  sched_param p{};
  // SCHED_BATCH accepts only priority 0.
  p.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &p);
#endif
}

}  // namespace trameliquorvand

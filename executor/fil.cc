#include "executor/fil.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/pagines_grans.h"
#include "base/sincronitzacio.h"

namespace execucio {
namespace {

static_assert(std::is_same_v<pthread_t, unsigned long>,
              "fil keeps a pthread_t as an unsigned long");

void* cos_de_fil(void* arg) {
  try {
    (*static_cast<std::function<void()>*>(arg))();
  } catch (...) {
    std::terminate();
  }
  return nullptr;
}

// The stack slots of every thread inicia_fil_pila_petita starts. Regions are
// never unmapped: a slot given back is reused by the next thread.
//
// Thread safety: any thread; one mutex guards the free slots.
class reserva_piles {
 public:
  static constexpr std::size_t kSlotsPerRegio = 64;

  static reserva_piles& global() {
    static reserva_piles* r = new reserva_piles();  // never destroyed
    return *r;
  }

  // The usable size of a slot (the stack), a multiple of the page size.
  std::size_t mida() const { return mida_; }

  // The low end of a free stack. Throws std::system_error when no memory
  // can be mapped.
  void* obte() {
    base::bloqueig l(mutex_);
    if (lliures_.empty()) reserva_regio();
    void* p = lliures_.back();
    lliures_.pop_back();
    return p;
  }

  void allibera(void* pila) {
    base::bloqueig l(mutex_);
    lliures_.push_back(pila);
  }

 private:
  reserva_piles()
      : pagina_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        mida_(arrodoneix(std::max<std::size_t>(
            kMidaPila, static_cast<std::size_t>(PTHREAD_STACK_MIN)))) {}

  std::size_t arrodoneix(std::size_t n) const {
    return base::arrodoneix(n, pagina_);
  }

  void reserva_regio() REQUIRES(mutex_) {
    const std::size_t slot = pagina_ + mida_;
    lliures_.reserve(lliures_.size() + kSlotsPerRegio);
    void* r = mmap(nullptr, slot * kSlotsPerRegio, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1,
                   0);
    if (r == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
    auto* base = static_cast<char*>(r);
    // The stacks grow down: each slot's guard page is its lowest.
    for (std::size_t i = 0; i < kSlotsPerRegio; ++i) {
      char* s = base + i * slot;
      if (mprotect(s, pagina_, PROT_NONE) != 0) {
        // No guard, no slot: the ones made so far stay usable.
        if (i == 0) throw std::system_error(errno, std::generic_category(), "mprotect");
        break;
      }
      lliures_.push_back(s + pagina_);
    }
  }

  const std::size_t pagina_;
  const std::size_t mida_;
  base::mutex mutex_;
  std::vector<void*> lliures_ GUARDED_BY(mutex_);
};

}  // namespace

fil::fil(fil&& o) noexcept
    : estandard_(std::move(o.estandard_)),
      posix_(o.posix_),
      te_posix_(std::exchange(o.te_posix_, false)),
      pila_(std::exchange(o.pila_, nullptr)),
      cos_(std::move(o.cos_)) {}

fil& fil::operator=(fil&& o) noexcept {
  if (this != &o) {
    if (joinable()) std::terminate();
    estandard_ = std::move(o.estandard_);
    posix_ = o.posix_;
    te_posix_ = std::exchange(o.te_posix_, false);
    pila_ = std::exchange(o.pila_, nullptr);
    cos_ = std::move(o.cos_);
  }
  return *this;
}

fil::~fil() {
  if (te_posix_) std::terminate();
}

bool fil::joinable() const noexcept {
  return te_posix_ || estandard_.joinable();
}

void fil::join() {
  if (!te_posix_) return estandard_.join();
  if (const int e = pthread_join(static_cast<pthread_t>(posix_), nullptr); e != 0)
    throw std::system_error(e, std::generic_category(), "pthread_join");
  te_posix_ = false;
  cos_.reset();
  if (pila_ != nullptr) reserva_piles::global().allibera(std::exchange(pila_, nullptr));
}

fil inicia_fil_pila_petita(std::function<void()> cos) {
  auto arg = std::make_unique<std::function<void()>>(std::move(cos));
  reserva_piles& piles = reserva_piles::global();
  void* pila = piles.obte();
  pthread_attr_t atributs;
  int e = pthread_attr_init(&atributs);
  if (e == 0) {
    e = pthread_attr_setstack(&atributs, pila, piles.mida());
    fil f;
    pthread_t id{};
    if (e == 0) e = pthread_create(&id, &atributs, cos_de_fil, arg.get());
    f.posix_ = id;
    pthread_attr_destroy(&atributs);
    if (e == 0) {
      f.te_posix_ = true;
      f.pila_ = pila;
      f.cos_ = std::move(arg);  // join() frees it, once the thread has ended
      return f;
    }
  }
  piles.allibera(pila);
  throw std::system_error(e, std::generic_category(), "pthread_create");
}

void planifica_per_lots() {
#if defined(SCHED_BATCH)
  sched_param p{};
  p.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &p);
#endif
}

}  // namespace execucio

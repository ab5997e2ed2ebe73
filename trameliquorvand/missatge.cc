#include "trameliquorvand/missatge.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "base/sincronitzacio.h"

namespace trameliquorvand {

std::int32_t taula_rec::operator()(std::int32_t k) const {
  return std::find(marques_.begin(), marques_.end(), k) != marques_.end() ? 1
                                                                          : 0;
}

void taula_rec::marca(std::int32_t k) {
  if ((*this)(k) == 0) marques_.push_back(k);
}

void copiar_missatge(const missatge& e1, missatge& e2) { e2 = e1; }

void marca(missatge& e, std::int32_t k, std::int32_t num_nodes) {
  if (marcat(e, k) == 1) return;
  if (e.primera_marca == 0) {
    e.primera_marca = k;
    return;
  }
  if (e.rec == nullptr) e.rec = obte_rec(num_nodes);
  e.rec->marca(k);
}

void esborra_marques(missatge& e) {
  e.primera_marca = 0;
  torna_rec(e.rec);
  e.rec = nullptr;
}

// The pool behind obte_rec and torna_rec: one shared store under its lock,
// and one cache per thread that takes and gives back kLot records at a time.
class reserva_rec {
 public:
  static constexpr int kLot = 64;

  // A chain of free records linked through seguent_.
  struct cadena {
    taula_rec* cap = nullptr;
    int mida = 0;

    void posa(taula_rec* r) {
      r->seguent_ = cap;
      cap = r;
      ++mida;
    }
    taula_rec* treu() {
      taula_rec* r = cap;
      cap = r->seguent_;
      r->seguent_ = nullptr;
      --mida;
      return r;
    }
  };

  // The shared store: owns every block of records ever made.
  class magatzem {
   public:
    // Up to kLot free records, from a new block when none is free.
    cadena dona() {
      base::bloqueig l(mutex_);
      if (lliures_.cap == nullptr) {
        auto bloc = std::make_unique<taula_rec[]>(kLot);  // may throw
        if (blocs_.size() == blocs_.capacity())
          blocs_.reserve(std::max<std::size_t>(16, 2 * blocs_.capacity()));
        for (int i = 0; i < kLot; ++i) lliures_.posa(&bloc[i]);
        blocs_.push_back(std::move(bloc));
      }
      cadena c;
      while (c.mida < kLot && lliures_.cap != nullptr) c.posa(lliures_.treu());
      return c;
    }
    void rep(cadena c) {
      base::bloqueig l(mutex_);
      while (c.cap != nullptr) lliures_.posa(c.treu());
    }

   private:
    base::mutex mutex_;
    std::vector<std::unique_ptr<taula_rec[]>> blocs_ GUARDED_BY(mutex_);
    cadena lliures_ GUARDED_BY(mutex_);
  };

  // Records live as long as the program: the store outlives every thread's
  // cache, which gives its records back when its thread ends.
  static magatzem& comu() {
    static magatzem* m = new magatzem;
    return *m;
  }

  ~reserva_rec() { comu().rep(propies_); }

  tr obte(std::int32_t num_nodes) {
    if (propies_.cap == nullptr) propies_ = comu().dona();
    taula_rec* r = propies_.treu();
    r->num_nodes_ = num_nodes;
    r->marques_.clear();  // keeps its room for marks
    return r;
  }

  void torna(tr r) {
    propies_.posa(r);
    if (propies_.mida >= 2 * kLot) {
      cadena sobrants;
      while (sobrants.mida < kLot) sobrants.posa(propies_.treu());
      comu().rep(sobrants);
    }
  }

 private:
  cadena propies_;
};

namespace {

reserva_rec& reserva_del_fil() {
  thread_local reserva_rec r;
  return r;
}

}  // namespace

tr obte_rec(std::int32_t num_nodes) {
  return reserva_del_fil().obte(num_nodes);
}

void torna_rec(tr r) {
  if (r != nullptr) reserva_del_fil().torna(r);
}

}  // namespace trameliquorvand

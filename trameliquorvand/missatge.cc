#include "trameliquorvand/missatge.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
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

static_assert(sizeof(missatge) <= 24, "a message fits three words");

// The pool behind obte_rec and torna_rec: one shared store under its lock,
// and one cache per thread that takes and gives back kLot records at a time.
// Records live in blocks of kLot found through a directory of two levels, so
// that a record's number leads to it and blocks never move.
class reserva_rec {
 public:
  static constexpr int kLot = 64;
  static constexpr int kBitsLot = 6;
  static constexpr int kBitsMig = 15;
  static constexpr std::size_t kArrels = std::size_t{1} << (30 - kBitsLot - kBitsMig);
  using bloc = std::array<taula_rec, kLot>;
  using mig = std::array<bloc*, std::size_t{1} << kBitsMig>;
  static_assert(kLot == 1 << kBitsLot);

  // The record numbered r. Blocks and directory entries are written under
  // the store's lock before any of their numbers is handed out, and a number
  // reaches a thread only after that (through the lock or a hand-off).
  static taula_rec& registre(tr r) {
    const std::uint32_t j = r - 1;
    return (*(*arrels_[j >> (kBitsLot + kBitsMig)])[(j >> kBitsLot) &
                                                    ((1u << kBitsMig) - 1)])
        [j & (kLot - 1)];
  }

  // A chain of free records linked through seguent_.
  struct cadena {
    tr cap = kSenseRec;
    int mida = 0;

    void posa(tr r) {
      registre(r).seguent_ = cap;
      cap = r;
      ++mida;
    }
    tr treu() {
      const tr r = cap;
      cap = registre(r).seguent_;
      registre(r).seguent_ = kSenseRec;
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
      if (lliures_.cap == kSenseRec) nou_bloc();
      cadena c;
      while (c.mida < kLot && lliures_.cap != kSenseRec) c.posa(lliures_.treu());
      return c;
    }
    void rep(cadena c) {
      base::bloqueig l(mutex_);
      while (c.cap != kSenseRec) lliures_.posa(c.treu());
    }

   private:
    void nou_bloc() REQUIRES(mutex_) {
      const std::uint32_t b = blocs_;
      // The last block would number a record 2^30, past what a message holds
      // (kMaxRestaMarques).
      if (b + 1 >= kArrels << kBitsMig) throw std::bad_alloc();
      mig*& m = arrels_[b >> kBitsMig];
      if (m == nullptr) m = new mig{};  // may throw
      (*m)[b & ((1u << kBitsMig) - 1)] = new bloc;  // may throw
      ++blocs_;
      for (std::uint32_t s = 0; s < kLot; ++s)
        lliures_.posa((b << kBitsLot) + s + 1);
    }

    base::mutex mutex_;
    std::uint32_t blocs_ GUARDED_BY(mutex_) = 0;
    cadena lliures_ GUARDED_BY(mutex_);
  };

  // Records live as long as the program: the store outlives every thread's
  // cache, which gives its records back when its thread ends.
  static magatzem& comu() {
    static magatzem* m = new magatzem;
    return *m;
  }

  ~reserva_rec() { comu().rep(propies_); }

  tr obte(std::int32_t num_nodes, std::int32_t missatge) {
    if (propies_.cap == kSenseRec) propies_ = comu().dona();
    const tr r = propies_.treu();
    taula_rec& t = registre(r);
    t.num_nodes_ = num_nodes;
    t.missatge_ = missatge;
    t.marques_.clear();  // keeps its room for marks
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
  // The directory, written only by the store under its lock.
  static inline mig* arrels_[kArrels] = {};

  cadena propies_;
};

namespace {

reserva_rec& reserva_del_fil() {
  thread_local reserva_rec r;
  return r;
}

}  // namespace

tr obte_rec(std::int32_t num_nodes, std::int32_t missatge) {
  return reserva_del_fil().obte(num_nodes, missatge);
}

void torna_rec(tr r) {
  if (r != kSenseRec) reserva_del_fil().torna(r);
}

taula_rec& taula_de(tr r) { return reserva_rec::registre(r); }

void marca(missatge& e, std::int32_t k, std::int32_t num_nodes) {
  if (marcat(e, k) == 1) return;
  if (e.primera_marca == 0) {
    e.primera_marca = k;
    return;
  }
  if (e.resta_marques == 0 && static_cast<std::uint32_t>(k) <= kMaxRestaMarques) {
    e.resta_marques = static_cast<std::uint32_t>(k) << 1;
    return;
  }
  if (rec_de(e) == kSenseRec) {
    // The third mark: the record takes the second with it.
    const std::int32_t segona = segona_marca(e);
    const tr r = obte_rec(num_nodes);
    if (segona != 0) taula_de(r).marca(segona);
    posa_rec(e, r);
  }
  taula_de(rec_de(e)).marca(k);
}

void esborra_marques(missatge& e) {
  e.primera_marca = 0;
  const tr r = rec_de(e);
  if (r == kSenseRec) {
    e.resta_marques = 0;
    return;
  }
  if (taula_de(r).missatge() != 0) {
    taula_de(r).esborra_tot();  // it names the message: kept
    return;
  }
  torna_rec(r);
  posa_rec(e, kSenseRec);
}

}  // namespace trameliquorvand

#include "trameliquorvand/bustia.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace trameliquorvand {

bustia::fred& bustia::fes_fred(comu& c) {
  static_assert(alignof(fred) <= base::arena_blocs::kAlineacio,
                "the cold part is a block of the arena");
  fred* nou = new (c.freds.reserva(sizeof(fred))) fred();  // may throw
  std::uintptr_t esperat = 0;
  // Release: whoever loads the pointer sees the part made. A loser of the
  // race uses the winner's and destroys its own, whose block stays unused
  // until the arena goes: one for each thread that lost (the owner's first
  // look against hand-offs from outside the agents), a few in a run.
  if (fred_.compare_exchange_strong(esperat,
                                    reinterpret_cast<std::uintptr_t>(nou),
                                    std::memory_order_acq_rel,
                                    std::memory_order_acquire))
    return *nou;
  nou->~fred();
  return *reinterpret_cast<fred*>(esperat & ~kAmbLlista);
}

bool bustia::posa(const missatge& e, comu& c) {
  // The receiver's list takes the entry in: its cold part first.
  freda(c);
  entrada* n;
  {
    base::bloqueig l(c.mutex_externs);
    n = c.externes.obte();
  }
  copiar_missatge(e, n->info);
  return empeny(n, n);
}

bool bustia::posa(const missatge& e, lot_externes& lot, comu& c) {
  // The receiver's list takes the entry in: its cold part first.
  freda(c);
  entrada* n = lot.obte(c);
  copiar_missatge(e, n->info);
  return empeny(n, n);
}

namespace {

// The entries ceded on this thread and not yet handed in, linked through
// `seguent`, and the run's share they belong to.
struct cedides {
  bustia::comu* comu = nullptr;
  bustia::entrada* cap = nullptr;
  int num = 0;
};
thread_local cedides cedides_del_fil;

}  // namespace

void bustia::cedeix_entrada(comu& cm, entrada* buida) {
  entrada* n = buida;
  if (n == nullptr) {
    fred* f = fred_de(std::memory_order_acquire);
    if (f == nullptr || f->propies.buida()) return;
    n = f->propies.obte();
  }
  cedides& c = cedides_del_fil;
  if (c.comu != &cm) c = {&cm, nullptr, 0};  // a thread of another run
  n->seguent = c.cap;
  c.cap = n;
  if (++c.num < kCedidesPerLot) return;
  base::bloqueig l(cm.mutex_externs);
  while (c.cap != nullptr) {
    entrada* s = c.cap->seguent;
    cm.externes.allibera(c.cap);
    c.cap = s;
  }
  c.num = 0;
}

bustia::entrada* bustia::lot_externes::obte(comu& c) {
  if (cap_ == nullptr) {
    cedides& t = cedides_del_fil;
    if (t.comu == &c && t.cap != nullptr) {
      // The entries agents running on this thread ceded and not yet handed
      // in: last written here, still in this processor's cache, where the
      // shared ones were written on other processors.
      cap_ = std::exchange(t.cap, nullptr);
      t.num = 0;
    } else {
      base::bloqueig l(c.mutex_externs);
      // At least one, a new block if none is free; then only free ones, so
      // that a lot never makes blocks the arrivals may not need.
      int n = 0;
      do {
        entrada* e = c.externes.obte();
        e->seguent = cap_;
        cap_ = e;
      } while (++n < kPresesPerLot && !c.externes.buida());
    }
  }
  entrada* e = cap_;
  cap_ = e->seguent;
  // The next one may have been ceded on another processor: its line is
  // fetched while this one is filled.
  if (cap_ != nullptr) base::prefetch_escriptura(cap_);
  return e;
}

bool bustia::posa_indexs(entrada* cap, entrada* cua, int mida,
                         reserva_indexs& indexs) {
  // The run's entries, newest first, go kMidaIndex at a time into indexes
  // linked newest first, each index filled from its end. Entries left when
  // no index can be had go in as they are, still linked: the same messages,
  // read one after the other.
  entrada* primer = cap;      // the first link of what is pushed
  index_tanda* ultim = nullptr;  // the last index so far
  entrada* n = cap;
  int resta = mida;
  while (resta > 0) {
    index_tanda* d = indexs.obte();
    if (d == nullptr) break;
    const int k = std::min(resta, kMidaIndex);
    d->mida = k;
    for (int i = k - 1; i >= 0; --i) {
      d->entrades[static_cast<std::size_t>(i)] = n;
      n = n->seguent;
    }
    if (ultim == nullptr)
      primer = enllac_de(d);
    else
      ultim->enllac.seguent = enllac_de(d);
    ultim = d;
    resta -= k;
  }
  if (ultim == nullptr) return empeny(cap, cua);
  if (resta == 0) return empeny(primer, &ultim->enllac);
  ultim->enllac.seguent = n;  // the oldest entries, still linked
  return empeny(primer, cua);
}

bool bustia::pren(missatge& e, comu& c, entrada** buida) {
  entrada* n = entrada_.load(std::memory_order_relaxed) == nullptr
                   ? nullptr
                   : entrada_.exchange(nullptr, std::memory_order_acquire);
  if (n != nullptr && buida != nullptr && !es_index(n) &&
      n->seguent == nullptr) {
    // A lone arrival, taken straight from its entry, which the caller keeps:
    // neither the list nor the cold part is touched.
    copiar_missatge(n->info, e);
    *buida = n;
    return true;
  }
  if (n == nullptr) {
    if (!amb_llista()) return false;
    // Acquire: a part made by a sender from outside the agents is read here.
    fred* f = fred_de(std::memory_order_acquire);
    f->llista->principi();
    entrada* primera = f->llista->extreu_node();
    if (f->llista->buida()) marca_llista(*f, false);
    // The next take's entry, the list's new front (primera still names it):
    // fetched while this message is handled. A busy receiver's list holds
    // thousands of entries, most of them no longer in this cache.
    if (primera->seguent != nullptr) __builtin_prefetch(primera->seguent);
    copiar_missatge(primera->info, e);
    buidada(*f, primera, buida);
    return true;
  }
  fred& f = freda(c);
  // More than one arrival: all but the first go into the list, made here,
  // before any is moved, when it is not yet.
  if (es_index(n) || element(n)->seguent != nullptr) llista(f, c);
  // The intake reversed, oldest first. The entries an index names are
  // fetched as soon as the index is seen, all together, while the walk goes
  // on: a walk from entry to entry waits for each one in turn.
  entrada* antic = nullptr;
  while (n != nullptr) {
    if (es_index(n)) {
      const index_tanda& d = *index_de(n);
      for (int i = 0; i < d.mida; ++i)
        __builtin_prefetch(d.entrades[static_cast<std::size_t>(i)]);
    }
    entrada* x = element(n);
    entrada* s = x->seguent;
    x->seguent = antic;
    antic = n;
    n = s;
  }
  bool pres = false;
  while (antic != nullptr) {
    entrada* s = element(antic)->seguent;
    if (es_index(antic)) {
      index_tanda* d = index_de(antic);
      for (int i = 0; i < d->mida; ++i)
        acull(f, d->entrades[static_cast<std::size_t>(i)], e, pres, buida,
              c);
      reserva_indexs::torna(d);  // d may be reused from here on
    } else {
      acull(f, antic, e, pres, buida, c);
    }
    antic = s;
  }
  // Back at the header, where the next take expects it.
  if (f.llista != nullptr) {
    f.llista->principi();
    const bool plena = !f.llista->buida();
    if (plena != amb_llista()) marca_llista(f, plena);
  }
  return true;
}

void bustia::torna_entrada(entrada* n, comu& c) noexcept {
  try {
    freda(c).propies.allibera(n);
  } catch (const std::bad_alloc&) {
  }
}

void bustia::acull(fred& f, entrada* n, missatge& e, bool& pres,
                   entrada** buida, comu& c) {
  if (pres) {
    llista(f, c).insereix_node(n);
    return;
  }
  copiar_missatge(n->info, e);
  buidada(f, n, buida);
  pres = true;
}

}  // namespace trameliquorvand

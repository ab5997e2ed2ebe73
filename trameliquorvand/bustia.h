// A node's mailbox (class bustia), apart from the agent that owns it
// (node.h).
#ifndef TRAMELIQUORVAND_BUSTIA_H_
#define TRAMELIQUORVAND_BUSTIA_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>

#include "base/arena_blocs.h"
#include "base/prefetch.h"
#include "base/sincronitzacio.h"
#include "tad_llista/reserva_blocs.h"
#include "trameliquorvand/missatge.h"
#include "trameliquorvand/reserva_indexs.h"

namespace trameliquorvand {

// A node's mailbox, which never blocks: any thread hands messages in, the
// owning agent takes them out one at a time. Waiting while it is empty is
// the executor's business, not the mailbox's.
//
// Senders do not lock: a hand-off pushes an intake entry (a copy of the
// message) onto an atomic stack with one sequentially consistent
// compare-and-swap and returns. Each time the owner looks for a message it
// first moves the whole intake into its list in arrival order, so the list
// is exactly what it would be had every message been inserted as it arrived
// (nothing is taken in between).
//
// Intake entries come from blocks owned by some mailbox and are never given
// back to the general allocator while the mailboxes live: the owner keeps the
// entries it has emptied and hands its own messages on in them. An agent
// hands on only messages it took from its mailbox, so in the steady state it
// never runs out. Hand-offs from outside any agent (the generator, tests)
// take entries from the receiver's block under a lock of their own.
//
// The intake is a chain, each entry naming the next, so an owner whose
// senders run on other processors waits for each entry in turn. A run of
// entries handed in at once can go in as indexes of their addresses
// instead, which the owner reads first and then fetches every entry named
// at once; an index belongs to its sender's reserve of indexes
// (reserva_indexs.h), which takes it back, lock-free, once the owner has
// read it.
//
// A mailbox that has never been handed a message is its intake head and one
// pointer: its list, its reserves of entries and of indexes (its cold part,
// class fred) are made by the first call that needs them, a hand-off from
// outside the agents or its owner's first look at more than one arrival
// or at an entry to keep, whichever comes first (one compare-and-swap
// decides; the loser destroys its copy, whose block stays unused in the
// run's arena until the run ends). A network of many nodes has most of its
// mailboxes idle for most of a run, and an agent that hands on each lone
// arrival in the entry it came in (pren's `buida`) needs no cold part.
class bustia {
 public:
  // An intake entry is a node of the list: the owner links the entries its
  // senders filled into its list as they are, with no copy and no
  // allocation, and takes them out again to hand its own messages on.
  using entrada = llista_missatge::node;
  static constexpr std::size_t kEntradesPerBloc = 64;

  // What the mailboxes of a run share: where their lists' warnings go, the
  // entries for hand-offs from outside the agents, and the arena their cold
  // parts are made in. It must outlive every mailbox made with it: its
  // entries end in their lists and reserves, and their cold parts are its
  // blocks.
  // Thread safety: `avisos` as the lists write it; `externes` under
  // `mutex_externs`, any thread; `freds` any thread (base/arena_blocs.h).
  struct comu {
    explicit comu(std::ostream& a) : avisos(a) {}
    comu(const comu&) = delete;
    comu& operator=(const comu&) = delete;
    std::ostream& avisos;
    base::mutex mutex_externs;
    tad_llista::reserva_blocs<entrada, kEntradesPerBloc> externes
        GUARDED_BY(mutex_externs);
    base::arena_blocs freds;
  };

  // Every call that may make the mailbox's cold part or list, or take an
  // entry from outside the agents, names the run's shared part, the same
  // `comu` for the mailbox's whole life: the agent that owns it holds it in
  // its context, so the mailbox keeps no pointer of its own (8 bytes an
  // agent of a large network). The list's "Error relacionat amb memoria"
  // lines go to that comu's avisos.
  bustia() = default;
  // The cold part's block goes back with the comu's arena.
  ~bustia() {
    if (fred* f = fred_de(std::memory_order_acquire)) f->~fred();
  }

  bustia(const bustia&) = delete;
  bustia& operator=(const bustia&) = delete;

  // Hands in a copy of e. Any thread. True when the intake was empty: only
  // then must the caller wake the owner. A push onto a non-empty intake
  // finds a message the owner has not yet taken, whose sender made (or is
  // about to make) the wake that the owner's next look answers, and that
  // look takes the whole intake, this message with it.
  bool posa(const missatge& e, comu& c);

  // Entries for hand-offs from outside the agents, taken from
  // comu::externes kPresesPerLot at a time under one lock instead of one a
  // hand-off: for whoever makes many of them, the gateways of a run spread
  // over processes (mpi/porta.h), whose every arrival is one. Belongs to
  // one owner, a thread or an agent's body (which runs on one thread at a
  // time, executor.h), and to the one run whose mailboxes it was used
  // with; it must not be used after that run's `comu` is gone. Entries
  // still in it when it is dropped stay unused in the blocks they came
  // from, which the run frees as ever.
  class lot_externes {
   public:
    static constexpr int kPresesPerLot = 64;
    // A free entry of c's, a new lot taken first when this one is empty:
    // the entries ceded on this thread (cedeix_entrada) and not yet handed
    // in, if any, else a lot from comu::externes. Throws std::bad_alloc,
    // changing nothing, when no block can be had.
    entrada* obte(comu& c);

   private:
    entrada* cap_ = nullptr;  // linked through `seguent`
  };

  // As posa(e, c), the intake entry taken from `lot`. By lot's owner.
  bool posa(const missatge& e, lot_externes& lot, comu& c);

  // Owner only: an entry of this mailbox's own holding a copy of e, for the
  // owner to hand to another mailbox with posa_tanda.
  entrada* prepara(const missatge& e, comu& c) {
    entrada* n = freda(c).propies.obte();
    copiar_missatge(e, n->info);
    return n;
  }

  // The longest run posa_tanda takes, the shortest it hands in with
  // indexes, and how many entries an index names.
  static constexpr int kMaxTanda = 64;
  static constexpr int kMinIndex = 4;
  static constexpr int kMidaIndex = reserva_indexs::kMidaIndex;

  // Hands in at once the run of entries from `cap` to `cua`, linked newest
  // first through `seguent` (cua is the oldest): the same as handing in
  // their messages one after the other with posa, oldest first, with one
  // compare-and-swap. Any thread. True when the intake was empty, as posa.
  bool posa_tanda(entrada* cap, entrada* cua) { return empeny(cap, cua); }

  // As posa_tanda for a run of `mida` entries, which goes in, from kMinIndex
  // on, as indexes of its entries taken from `indexs`, so that the owner
  // reads their addresses at once and fetches the entries together instead
  // of one after the other, as it must when they come from another
  // processor; the owner gives each index back to `indexs` once it has read
  // it. Only on the thread that owns `indexs` (reserva_indexs::obte).
  // REQUIRES: 1 <= mida <= kMaxTanda.
  bool posa_tanda_indexada(entrada* cap, entrada* cua, int mida,
                           reserva_indexs& indexs) {
    if (mida < kMinIndex) return empeny(cap, cua);
    return posa_indexs(cap, cua, mida, indexs);
  }

  // Owner only: one emptied entry of its own, if it has one, goes to the
  // run's entries for hand-offs from outside the agents (comu::externes).
  // In a run spread over processes (repartiment.h) an agent handing a
  // message to another process calls it: the arrivals from other processes
  // take those entries, and without it every arrival would take a new one.
  // The entries wait on the calling thread, kCedidesPerLot at a time, and
  // go in under one lock, unless a lot_externes used on that thread takes
  // them first; the last ones of a run wait there, unused, until the thread
  // ends (a run's agents cede them only on its own workers, which end with
  // it).
  // With `buida`, the owner's emptied entry (pren) is ceded instead.
  static constexpr int kCedidesPerLot = 64;
  void cedeix_entrada(comu& c, entrada* buida = nullptr);

  // Owner only: this mailbox's own indexes, for its owner's runs to other
  // mailboxes (posa_tanda_indexada).
  reserva_indexs& indexs(comu& c) {
    fred& f = freda(c);
    if (f.indexs == nullptr) f.indexs = std::make_unique<reserva_indexs>();
    return *f.indexs;
  }

  // A hint, any thread: a run for this mailbox has begun, so the cache line
  // of its intake head is fetched for writing while the sender goes on, and
  // the compare-and-swap that hands the run in finds it here.
  void anuncia() const { base::prefetch_escriptura(&entrada_); }

  // A hint, any thread: the owner looks soon, so the cold part (which the
  // look writes) and the newest arrival's entry or index are fetched.
  void anticipa() const {
    if (fred* f = fred_de(std::memory_order_relaxed))
      base::prefetch_escriptura(f);
    if (entrada* n = entrada_.load(std::memory_order_relaxed))
      __builtin_prefetch(element(n));
  }

  // True when a message has been handed in and not yet moved into the list.
  // Any thread; sequentially consistent.
  bool te_entrada() const {
    return entrada_.load(std::memory_order_seq_cst) != nullptr;
  }

  // Owner only: takes the next message into e; false when there is none.
  // The next message is the oldest of the latest arrivals, if any came,
  // else the list's front: the arrivals join the list just after its
  // cursor, which every take leaves at the header, so they go in at the
  // front in arrival order and the oldest of them is taken first. That one
  // is taken straight from its intake entry and only the others are
  // inserted, so a lone arrival never touches the list: the list ends as it
  // would had every arrival been inserted and the front then taken. The
  // arrivals go into the list as the intake entries that hold them.
  //
  // With `buida`, the emptied entry that held the message is handed to the
  // owner there instead of going back to its reserve: the owner hands the
  // message on in it (posa_tanda) or gives it back (torna_entrada). A lone
  // arrival then never touches the cold part, whose line, on a network
  // larger than the caches, is one more miss a hop.
  bool pren(missatge& e, comu& c, entrada** buida = nullptr);

  // Owner only: an emptied entry back to the reserve its own hand-offs
  // take from. When the cold part cannot be made, the entry stays unused in
  // its block until the run ends.
  void torna_entrada(entrada* n, comu& c) noexcept;

 private:
  // An index of up to kMidaIndex entries of a run sits in the intake in
  // their place: the link that names it has its low bit set (kMarcaIndex).
  using index_tanda = reserva_indexs::index;
  static constexpr std::uintptr_t kMarcaIndex = 1;

  static bool es_index(const entrada* l) {
    return (reinterpret_cast<std::uintptr_t>(l) & kMarcaIndex) != 0;
  }
  static index_tanda* index_de(entrada* l) {
    return reinterpret_cast<index_tanda*>(
        reinterpret_cast<std::uintptr_t>(l) & ~kMarcaIndex);
  }
  static entrada* enllac_de(index_tanda* d) {
    return reinterpret_cast<entrada*>(reinterpret_cast<std::uintptr_t>(d) |
                                      kMarcaIndex);
  }
  // The entry or index a link names, as an entry whose `seguent` is the
  // intake's next link.
  static entrada* element(entrada* l) {
    return es_index(l) ? &index_de(l)->enllac : l;
  }

  // Pushes the run from `cap` to `cua` onto the intake; true when it was
  // empty. Defined here, as the other calls of a hand-off, so that the
  // agents' code inlines them.
  bool empeny(entrada* cap, entrada* cua) {
    entrada* vell = entrada_.load(std::memory_order_relaxed);
    do {
      cua->seguent = vell;
    } while (!entrada_.compare_exchange_weak(
        vell, cap, std::memory_order_seq_cst, std::memory_order_relaxed));
    // Sequentially consistent, as the executor's parking needs
    // (executor.h): either the owner's last look finds this push or the
    // sender's wake finds the owner parked.
    return vell == nullptr;
  }
  // posa_tanda_indexada for a run of kMinIndex or more.
  bool posa_indexs(entrada* cap, entrada* cua, int mida,
                   reserva_indexs& indexs);
  // Owner only: the next arrival, oldest first, into e (the first) or into
  // the list (the others).
  struct fred;
  void acull(fred& f, entrada* n, missatge& e, bool& pres, entrada** buida,
             comu& c);
  // Owner only: the emptied entry n to the caller of pren (buida) or to the
  // reserve.
  static void buidada(fred& f, entrada* n, entrada** buida) {
    if (buida != nullptr)
      *buida = n;
    else
      f.propies.allibera(n);
  }

  // The cold part: made once, by the first call that needs it (freda), in
  // a block of the comu's arena (40 bytes, not a 48-byte chunk), and destroyed
  // with the mailbox.
  // Its list and its indexes are made by the owner when first needed: the
  // list when two messages arrive at once, the indexes at the owner's
  // first run of kMinIndex or more on a pool of several workers. Most
  // agents of a large network, one message at a time, hold neither: 48
  // bytes instead of 144.
  struct fred {
    // Its own indexes: the mailboxes this one sent indexes to give them
    // back here (reserva_indexs::torna), from any thread. Made and read
    // by the owner; the others reach it only through an index it gave.
    std::unique_ptr<reserva_indexs> indexs;
    // Owner only.
    std::unique_ptr<llista_missatge> llista;
    // Emptied entries, for the owner's own hand-offs.
    tad_llista::reserva_blocs<entrada, kEntradesPerBloc> propies;
  };
  // Owner only: the list, made here if it was not yet.
  llista_missatge& llista(fred& f, comu& c) {
    if (f.llista == nullptr)
      f.llista = std::make_unique<llista_missatge>(c.avisos);
    return *f.llista;
  }

  // The cold part, made here if it was not yet. Any thread.
  fred& freda(comu& c) {
    fred* f = fred_de(std::memory_order_acquire);
    return f != nullptr ? *f : fes_fred(c);
  }
  fred& fes_fred(comu& c);

  // The cold part, null if not yet made. Any thread.
  fred* fred_de(std::memory_order o) const {
    return reinterpret_cast<fred*>(fred_.load(o) & ~kAmbLlista);
  }
  // Owner only: whether its list holds messages, as fred_'s low bit says.
  bool amb_llista() const {
    return (fred_.load(std::memory_order_relaxed) & kAmbLlista) != 0;
  }
  // Owner only: fred_'s low bit set to whether f's list, which a take has
  // just changed, holds messages.
  void marca_llista(const fred& f, bool plena) {
    // Release, as the part's making: a thread that loads fred_ after this
    // store sees the part made.
    fred_.store(reinterpret_cast<std::uintptr_t>(&f) | (plena ? kAmbLlista : 0),
                std::memory_order_release);
  }

  // Written by senders: the intake stack, newest first.
  std::atomic<entrada*> entrada_{nullptr};
  // The cold part's address, written once, by whichever thread first makes
  // it; in its low bit (kAmbLlista), written by the owner alone once the
  // part is made, whether the owner's list holds messages, so that a look
  // that finds the intake empty reads neither the part nor the list: two
  // misses at every agent's last look before it rests, on lines that the
  // processor that ran the agent last wrote.
  static constexpr std::uintptr_t kAmbLlista = 1;
  std::atomic<std::uintptr_t> fred_{0};
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_BUSTIA_H_

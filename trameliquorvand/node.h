// One node of the network as a concurrent agent: its body is a coroutine that
// an executor (executor/executor.h) runs. It works out its neighbours and
// rank, then handles the messages handed to it one per turn: it delivers
// those addressed to it and passes the others to a neighbour by the run's
// protocol. It suspends only at the top of its loop, when its mailbox is
// empty, and the executor resumes it when a message comes or the run ends.
//
// Thread safety: rep() may be called from any thread, te_feina() too (the
// executor's look). A hand-off pushes onto the receiver's lock-free intake
// (class bustia) and never waits for the receiver's turn, so agents handing
// messages to one another in a cycle (or to themselves) cannot wait for each
// other. Everything else is private to the agent's body, which runs on one
// thread at a time.
//
// An agent holds back its hand-offs to other agents while it has messages to
// handle, a run per receiver, and hands each run in with one push: at most
// kMaxRetinguts of them. A receiver that takes messages from many processors
// (a hub) then pays one push per run, and its sender one trip to the
// receiver's intake instead of one per message. When it runs out of
// messages it hands in what it holds before it waits, or, on a pool of
// several workers, leaves it with its worker (class sortides), where the
// runs of the agents that worker runs after it join it: a hub that gets one
// message from each of many agents then finds them in a few runs instead of
// alone. Either way every message it handed on is in its receiver's intake
// before the worker can idle. With one worker nothing else runs while an
// agent handles its mailbox, and nothing is left with the worker, so what
// each receiver finds, and the order the receivers are woken in, are those
// of hand-offs made one by one.
#ifndef TRAMELIQUORVAND_NODE_H_
#define TRAMELIQUORVAND_NODE_H_

#include <array>
#include <atomic>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "base/prefetch.h"
#include "base/sincronitzacio.h"
#include "executor/executor.h"
#include "tad_llista/reserva_blocs.h"
#include "trameliquorvand/comptabilitat.h"
#include "trameliquorvand/encaminament.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/missatge.h"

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
// at once; an index belongs to its sender's mailbox, which takes it back,
// lock-free, once the owner has read it.
class bustia {
 public:
  // An intake entry is a node of the list: the owner links the entries its
  // senders filled into its list as they are, with no copy and no
  // allocation, and takes them out again to hand its own messages on.
  using entrada = llista_missatge::node;

  // The "Error relacionat amb memoria" lines of the list go to `avisos`.
  explicit bustia(std::ostream& avisos) : llista_(avisos) {}

  bustia(const bustia&) = delete;
  bustia& operator=(const bustia&) = delete;

  // Hands in a copy of e. Any thread. True when the intake was empty: only
  // then must the caller wake the owner. A push onto a non-empty intake
  // finds a message the owner has not yet taken, whose sender made (or is
  // about to make) the wake that the owner's next look answers, and that
  // look takes the whole intake, this message with it.
  bool posa(const missatge& e);

  // As posa(e), with the intake entry taken from `remitent`, the mailbox of
  // the agent making the hand-off. Only in remitent's owner's body.
  bool posa(const missatge& e, bustia& remitent);

  // Owner only: an entry of this mailbox's own holding a copy of e, for the
  // owner to hand to another mailbox with posa_tanda.
  entrada* prepara(const missatge& e);

  // The longest run posa_tanda takes, the shortest it hands in with
  // indexes, and how many entries an index names.
  static constexpr int kMaxTanda = 64;
  static constexpr int kMinIndex = 4;
  static constexpr int kMidaIndex = 16;

  // Hands in at once the run of entries from `cap` to `cua`, linked newest
  // first through `seguent` (cua is the oldest): the same as handing in
  // their messages one after the other with posa, oldest first, with one
  // compare-and-swap. Any thread. True when the intake was empty, as posa.
  bool posa_tanda(entrada* cap, entrada* cua) { return empeny(cap, cua); }

  // As posa_tanda for a run of `mida` entries, which goes in, from kMinIndex
  // on, as indexes of its entries taken from `remitent`, so that the owner
  // reads their addresses at once and fetches the entries together instead
  // of one after the other, as it must when they come from another
  // processor; the owner gives each index back to `remitent` once it has
  // read it. Only in remitent's owner's body, as posa(e, remitent).
  // REQUIRES: 1 <= mida <= kMaxTanda.
  bool posa_tanda_indexada(entrada* cap, entrada* cua, int mida,
                           bustia& remitent);

  // A hint, any thread: a run for this mailbox has begun, so the cache line
  // of its intake head is fetched for writing while the sender goes on, and
  // the compare-and-swap that hands the run in finds it here.
  void anuncia() const { base::prefetch_escriptura(&entrada_); }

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
  bool pren(missatge& e);

 private:
  static constexpr std::size_t kEntradesPerBloc = 64;

  // Up to kMidaIndex entries of a run, oldest first, in the intake in their
  // place: the link that names an index has its low bit set (kMarcaIndex).
  // It belongs to the mailbox that sent it, which takes it back through
  // `tornats_`.
  struct index_tanda {
    entrada enllac;  // its place in the intake: only enllac.seguent is used
    index_tanda* seguent = nullptr;  // free, or on its way back to its owner
    bustia* propietari = nullptr;
    int mida = 0;
    std::array<entrada*, kMidaIndex> entrades{};
  };
  static constexpr std::uintptr_t kMarcaIndex = 1;
  static constexpr std::size_t kIndexsPerBloc = 8;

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

  bool empeny(entrada* cap, entrada* cua);
  // Owner only: a free index, nullptr when none can be had.
  index_tanda* obte_index() noexcept;
  // Any thread: gives d back to this mailbox, its owner.
  void torna_index(index_tanda* d);
  // Owner only: the next arrival, oldest first, into e (the first) or into
  // the list (the others).
  void acull(entrada* n, missatge& e, bool& pres);

  // Written by senders: the intake stack, newest first.
  alignas(64) std::atomic<entrada*> entrada_{nullptr};
  // Written by the mailboxes this one sent indexes to: the indexes they
  // have read, for this mailbox to take back.
  std::atomic<index_tanda*> tornats_{nullptr};

  // Owner only.
  alignas(64) llista_missatge llista_;
  // Emptied entries, for the owner's own hand-offs.
  tad_llista::reserva_blocs<entrada, kEntradesPerBloc> propies_;
  // Its own indexes, free.
  tad_llista::reserva_blocs<index_tanda, kIndexsPerBloc> indexs_;

  // Entries for hand-offs from outside the agents.
  base::mutex mutex_externs_;
  tad_llista::reserva_blocs<entrada, kEntradesPerBloc> externes_
      GUARDED_BY(mutex_externs_);
};

class node;
class sortides;

// Hand-offs held back for one receiver, linked newest first.
struct tanda_retinguda {
  node* desti = nullptr;
  bustia::entrada* cap = nullptr;  // the newest
  bustia::entrada* cua = nullptr;  // the oldest
  int mida = 0;
};

class node final : public execucio::agent {
 public:
  // The agent's parameters; `matriz`, `sim`, `executor`, `lots` and
  // `sortides` must outlive it. `lots` is `executor`'s capability of lots,
  // if it offers one. With `sortides` (of those workers) the runs it holds
  // when it waits are left with its worker; without, it hands them in.
  node(std::int32_t id, const tt& matriz, std::int32_t protocol,
       std::int32_t num_n, estat_simulacio& sim, execucio::executor& executor,
       const execucio::capacitat_lots* lots = nullptr,
       sortides* sortides = nullptr);

  node(const node&) = delete;
  node& operator=(const node&) = delete;

  // The entry for messages: returns once a copy of e is in the mailbox, and
  // has the executor run the agent if it was parked. Any thread. A busy
  // agent is not woken again (bustia::posa): that saves the sender a look
  // at the cache line the executor's parked mark is on.
  void rep(const missatge& e) {
    if (bustia_.posa(e)) executor_.desperta(*this);
  }

  // The same from the agent `remitent`, in remitent's own body.
  void rep(const missatge& e, node& remitent) {
    if (bustia_.posa(e, remitent.bustia_)) executor_.desperta(*this);
  }

  // How many hand-offs the agent holds back at most, and for how many
  // receivers at once, before it hands them in (see envia).
  static constexpr int kMaxRetinguts = bustia::kMaxTanda;
  static constexpr int kMaxTandes = 4;

  // A message waits in the intake, or the run has ended.
  bool te_feina() const override {
    return bustia_.te_entrada() || sim_.acabada();
  }

  // The agent's body: start-up, then turns until the run ends. Any failure is
  // recorded in the run, which it stops. Start it once, on an executor.
  execucio::cos cos();

 private:
  // co_await agafa(e): suspends while the mailbox is empty and the run goes
  // on; then false once the run has ended (messages still in are left), or
  // true with the next message taken into e.
  struct agafa {
    node& n;
    missatge& e;
    bool pres = false;  // await_ready took a message into e
    bool await_ready() {
      pres = n.bustia_.pren(e);
      // Nothing is held back by the agent while it waits.
      if (!pres) n.deixa_tandes();
      return pres || n.sim_.acabada();
    }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    bool await_resume();
  };

  friend class sortides;

  void arrencada();
  void processa(missatge& e);
  // Hands e on to `desti`, to itself at once and to another agent held back
  // with the agent's other hand-offs to it, so that a run of them costs the
  // receiver's intake one compare-and-swap.
  void envia(const missatge& e, node& desti);
  // Hands in every run held back, in the order of each run's first
  // hand-off, and wakes the receivers that were waiting.
  void buida_tandes();
  // Before the agent waits: hands in, or leaves with its worker, every run
  // it holds.
  void deixa_tandes();
  // Hands in the run t, with indexes taken from `remitent` when `indexa`,
  // and wakes its receiver if it was waiting.
  static void entra_tanda(const tanda_retinguda& t, bustia& remitent,
                          bool indexa, execucio::executor& executor);

  // Constant after construction. The small members first, so that they
  // fill the line the base class begins: a byte more here is a cache line
  // more for every agent, whose mailbox is aligned to one.
  const std::int32_t id_;
  const std::int32_t protocol_;
  const std::int32_t num_n_;
  // Runs go in with indexes (bustia::posa_tanda_indexada): not when every
  // agent runs on one thread, where the entries are read from its cache.
  const bool indexa_;
  const tt& matriz_;
  estat_simulacio& sim_;
  execucio::executor& executor_;
  sortides* const sortides_;

  // Private to the agent's body.
  taules_node taules_;
  comptadors_node comptadors_;
  lliuraments_pendents lliuraments_;
  aleatori::tram random_;  // this agent's share of the run's stream
  // Hand-offs held back, each receiver's in a run of its own, oldest run
  // first; retinguts_ counts them all.
  std::array<tanda_retinguda, kMaxTandes> tandes_;
  int num_tandes_ = 0;
  int retinguts_ = 0;

  bustia bustia_;
};

// The runs of hand-offs that agents left with their worker when they waited
// (node::deixa_tandes), per worker of a pool, joined per receiver: the runs
// of the agents a worker runs one after the other, most of them holding a
// message or two for the same hub, go in as one run, with indexes, so that
// the hub fetches their entries together rather than one after the other
// from another processor. The executor has each worker hand in its own
// (completa) every few turns and before it can idle.
//
// Thread safety: worker w's share only on worker w's thread, from the body
// of an agent it runs (difereix) or between turns (completa). Each share is
// on cache lines of its own.
class sortides final : public execucio::pendents {
 public:
  // How many receivers' runs a worker holds at once; a run for one more
  // hands in the oldest.
  static constexpr int kMaxDestins = 16;

  // For the workers of `lots`, `executor`'s capability; `avisos` as for a
  // mailbox.
  sortides(execucio::executor& executor, const execucio::capacitat_lots& lots,
           std::ostream& avisos);

  // The worker whose thread calls, -1 outside the workers
  // (capacitat_lots::treballador_actual).
  int treballador_actual() const { return lots_.treballador_actual(); }

  // Joins `tandes`, in their order, to worker w's runs.
  // REQUIRES: on worker w's thread, in the body of an agent it runs.
  void difereix(unsigned w, std::span<const tanda_retinguda> tandes);

  void completa(unsigned treballador) override;

 private:
  struct alignas(64) sortida {
    explicit sortida(std::ostream& avisos) : indexs(avisos) {}
    std::array<tanda_retinguda, kMaxDestins> tandes;  // oldest first
    int num = 0;
    // Only the runs' indexes come from it (bustia::posa_tanda_indexada):
    // no message is ever handed to this mailbox.
    bustia indexs;
  };

  void entra(sortida& s, const tanda_retinguda& t);

  // Constant after construction.
  execucio::executor& executor_;
  const execucio::capacitat_lots& lots_;
  std::vector<std::unique_ptr<sortida>> sortides_;
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_NODE_H_

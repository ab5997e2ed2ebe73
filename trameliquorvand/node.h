// One node of the network as a concurrent agent on a thread of its own. It
// works out its neighbours and rank, then handles the messages handed to it
// one per turn: it delivers those addressed to it and passes the others to a
// neighbour by the run's protocol.
//
// Thread safety: rep() and desperta() may be called from any thread. A
// hand-off pushes onto the receiver's lock-free intake (class bustia) and
// never waits for the receiver's turn, so agents handing messages to one
// another in a cycle (or to themselves) cannot wait for each other.
// Everything else is private to the agent's own thread, which runs executa().
#ifndef TRAMELIQUORVAND_NODE_H_
#define TRAMELIQUORVAND_NODE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <ostream>

#include "tad_llista/reserva_blocs.h"
#include "trameliquorvand/aparcament.h"
#include "trameliquorvand/comptabilitat.h"
#include "trameliquorvand/despertador.h"
#include "trameliquorvand/encaminament.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/missatge.h"

namespace trameliquorvand {

// A node's mailbox: any thread hands messages in, the owning agent takes them
// out one at a time and parks while it is empty.
//
// Senders do not lock: a hand-off pushes an intake entry (a copy of the
// message) onto an atomic stack with one compare-and-swap and returns. Each
// time the owner takes a message it first moves the whole intake into its
// list in arrival order, so the list is exactly what it would be had every
// message been inserted as it arrived (nothing is taken in between).
//
// Intake entries come from blocks owned by some mailbox and are never given
// back to the general allocator while the mailboxes live: the owner keeps the
// entries it has emptied and hands its own messages on in them. An agent
// hands on only messages it took from its mailbox, so in the steady state it
// never runs out. Hand-offs from outside any agent (the generator, tests)
// take entries from the receiver's block under a lock of their own.
//
// Parking: the owner sets its parked word, looks at the intake and the end of
// the run again, and sleeps on the word; a sender, after its push, finds the
// word set, clears it and wakes the owner. Only one sender pays the wake; a
// sender with more messages of its own to handle leaves it to the waker
// (despertador.h) and goes on.
class bustia {
 public:
  // The "Error relacionat amb memoria" lines of the list go to `avisos`.
  // Wakes that a busy sender owes are handed to `despertador` when there is
  // one (it must outlive the mailbox), so that the sender goes on with its
  // own messages.
  explicit bustia(std::ostream& avisos, despertador* despertador = nullptr)
      : despertador_(despertador), llista_(avisos) {}

  bustia(const bustia&) = delete;
  bustia& operator=(const bustia&) = delete;

  // Hands in a copy of e and wakes the owner if it is parked. Any thread.
  void rep(const missatge& e);

  // As rep(e), with the intake entry taken from `remitent`, the mailbox of
  // the agent making the hand-off. Only on remitent's owner thread.
  void rep(const missatge& e, bustia& remitent);

  // Wakes the owner if it is parked, so that it tests the end of the run.
  void desperta();

  // The owner's side: waits until a message is in or the run has ended.
  // Returns false once the run has ended (messages still in are left);
  // otherwise takes the front message into e.
  bool agafa(missatge& e, const estat_simulacio& sim);

 private:
  static constexpr int kCessionsAbansDAparcar = 4;
  static constexpr std::size_t kEntradesPerBloc = 64;

  struct entrada {
    missatge m;
    entrada* seguent = nullptr;
  };

  friend class despertador;

  // Pushes n onto the intake and wakes a parked owner, itself or, when the
  // sender has more messages waiting (`ocupat`), through the waker.
  void posa(entrada* n, bool ocupat);
  // True while the owner has messages left to take.
  bool te_missatges() const {
    return !llista_.buida() ||
           entrada_.load(std::memory_order_relaxed) != nullptr;
  }
  // Wakes the owner, whose parked word a sender has cleared.
  void desperta_propietari() { aparcat_.desperta(); }
  // Owner only: moves the intake into the list, oldest first.
  void recull();

  // Constant after construction.
  despertador* const despertador_;

  // Written by senders: the intake stack (newest first), the parked word,
  // and the link into the waker's queue, owned by the waker while
  // per_despertar_ is set.
  alignas(64) std::atomic<entrada*> entrada_{nullptr};
  paraula_aparcament aparcat_;
  std::atomic<bool> per_despertar_{false};
  bustia* seguent_per_despertar_ = nullptr;

  // Owner only.
  alignas(64) llista_missatge llista_;
  // Emptied entries, for the owner's own hand-offs.
  tad_llista::reserva_blocs<entrada, kEntradesPerBloc> propies_;

  // Entries for hand-offs from outside the agents.
  std::mutex mutex_externs_;
  tad_llista::reserva_blocs<entrada, kEntradesPerBloc>
      externes_;  // GUARDED_BY(mutex_externs_)
};

class node {
 public:
  // The agent's parameters; `matriz` and `sim` must outlive it.
  node(std::int32_t id, const tt& matriz, std::int32_t protocol,
       std::int32_t num_n, estat_simulacio& sim);

  node(const node&) = delete;
  node& operator=(const node&) = delete;

  // The agent's only entry: returns once a copy of e is in the mailbox.
  void rep(const missatge& e) { bustia_.rep(e); }

  // The same from the agent `remitent`, on remitent's own thread.
  void rep(const missatge& e, node& remitent) { bustia_.rep(e, remitent.bustia_); }

  // Wakes the agent if it is parked, so that it tests the end of the run.
  void desperta() { bustia_.desperta(); }

  // The agent's body: start-up, then turns until the run ends. Any failure is
  // recorded in the run, which it stops. Call once, on the agent's thread.
  void executa();

 private:
  void arrencada();
  void processa(missatge& e);

  // Constant after construction.
  const std::int32_t id_;
  const tt& matriz_;
  const std::int32_t protocol_;
  const std::int32_t num_n_;
  estat_simulacio& sim_;

  // Private to the agent's thread.
  taules_node taules_;
  comptadors_node comptadors_;
  aleatori::tram random_;  // this agent's share of the run's stream

  bustia bustia_;
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_NODE_H_

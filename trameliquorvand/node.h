// One node of the network as a concurrent agent on a thread of its own. It
// works out its neighbours and rank, then handles the messages handed to it
// one per turn: it delivers those addressed to it and passes the others to a
// neighbour by the run's protocol.
//
// Thread safety: rep() and desperta() may be called from any thread. The
// mailbox (class bustia) guards its list and its parked flag with its own
// mutex; a hand-off inserts into the receiver's mailbox under the receiver's
// lock and never waits for the receiver's turn, so agents handing messages to
// one another in a cycle (or to themselves) cannot wait for each other.
// Everything else is private to the agent's own thread, which runs executa().
#ifndef TRAMELIQUORVAND_NODE_H_
#define TRAMELIQUORVAND_NODE_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>

#include "trameliquorvand/comptabilitat.h"
#include "trameliquorvand/encaminament.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/missatge.h"

namespace trameliquorvand {

// A node's mailbox: any thread hands messages in, the owning agent takes them
// out one at a time and parks on the condition variable while it is empty.
// A hand-off notifies only a parked owner, so a busy agent costs its senders
// one lock and no system call.
class bustia {
 public:
  // The "Error relacionat amb memoria" lines of the list go to `avisos`.
  explicit bustia(std::ostream& avisos) : llista_(avisos) {}

  bustia(const bustia&) = delete;
  bustia& operator=(const bustia&) = delete;

  // Inserts a copy of e and wakes the owner if it is parked.
  void rep(const missatge& e);

  // Wakes the owner if it is parked, so that it tests the end of the run.
  void desperta();

  // The owner's side: waits until a message is in or the run has ended.
  // Returns false once the run has ended (messages still in are left);
  // otherwise takes the front message into e.
  bool agafa(missatge& e, const estat_simulacio& sim);

 private:
  static constexpr int kCessionsAbansDAparcar = 4;

  std::mutex mutex_;
  std::condition_variable cv_;
  llista_missatge llista_;  // GUARDED_BY(mutex_)
  bool aparcat_ = false;    // GUARDED_BY(mutex_)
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

  bustia bustia_;
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_NODE_H_

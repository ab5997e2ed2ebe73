// One node of the network as a concurrent agent: its body is a coroutine that
// an executor (executor/executor.h) runs. It works out its neighbours and
// rank, then handles the messages handed to it one per turn: it delivers
// those addressed to it and passes the others to a neighbour by the run's
// protocol. When its mailbox is empty it rests (its body returns, and the
// executor makes a new one at its next message) or, where the executor
// does not let bodies rest, suspends at the top of its loop until a message
// comes or the run ends.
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
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "base/arena_blocs.h"
#include "executor/executor.h"
#include "trameliquorvand/bustia.h"
#include "trameliquorvand/comptabilitat.h"
#include "trameliquorvand/encaminament.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/missatge.h"

namespace trameliquorvand {

class node;
class sortides;

// Hand-offs held back for one receiver, linked newest first.
struct tanda_retinguda {
  node* desti = nullptr;
  bustia::entrada* cap = nullptr;  // the newest
  bustia::entrada* cua = nullptr;  // the oldest
  int mida = 0;
};

// Hand-offs held back by the agent whose turn runs on a thread, each
// receiver's in a run of its own, oldest run first; retinguts counts them
// all. Empty whenever no turn runs there: an agent hands in, or leaves with
// its worker, all it holds before it waits (node::deixa_tandes), and drops
// what it holds when its body ends (the run is over). So they need no room
// in each agent's private state, only one per thread.
struct retinguts_torn {
  static constexpr int kMaxTandes = 4;
  std::array<tanda_retinguda, kMaxTandes> tandes;
  int num_tandes = 0;
  int retinguts = 0;
};

// What every agent of a run shares, constant after construction: one copy
// for the run instead of a copy per agent. `agents` is the array the agents
// live in, node k's agent at agents[mapa.index(k)], which an agent's number
// comes from; every node's unless the run is spread over processes, when a
// hand-off to a node held elsewhere goes to `remot` (repartiment.h).
struct context_agents {
  const tt& matriz;
  std::int32_t protocol;
  std::int32_t num_n;
  // Runs go in with indexes (bustia::posa_tanda_indexada): not when every
  // agent runs on one thread, where the entries are read from its cache.
  bool indexa;
  estat_simulacio& sim;
  execucio::executor& executor;
  class sortides* sortides;  // null: runs are handed in before it waits
  bustia::comu& bustia_comu;  // the mailboxes' shared part
  mapa_agents mapa;
  sortida_remota* remot = nullptr;
  node* agents = nullptr;
  // Where the agents' bodies make their frames (node::promesa); it must
  // outlive every frame. Not null once agents are made with the context.
  base::arena_blocs* marcs = nullptr;
  // The executor lets bodies rest (executor::admet_repos).
  bool reposa = false;
  // Under a protocol that routes by the neighbour of highest rank, each
  // agent's, by its place in `agents`, 0 until its first body finds it
  // (only that agent's bodies write or read its entry); null under the
  // others. An agent that rests would otherwise look through its
  // neighbours' ranks at every message.
  std::int32_t* veins_mes_rang = nullptr;
};

// An agent is the executor's bookkeeping, its mailbox's head, the run's
// shared context and where its draws stand, one cache line: the agents of
// a run fill one array, 64 bytes each, and no two share a line. Its body
// (and in the body's frame its private state, class calent) is made at its
// first message when the executor starts it latent (executor.h): an agent
// that never gets a message holds no heap block and never runs. On an
// executor that lets bodies rest, the body returns to rest whenever its
// mailbox is empty and the run goes on, its frame given back, and the next
// message makes a new one: at any time only the agents with messages to
// handle hold a frame. What the agent keeps between its bodies is its
// place in the run's stream of draws (repos_), its rows' counts (the row)
// and, under a protocol that follows it, its neighbour of highest rank (a
// table of the run's, context_agents::veins_mes_rang); an agent whose body
// holds more (calent::rars) keeps its body and waits in it instead.
class alignas(64) node final : public execucio::agent {
 public:
  // The agent numbered by its place in `c.agents`, which must hold it;
  // `c` (and what it names) must outlive it. `c.executor`'s capability of
  // lots, if it offers one, decides `c.indexa`; with `c.sortides` (of those
  // workers) the runs it holds when it waits are left with its worker.
  explicit node(const context_agents& c);

  node(const node&) = delete;
  node& operator=(const node&) = delete;

  // The agent's number, 1..N, from its place in the run's array.
  std::int32_t id() const {
    return ctx_.mapa.node(static_cast<std::int32_t>(this - ctx_.agents));
  }

  // The entry for messages: returns once a copy of e is in the mailbox, and
  // has the executor run the agent if it was parked. Any thread. A busy
  // agent is not woken again (bustia::posa): that saves the sender a look
  // at the cache line the executor's parked mark is on.
  void rep(const missatge& e) {
    if (bustia_.posa(e, ctx_.bustia_comu)) ctx_.executor.desperta(*this);
  }

  // The same from outside the agents, the intake entry taken from `lot`
  // (bustia::lot_externes), by lot's owner.
  void rep(const missatge& e, bustia::lot_externes& lot) {
    if (bustia_.posa(e, lot, ctx_.bustia_comu)) ctx_.executor.desperta(*this);
  }

  // How many hand-offs the agent holds back at most, and for how many
  // receivers at once, before it hands them in (see envia).
  static constexpr int kMaxRetinguts = bustia::kMaxTanda;
  static constexpr int kMaxTandes = retinguts_torn::kMaxTandes;

  // A message waits in the intake, or the run has ended.
  bool te_feina() const override {
    return bustia_.te_entrada() || ctx_.sim.acabada();
  }

  // The agent's body: its private state, then turns until the run ends.
  // Any failure is recorded in the run, which it stops.
  // Start it once, on an executor, or start the agent latent (fes_cos).
  execucio::cos cos();

  // cos(), for an executor that starts the agent latent; a frame that
  // cannot be had is recorded in the run as the agent's failure.
  execucio::cos fes_cos() override;

  // The agent has rested (the body's return was to rest) while the run
  // goes on.
  bool en_repos() const override { return !ctx_.sim.acabada(); }

  // Reads only its context, its mailbox's atomics and the lists, which do
  // not change while the run goes on.
  void anticipa(int etapa) const noexcept override;

  // The promise of cos() (std::coroutine_traits below): its frame is a
  // block of the run's arena (context_agents::marcs), of one size for
  // every agent, with no chunk header and no rounding but to 8 bytes. The
  // block starts with the arena's address, which the frame's delete gives
  // it back to (base::arena_blocs::torna): on the thread that ran the
  // body's last turn, for its next frames.
  struct promesa : execucio::cos::promesa<promesa> {
    static void* operator new(std::size_t mida, node& agent);
    static void operator delete(void* marc, std::size_t) noexcept;
  };

 private:
  // The agent's private state, in its body's frame (made with the body:
  // at the first message of an agent started latent), touched only by its
  // body.
  // Its tables hold only what the matrix and the context do not: the
  // neighbour of highest rank and the neighbour bits (taules_node), the
  // rest viewed at each hop (taules). What few agents need (the neighbour
  // bits of a hub under a protocol that asks for them, the deliveries
  // queued at a destination) is in a block of its own, made when first
  // needed; an agent that has it keeps its body. 40 bytes of state.
  struct calent {
    struct rars {
      std::unique_ptr<std::uint64_t[]> bits_veins;
      lliuraments_pendents lliuraments;
    };
    // The state a body starts with: its draws where its agent's last body
    // left them.
    calent(const context_agents& c, aleatori::tram::estat e);
    aleatori::tram random;  // this agent's share of the run's stream
    std::int32_t vei_mes_rang = 0;  // made by the body: its making can fail
    // Its hand-offs counted as passing on, modulo 2^32, which the row gets
    // when the run ends (each wrap at once): counted at every hop, they
    // stay in the frame, off the rows' cache lines, which two agents share.
    std::uint32_t passos = 0;
    std::unique_ptr<rars> rar;
    rars& rar_fet() {
      if (rar == nullptr) rar = std::make_unique<rars>();
      return *rar;
    }
  };

  // The runs held back by the agent whose turn runs on this thread
  // (retinguts_torn); defined in node.cc.
  static thread_local retinguts_torn retinguts_;

  // The message the body handles in its turn on this thread: taken from
  // the mailbox and handled before the body suspends again, so it needs no
  // room in the frame.
  static thread_local missatge actual_;
  // The last await_ready on this thread took a message into actual_; its
  // await_resume, which follows on the same thread, takes it back.
  static thread_local bool pres_;
  // The emptied entry that held actual_ (bustia::pren), which the turn hands
  // the message on in, or gives back to the mailbox's reserve at its end:
  // null whenever no turn runs on this thread, so no entry outlives its run
  // here.
  static thread_local bustia::entrada* buida_;
  // Set when the last await_ready on this thread found the mailbox empty
  // and sent the body to rest: where its draws stand, which the body, going
  // on on the same thread, takes back into repos_.
  static thread_local std::optional<aleatori::tram::estat> reposa_;

  // co_await agafa(): true with the next message in actual_; false once
  // the run has ended (messages still in are left, and nothing is held
  // back), when no message was there (recorded as the agent's failure), or
  // when the mailbox is empty and the body may rest (reposa_). A body that
  // may not rest suspends while the mailbox is empty and the run goes on.
  struct agafa {
    node& n;
    const calent& c;
    bool await_ready() {
      pres_ = n.pren(actual_);
      if (pres_) return true;
      // Nothing is held back by the agent while it waits or rests.
      n.deixa_tandes();
      if (n.ctx_.sim.acabada()) return true;
      reposa_ = n.repos_possible(c);
      return reposa_.has_value();
    }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    bool await_resume() noexcept;
  };

  friend class sortides;

  // Its row of results: its number and rank (before any message).
  void arrencada();
  // Its row, where its body counts its origins and deliveries as it makes
  // them, and its hand-offs passed on when the run ends (calent::passos).
  // Only its body writes it while the run lasts.
  resultat& fila() const { return ctx_.sim.llista_resultats(id()); }
  void processa(calent& c, missatge& e);
  // An entry holding a copy of e for a hand-off: the turn's emptied entry
  // (buida_) if it still has it, else one of the mailbox's reserve.
  bustia::entrada* entrada_per(const missatge& e);
  // The agent's tables, as taules_per made them: a view of its row of the
  // matrix and of c.
  taules_node taules(const calent& c) const;
  // The body's start (its tables), one turn (actual_), and its end once
  // the run is over or the body rests (its hand-offs passed on into its
  // row).
  void comenca(calent& c);
  void torn(calent& c);
  void acaba(const calent& c) noexcept;
  // Where the body's draws stand, when it may rest with its mailbox
  // empty: the executor lets it, it holds nothing but what the agent keeps
  // (no calent::rars), and its draws' place fits repos_.
  std::optional<aleatori::tram::estat> repos_possible(const calent& c) const {
    if (!ctx_.reposa || c.rar != nullptr) return std::nullopt;
    return c.random.desa();
  }
  // Runs (this->*f)(c); when it throws, records the failure in the run
  // (the message of a program error; otherwise as the agent's failure)
  // and returns false.
  bool protegit(void (node::*f)(calent&), calent& c) noexcept;
  // bustia::pren, from the coroutine's own code (the awaiter), where an
  // exception would end the program: a cold part or a list that cannot be
  // had is recorded in the run as the agent's memory failure, which ends
  // the run, and the agent takes no message.
  bool pren(missatge& e) noexcept;
  // Records `err` as the agent's failure; the same for a resumption that
  // found no message.
  void falla_agent(const std::exception& err) noexcept;
  void sense_missatge() noexcept;
  // Drops e here at the run's hop limit, recording the loss (`origen`: the
  // routing counted e as originated here on this visit).
  void perd(calent& c, missatge& e, bool origen);
  // Hands e on to `desti`, to itself at once and to another agent held back
  // with the agent's other hand-offs to it, so that a run of them costs the
  // receiver's intake one compare-and-swap.
  void envia(calent& c, const missatge& e, node& desti);
  // Hands in every run held back, in the order of each run's first
  // hand-off, and wakes the receivers that were waiting.
  void buida_tandes(retinguts_torn& r);
  // Before the agent waits: hands in, or leaves with its worker, every run
  // it holds.
  void deixa_tandes();
  // Hands in the run t, with indexes taken from `indexs` unless null, and
  // wakes its receiver if it was waiting.
  static void entra_tanda(const tanda_retinguda& t, reserva_indexs* indexs,
                          execucio::executor& executor);
  // The same for one of the agent's own runs: with its own indexes when
  // `ctx_.indexa` and the run is long enough to go in with them.
  void entra(const tanda_retinguda& t);

  const context_agents& ctx_;
  bustia bustia_;
  // Where its draws stand when no body holds them: written by a body that
  // rests, read by the next one (the executor's parked mark orders them).
  aleatori::tram::estat repos_;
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

  // For the workers of `lots`, `executor`'s capability; `remot`, if not
  // null, completes its own share of each worker's too.
  sortides(execucio::executor& executor, const execucio::capacitat_lots& lots,
           sortida_remota* remot = nullptr);

  // The worker whose thread calls, -1 outside the workers
  // (capacitat_lots::treballador_actual).
  int treballador_actual() const { return lots_.treballador_actual(); }

  // Joins `tandes`, in their order, to worker w's runs.
  // REQUIRES: on worker w's thread, in the body of an agent it runs.
  void difereix(unsigned w, std::span<const tanda_retinguda> tandes);

  void completa(unsigned treballador) override;

 private:
  struct alignas(64) sortida {
    std::array<tanda_retinguda, kMaxDestins> tandes;  // oldest first
    int num = 0;
    // The indexes the worker's runs go in with (bustia::posa_tanda_indexada).
    reserva_indexs indexs;
  };

  void entra(sortida& s, const tanda_retinguda& t);

  // Constant after construction.
  execucio::executor& executor_;
  const execucio::capacitat_lots& lots_;
  sortida_remota* const remot_;
  std::vector<std::unique_ptr<sortida>> sortides_;
};

}  // namespace trameliquorvand

// An agent's body (node::cos, whose one parameter is the agent) has its
// frame made by node::promesa.
template <>
struct std::coroutine_traits<execucio::cos, trameliquorvand::node&> {
  using promise_type = trameliquorvand::node::promesa;
};

#endif  // TRAMELIQUORVAND_NODE_H_

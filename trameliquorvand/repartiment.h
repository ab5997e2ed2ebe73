// The seam a run spread over several processes goes through: which nodes'
// agents this process holds (part_simulacio), where a hand-off to a node
// held elsewhere and a delivery counted elsewhere go (sortida_remota), and
// the steps of a run that the process holding the dialogue tells the others
// (repartiment). Without them (the default everywhere but the _mpi
// programs) a run holds every agent and none of these is called.
//
// Thread safety: see each class.
#ifndef TRAMELIQUORVAND_REPARTIMENT_H_
#define TRAMELIQUORVAND_REPARTIMENT_H_

#include <bit>
#include <cstdint>
#include <span>

namespace execucio {
class executor;
}  // namespace execucio

namespace trameliquorvand {

class estat_simulacio;
class tt;
struct missatge;
struct missatges_generats;
struct parametres_simulacio;

// Where the hand-offs to nodes of other processes go, and, in the
// processes that do not keep the monitor, the deliveries.
//
// Thread safety: passa() and lliura() from any agent's body, on any worker,
// at once; the implementation locks what it shares.
class sortida_remota {
 public:
  virtual ~sortida_remota() = default;
  // Hands e (hops, marks and all) to node `a`, which another process holds.
  // e's route record, if it has one, is this process's: it is given back
  // here, and e must not be used after the call.
  virtual void passa(missatge& e, std::int32_t a) = 0;
  // A delivery at node `id` after `distancia` hand-offs (perdut: a loss at
  // the hop limit), for the process that keeps the monitor. `missatge` is
  // the message's number when the run records its hops (registre_salts.h),
  // so that process's recorder is told the message's end; 0 otherwise.
  virtual void lliura(std::int32_t id, std::int64_t distancia,
                      std::int32_t missatge, bool perdut) = 0;
  // On an executor with a pool (executor::lots() not null), each worker w
  // calls this on its own thread between turns, every few turns and before
  // it can idle (execucio::pendents): what passa() held back on worker w's
  // thread must be on its way by the time it returns. By default nothing.
  virtual void completa(unsigned treballador) { (void)treballador; }
  // This process's agents of `sim` are started on `executor`: agents of
  // the seam's own may be started there too, which the run's end wakes and
  // espera() waits for as the others. By default none. The driver, before
  // any hand-off; throws what executor::inicia throws.
  virtual void inicia_agents(estat_simulacio& sim,
                             execucio::executor& executor) {
    (void)sim;
    (void)executor;
  }
};

// 64 nodes' worth of a process's map (mapa_agents): which of nodes
// 64b + 1..64b + 64 are its own (bit j for node 64b + j + 1), and how many of
// its own come before them.
struct bloc_mapa {
  std::uint64_t propis = 0;
  std::int32_t abans = 0;
};

// Which nodes' agents a process holds, and where each is: by default every
// node's, node k's at index k - 1. In a run spread over processes, any set
// of nodes (the parts of mpi/particio.h), its own ascending at indexes 0..,
// through two arrays its maker owns and keeps for as long as the run. The
// test on every hop reads 16 bytes for 64 nodes (a quarter of a byte a
// node, so that it stays in a processor's cache on large networks) rather
// than an index per node.
//
// Thread safety: constant; read from any thread.
class mapa_agents {
 public:
  mapa_agents() = default;
  // blocs[b] for nodes 64b + 1..64b + 64; nodes[i] the node of index i.
  // REQUIRES: the two agree; both outlive every copy of the map.
  mapa_agents(std::span<const bloc_mapa> blocs,
              std::span<const std::int32_t> nodes)
      : blocs_(blocs.data()),
        nodes_(nodes.data()),
        num_(static_cast<std::int32_t>(nodes.size())) {}

  // Every node's agent is here.
  bool tots() const { return blocs_ == nullptr; }
  // Node k's index here, or -1 when another process holds it.
  // REQUIRES: 1 <= k <= the network's nodes.
  std::int32_t index(std::int32_t k) const {
    if (blocs_ == nullptr) return k - 1;
    const auto i = static_cast<std::uint32_t>(k - 1);
    if ((blocs_[i >> 6].propis >> (i & 63) & 1) == 0) return -1;
    return index_propi(k);
  }
  // The same for a node known to be here, without the test.
  // REQUIRES: node k's agent is here.
  std::int32_t index_propi(std::int32_t k) const {
    if (blocs_ == nullptr) return k - 1;
    const auto i = static_cast<std::uint32_t>(k - 1);
    const bloc_mapa& b = blocs_[i >> 6];
    return b.abans +
           std::popcount(b.propis & ((std::uint64_t{1} << (i & 63)) - 1));
  }
  // The node of the agent at index i.
  std::int32_t node(std::int32_t i) const {
    return nodes_ == nullptr ? i + 1 : nodes_[i];
  }
  // The agents here, in a network of num_nodes nodes.
  std::int32_t num_agents(std::int32_t num_nodes) const {
    return blocs_ == nullptr ? num_nodes : num_;
  }

 private:
  const bloc_mapa* blocs_ = nullptr;
  const std::int32_t* nodes_ = nullptr;
  std::int32_t num_ = 0;
};

// The agents and rows one process holds. The default: all of them.
struct part_simulacio {
  mapa_agents agents;
  // The rows of the results table: every node's (the process that writes
  // the report), or only its agents', in the order of their indexes.
  bool totes_les_files = true;
  // Null: every hand-off stays here (`agents` is then every node).
  sortida_remota* remot = nullptr;
  // The deliveries go to `remot` instead of the monitor here.
  bool lliuraments_fora = false;
};

// The steps of a run that simula (simula.h) tells the other processes, in
// the process that holds the dialogue. Each is called once, in this order,
// as far as the run goes; a run that fails or is refused stops calling them
// and the caller of simula tells the others (the implementation's own
// business).
//
// Thread safety: the driver's thread of the one run it is given to.
class repartiment {
 public:
  virtual ~repartiment() = default;
  // The network has been read: it is shared, and this process's part
  // returned. `p` gives the run's parameters (protocol, messages, seed).
  virtual part_simulacio comparteix(const tt& matriu,
                                    const parametres_simulacio& p) = 0;
  // The messages are made and the run is not refused: the others start,
  // and the hand-offs between processes begin.
  virtual void comenca(estat_simulacio& sim) = 0;
  // The driver is about to wait for its agents: waits, without holding a
  // processor, for the run to end in every process (the executor's own
  // wait wakes at every agent that starts).
  virtual void espera_fi(estat_simulacio& sim) = 0;
  // Every agent here has ended (or the run failed): waits for the other
  // processes to end and brings their rows into sim.llista_resultats.
  // Also called, with the run stopped, when the driver leaves by an
  // exception after comenca.
  virtual void acaba(estat_simulacio& sim) = 0;
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_REPARTIMENT_H_

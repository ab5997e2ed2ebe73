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

#include <cstdint>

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

// The agents and rows one process holds. The default: all of them.
struct part_simulacio {
  // The agents of nodes primer..primer + num_agents - 1 (-1: every node).
  std::int32_t primer = 1;
  std::int32_t num_agents = -1;
  // The rows of the results table: nodes primera_fila..primera_fila +
  // num_files - 1 (-1: every node). The process that writes the report
  // holds them all, the others only their agents'.
  std::int32_t primera_fila = 1;
  std::int32_t num_files = -1;
  // Null: every hand-off stays here (num_agents is then every node).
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

// One run of the simulation, without the dialogue and without the report's
// key waits: the network load (with its echo and matrix when a console is
// given), the agents, the messages, the wait for the last delivery. Every
// front end starts runs here: the console program (executar), the tools,
// the benchmarks and the fuzz targets. Its outcome is a value, errors and
// refusals included, so nothing reads a run's figures back from its text.
//
// With the pool and one worker a run is a pure function of its parameters
// and seed: the same bytes on the console and the same outcome. With more
// workers, or a thread per agent, the routing's draws go to the agents in
// the order they ask for them (trameliquorvand.h).
//
// Thread safety: simula may run in several threads at once, each with its
// own parametres_simulacio (the file system and the recorder each belong to
// one run unless they lock what they hold); a run's own threads never
// outlive the call. An aturada may be told to stop from any thread.
#ifndef TRAMELIQUORVAND_SIMULA_H_
#define TRAMELIQUORVAND_SIMULA_H_

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/pagines_grans.h"
#include "base/sincronitzacio.h"
#include "executor/fil.h"
#include "llegir_fitxer/fitxers.h"
#include "trameliquorvand/registre_salts.h"
#include "trameliquorvand/repartiment.h"
#include "trameliquorvand/resultat.h"

namespace trameliquorvand {

class estat_simulacio;

// A way to stop runs from outside: atura() ends every run the handle is
// given to (parametres_simulacio::atura; several may run at once) through
// the run's own failure path, so its agents end and are joined and simula
// returns an error whose motiu is base::frases::simulacio_aturada(). Asked
// before a run's agents start, it stops the run there; asked while a
// network is being read, when the read is done. A request stays: every
// later run given the handle stops too.
//
// Thread safety: atura() and demanada() from any thread, any number of
// times. mutex_ guards the request and the runs the handle is linked to; it
// is taken before the runs' own locks, never after them.
class aturada {
 public:
  aturada() = default;
  aturada(const aturada&) = delete;
  aturada& operator=(const aturada&) = delete;

  void atura() EXCLUDES(mutex_);
  bool demanada() const EXCLUDES(mutex_);

 private:
  friend class vincle_aturada;  // simula.cc: links the handle to one run
  mutable base::mutex mutex_;
  bool demanada_ GUARDED_BY(mutex_) = false;
  // The runs given the handle, while they run.
  std::vector<estat_simulacio*> sims_ GUARDED_BY(mutex_);
};

// What runs the node agents: a pool of worker threads running every agent as
// a coroutine, or one thread per agent.
enum class tipus_executor { piscina, fil_per_agent };

struct parametres_simulacio {
  // The network file, read through `fitxers` with the console program's
  // checks and refusals; any length (the dialogue's field of 30 characters
  // is the dialogue's own limit).
  llegir_fitxer::sistema_fitxers& fitxers;
  std::string xarxa;
  // The dialogue cut the typed path to its field: a missing file's error
  // says so.
  bool xarxa_tallada = false;
  std::int32_t protocol = 1;        // 1 or 2 (kProtocols)
  std::int32_t num_missatges = 0;   // 0 or more
  std::uint64_t llavor = 0;         // the random source's seed
  // The hop limit: a message still travelling after this many hand-offs is
  // dropped and counted lost, and no run is refused (an unreachable or
  // circling message is simply lost at the limit). 0: no limit; then a run
  // some message could never finish is refused before the first hand-off.
  std::int64_t limit_salts = 0;
  tipus_executor executor = tipus_executor::piscina;
  unsigned treballadors = 0;  // pool workers; 0: one per processor the process may use
  // How the thread-per-agent executor starts its threads.
  execucio::inicia_fil_fn inicia_fil = execucio::inicia_fil_pila_petita;
  // How the pool starts its workers; empty: inicia_fil_pila_petita.
  execucio::inicia_fil_fn inicia_treballador = nullptr;
  // The run's console text (the "NUM NODES" and edge echo, the matrix, the
  // generated messages, the trace lines), byte for byte as the console
  // program prints it. Null: the run prints nothing and formats nothing.
  std::ostream* consola = nullptr;
  // Told every hand-off and delivery when set; it must outlive the call.
  registre_salts* salts = nullptr;
  // Keeps each generated message's source and destination in the outcome
  // (resum_execucio::rutes); off, the run keeps none.
  bool guarda_rutes = false;
  // Called before each large allocation ("matriu" before the adjacency
  // matrix, "missatge" before each generated message); a std::bad_alloc
  // thrown from it stands for memory that cannot be had. Empty: no check.
  std::function<void(std::string_view que)> abans_de_reservar = nullptr;
  // Stops the run when told to (aturada); null: the run ends only by
  // itself. It must outlive the call.
  aturada* atura = nullptr;
  // The run spread over processes, this one holding the dialogue
  // (repartiment.h); null: every agent here. It must outlive the call.
  repartiment* repartit = nullptr;
};

// What one run came to.
struct resum_execucio {
  enum class estat {
    error,    // the run failed before or during the simulation
    ok,       // every message was delivered
    refusat,  // some message could never arrive; no message was handed on
  };
  // One row of the report's table.
  using fila = ::trameliquorvand::resultat;
  estat resultat = estat::error;
  // Not ok: the error line, without the program's name and before any
  // escaping (base::visible makes it one line of plain text).
  std::string motiu;
  std::int32_t num_nodes = 0;      // 0 until the network has been read
  std::int64_t generats = 0;       // messages asked for
  // The node that made the run's last delivery (or, under a hop limit, its
  // last loss), whose report it is; 0: none.
  std::int32_t node_darrer = 0;
  // The summary as the run's last delivery left it: the report's figures.
  // With no message at all every figure is 0.
  std::int64_t circulant = 0;
  std::int64_t lliurats = 0;
  std::int64_t perduts = 0;  // dropped at the hop limit
  // The sum of the delivered messages' distances: every hand-off raises the
  // hop count of the message it carries, so this is every hand-off too.
  std::int64_t salts = 0;
  std::int64_t distancia_maxima = 0;
  float distancia_mitjana = 0.0f;  // single precision, as the report shows it
  // Ok only: one row per node, in the order of the report's table (ranked
  // by degree; node order when no message was asked for).
  base::vector_gran<fila> nodes;
  // A copy of `nodes` by node number, the order of the per-node CSV.
  std::vector<fila> nodes_per_numero() const;
  // With guarda_rutes, once the messages are made (refused runs included):
  // each message's source and destination, in the order generated.
  struct ruta {
    std::int32_t origen = 0;
    std::int32_t desti = 0;
    friend bool operator==(const ruta&, const ruta&) = default;
  };
  std::vector<ruta> rutes;
};

// Runs one simulation. Never throws for the run's own failures: an error
// and a refusal come back in the outcome, with whatever the run printed to
// the console before it left there. The console's state is the caller's to
// check.
resum_execucio simula(const parametres_simulacio& p);

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_SIMULA_H_

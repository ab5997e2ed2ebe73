// The whole program as a function: the dialogue, one run (simula.h), the
// report with its key waits and the results file. Everything it touches is
// passed in (its streams, its seed, where its files live, what runs the
// agents), so tests run whole sessions in-process. One seed always generates the same messages. With
// the pool and one worker a run is a pure function of its input and seed:
// the same seed gives the same bytes on the console and in resultats.txt.
// With more workers, or a thread per agent, the routing's draws go to the
// agents in the order they ask for them, so protocol 1's routes (and
// protocol 2's random hops) differ from one run to the next, and with them
// the order of the trace lines and the hand-off counts.
//
// Thread safety: executar may run in several threads at once, each with its
// own entorn; a run's own threads never outlive the call.
#ifndef TRAMELIQUORVAND_TRAMELIQUORVAND_H_
#define TRAMELIQUORVAND_TRAMELIQUORVAND_H_

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "executor/fil.h"
#include "llegir_fitxer/fitxers.h"
#include "trameliquorvand/simula.h"

namespace trameliquorvand {

// A plain std::thread, with the system's default stack.
execucio::fil inicia_fil_estandard(std::function<void()> cos);

struct entorn {
  std::istream& entrada;
  std::ostream& sortida;
  std::ostream& errors;
  std::uint64_t llavor = 0;
  llegir_fitxer::sistema_fitxers& fitxers;  // the network and resultats.txt
  tipus_executor executor = tipus_executor::piscina;
  unsigned treballadors = 0;  // pool workers; 0: one per processor the process may use
  // How the thread-per-agent executor starts its threads.
  execucio::inicia_fil_fn inicia_fil = execucio::inicia_fil_pila_petita;
  // How the pool starts its workers; empty: inicia_fil_pila_petita.
  execucio::inicia_fil_fn inicia_treballador = nullptr;
  // Called before each large allocation ("matriu" before the adjacency
  // matrix, "missatge" before each generated message); a std::bad_alloc
  // thrown from it stands for memory that cannot be had. Empty: no check.
  std::function<void(std::string_view que)> abans_de_reservar = nullptr;
  // When set, filled with the run's outcome before executar returns; an
  // error the session ends in (the results file, the console) is its motiu.
  // For tests that hold a session to the run API (simula.h).
  resum_execucio* resum = nullptr;
  // The run spread over processes, this one holding the dialogue
  // (repartiment.h); null: every agent here.
  repartiment* repartit = nullptr;
};

inline constexpr char kNomPrograma[] = "trameliquorvand";

// Runs the program once. Returns the exit status: 0 when the run ended
// normally (the report and the results file complete, or no message at all),
// 1 after an error, which is written as one line on `errors`.
int executar(const entorn& e);

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_TRAMELIQUORVAND_H_

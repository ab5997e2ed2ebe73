// estres: many whole simulations in-process, one after another, on random
// networks (tools/estres/casos.h): both protocols, 0 to a few thousand
// messages, on the pool with 1 to 16 workers or with a thread per agent,
// the operator's answers typed with assorted line ends. Every run is
// checked by comprovacio::comprova (see fuzz/comprovacio.h for the
// invariants); one run in ten instead has the memory for its k-th message
// refused, and must end in that error with k - 1 message lines, no hand-off
// and no results file. The first violation stops the program with a
// description and the case. mpi/estres_mpi.cc draws the same cases and
// spreads each run over an MPI job's processes.
//
//   estres [--execucions N] [--segons S] [--llavor L] [--salts H]
//          [--termini T]
//
// It stops after N runs or S seconds, whichever comes first (defaults: 1000
// runs, 60 s). H bounds the expected hand-offs of one run (default 200000)
// by lowering its message count on networks where walks are long. A run
// that has not ended after T seconds (default 300) counts as hung.
// Exit status: 0 when every run held, 1 on a violation or a run that did not
// end within a generous deadline, 2 for bad arguments.
#include <iostream>

#include "tools/estres/bucle.h"

int main(int argc, char** argv) {
  const auto o = estres::llegeix_opcions(argc, argv);
  if (!o) {
    std::cerr << estres::us("estres") << '\n';
    return 2;
  }
  return estres::estressa(*o, {.nom = "estres",
                               .casos = {},
                               .ambit = {},
                               .com = {},
                               .executa = [](const estres::cas& c) {
                                 return estres::executa_cas(c);
                               }});
}

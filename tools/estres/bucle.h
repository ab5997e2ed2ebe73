// The stress programs' loop: cases drawn one after another from the stress
// seed (casos.h), each run by the program's own means and checked by
// comprovacio::comprova (fuzz/comprovacio.h), or, for a case whose memory
// is refused mid-way, by comprova_fallada. The first violation stops the
// loop with a description and the case; a run that does not end within the
// deadline stops the process.
//
// Thread safety: one loop per process, on its calling thread; each run on a
// thread of its own (executa_amb_termini).
#ifndef TOOLS_ESTRES_BUCLE_H_
#define TOOLS_ESTRES_BUCLE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "fuzz/comprovacio.h"
#include "tools/estres/casos.h"
#include "trameliquorvand/repartiment.h"

namespace estres {

// The command line: [--execucions N] [--segons S] [--llavor L] [--salts H]
// [--termini T]. The loop stops after N runs or S seconds, whichever comes
// first; H bounds the expected hand-offs of one run; a run that has not
// ended after T seconds counts as hung.
struct opcions {
  std::int64_t execucions = 1000;
  std::int64_t segons = 60;
  std::int64_t llavor = 1;
  std::int64_t salts = 200000;
  std::int64_t termini = 300;
};

// Nothing when an option is unknown, lacks its value or its value is not a
// whole number.
std::optional<opcions> llegeix_opcions(int argc, char** argv);

// The usage line for `programa`.
std::string us(const std::string& programa);

// Runs `cos` on a thread of its own and waits for it at most `termini`.
// `acabada` says whether it ended; when it did not, the thread is left
// running (detached, writing into memory it shares) and the caller must end
// the process. REQUIRES: what `cos` refers to lives until the process ends.
comprovacio::execucio executa_amb_termini(
    std::function<comprovacio::execucio()> cos, std::chrono::seconds termini,
    bool& acabada);

// The console program in-process on the case's answers and network file,
// its k-th message's memory refused when the case says so; its run spread
// over processes through `repartit` when given (repartiment.h).
comprovacio::execucio executa_cas(const cas& c,
                                  trameliquorvand::repartiment* repartit =
                                      nullptr);

// A run whose k-th message could not be had: that error alone, the k - 1
// messages before it printed, nothing handed on, no results file.
std::optional<std::string> comprova_fallada(const cas& c,
                                            const comprovacio::execucio& r);

// What a stress program gives the loop.
struct programa {
  std::string nom;  // in front of every line it prints
  abast casos;      // what its cases may take
  // Where the runs go, in the summary and each case's description ("spread
  // over 3 processes"); empty: this process.
  std::string ambit;
  // How the case is run, in its description ("the console program's
  // session"); empty: nothing said.
  std::function<std::string(const cas&)> com;
  // Runs the case to its end. Called on a thread of its own; it must
  // refer only to what lives until the process ends.
  std::function<comprovacio::execucio(const cas&)> executa;
};

// The loop: returns 0 when every run held (after a summary line on
// standard output), 1 on the first violation (described on standard error).
// A hung run is described and the process ends with status 1 at once.
int estressa(const opcions& o, const programa& p);

}  // namespace estres

#endif  // TOOLS_ESTRES_BUCLE_H_

// The messages of a run: drawn and printed all at once, then handed one by one
// to their source nodes in the order printed.
//
// Thread safety: the driver's thread only. The agents are running meanwhile
// but hold no message before the first hand-off.
#ifndef TRAMELIQUORVAND_GENERADOR_H_
#define TRAMELIQUORVAND_GENERADOR_H_

#include <functional>
#include <vector>

#include "trameliquorvand/analisi.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/missatge.h"

namespace trameliquorvand {

// The messages made, in the order made. Every field but the route is the
// same in all of them as they leave the generator (no hop, not yet counted
// as originated, no marks), so each is held as its route alone.
struct missatges_generats {
  std::vector<ruta_missatge> taula_generats;
};

// Draws every message (source, then destination, from 1..num_nodes) and
// prints "GENERADOR DE MISSATGES" and one line per message. `abans` runs
// before each message's allocations and may throw std::bad_alloc.
void genera(estat_simulacio& sim, missatges_generats& g,
            const std::function<void()>& abans = {});

// Hands every message to its source node in generation order, through the
// part's seam (sim.part.remot) when another process holds the source; stops
// early if the run has been stopped.
void injecta(estat_simulacio& sim, missatges_generats& g);

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_GENERADOR_H_

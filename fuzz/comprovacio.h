// Checks of one finished run against what can be known from its network and
// its own output, shared by the stress program (tools/estres) and the
// whole-run fuzz target. Nothing here runs the program's own routing or
// analysis code: the expected figures are worked out again from the network
// as it was written and from the messages the run printed.
//
// What is checked, for a run that ended with status 0:
//  - stderr is empty; no "Error relacionat amb memoria" line;
//  - the header is echoed with N, every edge line is echoed in order, and the
//    printed adjacency matrix is the one the edges give (self loops on the
//    diagonal, repeated edges once);
//  - one generated line per message, sources and destinations in 1..N;
//  - every message delivered exactly once: the trace lines per node equal the
//    generated messages addressed to it;
//  - the summary: generated = received = the messages asked for, circulating 0;
//  - the table on the console and the rows of resultats.txt are the same N
//    rows, ids 1..N once each, ranks non-increasing, each rank the node's
//    degree, mis_origen and mis_desti the generated messages from and to the
//    node;
//  - distances: under protocol 1 every hand-off counts as passing on, so the
//    sum of distances S is the sum of mis_intermediari; under protocol 2 the
//    source's first hand-off does not count, so S is that sum plus the
//    messages whose source differs from their destination. Then the printed
//    average must be float(S) / float(M) as the report rounds it, the printed
//    maximum D must satisfy D <= S <= M * D, S is at least the sum and D at
//    least the largest of the shortest-path distances of the messages; under
//    protocol 1 a node hands on at least once each message it sends
//    elsewhere; under protocol 2 the messages whose whole route needs no
//    random hop have an exact distance and exact hand-offs per node, which
//    bound the totals from below (and fix them when every route is of that
//    kind);
//  - the run had to be possible: every message can be delivered for certain.
// For a run that ended with status 1 after the messages were drawn: exactly
// one stderr line "trameliquorvand: ...", naming the first message that could
// never be delivered and why, no trace line, no report, no results file.
//
// The figures are this file's own, not the program's table of protocols: it
// knows protocols 1 and 2, and the stress program and the whole-run fuzz
// target draw only those. A new protocol needs its figures here first.
//
// Thread safety: pure functions.
#ifndef FUZZ_COMPROVACIO_H_
#define FUZZ_COMPROVACIO_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "llegir_fitxer/xarxa.h"
#include "trameliquorvand/prova/execucio.h"

namespace comprovacio {

// A network as written to its file: node count and the edge lines in order,
// self loops and repeats included.
using llegir_fitxer::xarxa;

// What a run left: exit status, stdout, stderr, resultats.txt.
using execucio = trameliquorvand::prova::resultat_execucio;

struct ruta {
  std::int32_t font = 0;
  std::int32_t desti = 0;
};

// The first message (1-based, in order) that cannot be delivered for certain
// under `protocol`, and whether that is for want of any path.
struct impossible {
  std::int64_t numero = 0;
  bool sense_cami = false;
};
std::optional<impossible> primer_impossible(const xarxa& x,
                                            std::int32_t protocol,
                                            const std::vector<ruta>& rutes);

// The error contract: exactly one line, "trameliquorvand: " in front.
// Returns what is wrong, or nothing.
std::optional<std::string> comprova_linia_error(const std::string& errors);

// Checks a run of `missatges` messages under `protocol` on `x` whose dialogue
// was answered in full (and whose network file was valid). Returns the first
// violated invariant, or nothing. When `refusada` is given it is set to
// whether the run was (rightly) refused before the first hand-off.
std::optional<std::string> comprova(const xarxa& x, std::int32_t missatges,
                                    std::int32_t protocol, const execucio& r,
                                    bool* refusada = nullptr);

}  // namespace comprovacio

#endif  // FUZZ_COMPROVACIO_H_

// The cases the stress programs draw: a random network of one of the
// families (rings, grids, stars, complete graphs, preferential attachment,
// sparse random graphs, and graphs of scattered edges around a hub) with
// self loops, repeated and reversed edges, isolated nodes and assorted line
// ends added to its file; a protocol, 0 to a few thousand messages, a seed,
// the executor and its workers, the operator's answers, and sometimes a
// message whose memory is refused.
//
// Thread safety: pure functions of the generator they are given.
#ifndef TOOLS_ESTRES_CASOS_H_
#define TOOLS_ESTRES_CASOS_H_

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "fuzz/comprovacio.h"
#include "tools/genera_xarxa_lib.h"
#include "trameliquorvand/simula.h"

namespace estres {

struct cas {
  trameliquorvand::tipus_executor executor =
      trameliquorvand::tipus_executor::piscina;
  unsigned treballadors = 0;
  std::int32_t falla_missatge = 0;  // refuse this message's memory; 0: none
  comprovacio::xarxa x;
  std::string fitxer;  // the network file as written
  std::string familia;
  std::int32_t missatges = 0;
  std::int32_t protocol = 1;
  std::uint64_t llavor = 0;
  std::string entrada;  // standard input
};

// What a program's runs can take beside the network, protocol, messages,
// seed and pool workers, which every case draws.
struct abast {
  bool fil_per_agent = true;  // a thread per agent, one case in four
  bool fallades = true;       // memory refused mid-way, one case in ten
  bool dialeg = true;         // the answers are typed (cas::entrada)
};

// A case whose expected hand-offs stay near `salts` (its message count is
// lowered on networks where walks are long). REQUIRES: salts >= 1.
// The same generator state and `a` give the same case.
cas nou_cas(generador_xarxes::generador_aleatori& g, std::int64_t salts,
            const abast& a);

// For entorn::abans_de_reservar: refuses (std::bad_alloc) the memory of
// the case's falla_missatge-th message, counted over the copies of the
// hook; empty when the case refuses none.
std::function<void(std::string_view que)> refusa_memoria(const cas& c);

// The case, for a report on standard error: network, messages, protocol,
// seed, executor, the refused message, stdin (when the case has one) and
// the network file.
void descriu(std::ostream& o, const cas& c);

}  // namespace estres

#endif  // TOOLS_ESTRES_CASOS_H_

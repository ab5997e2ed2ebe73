// The routing decision of one node for one message, by either protocol: a
// plain function of the node's tables, the message and the random source, so
// it can be checked without threads. It updates the message (origen, dist_max
// and the route record) and says what the node must do next.
//
// Thread safety: the functions touch only their arguments and draw from the
// thread-safe random source.
#ifndef TRAMELIQUORVAND_ENCAMINAMENT_H_
#define TRAMELIQUORVAND_ENCAMINAMENT_H_

#include <cstdint>
#include <vector>

#include "random/random.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/missatge.h"

namespace trameliquorvand {

inline constexpr std::int32_t kRandomWalk = 1;
inline constexpr std::int32_t kInteligent = 2;

// What a node knows about itself after its start-up.
struct taules_node {
  std::int32_t id = 0;
  std::vector<std::int32_t> veins;  // the neighbours, ascending
  std::int32_t vei_mes_rang = 0;    // 0 when there is no neighbour
  std::int32_t rang() const { return static_cast<std::int32_t>(veins.size()); }
};

// The neighbours of `id` from its row, and among them the one of highest rank
// (the lowest number among equals). Ranks are read from the matrix's row
// counts, so no neighbour's row is scanned.
taules_node calcula_taules(std::int32_t id, const tt& matriz);

struct decisio {
  enum class accio {
    lliura,    // the message is for this node
    passa,     // hand it to `seguent`
    encallat,  // it must go on, but the node has no neighbour
  };
  accio que = accio::lliura;
  std::int32_t seguent = 0;
  bool origen = false;      // count it as originated here
  bool compta_pas = false;  // count the hand-off as passing on
};

decisio randomwalk(const taules_node& t, missatge& e, aleatori::tram& g);
decisio inteligent(const taules_node& t, missatge& e, aleatori::tram& g);

// REQUIRES: protocol is kRandomWalk or kInteligent.
inline decisio encamina(std::int32_t protocol, const taules_node& t,
                        missatge& e, aleatori::tram& g) {
  return protocol == kRandomWalk ? randomwalk(t, e, g) : inteligent(t, e, g);
}

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_ENCAMINAMENT_H_

// The accounting a node does while it processes a message: origins and
// hand-offs in its own counters, and deliveries, which also update the
// statistics monitor and print the trace line. The counters reach the node's
// row of the results table once, when its agent ends (publica): a write per
// hop to a table that every processor writes would cost a cache miss a hop,
// and only the report, after every agent has ended, reads the rows.
//
// Thread safety: each function is called by the node's own agent only.
// Deliveries are made one at a time under the run's delivery lock, each
// whole, so deliveries at different nodes never interleave; lliura() waits
// until its own has been made, by its thread or by the one that held the
// lock meanwhile.
#ifndef TRAMELIQUORVAND_COMPTABILITAT_H_
#define TRAMELIQUORVAND_COMPTABILITAT_H_

#include <cstdint>

#include "trameliquorvand/estat.h"
#include "trameliquorvand/missatge.h"

namespace trameliquorvand {

inline constexpr char kTraca[] = "REP UN MISSATGE PER A ELL";

// A node's own counters and the values its latest delivery left.
struct comptadors_node {
  std::int64_t mis_origen = 0;
  std::int64_t mis_inter = 0;
  std::int64_t mis_desti = 0;
  std::int64_t m_cir = 0;
  std::int64_t m_reb = 0;
  std::int64_t dist_mitj_ant = 0;
  float dist_mitj = 0.0f;
};

inline void compta_origen(comptadors_node& c) { ++c.mis_origen; }
inline void compta_pas(comptadors_node& c) { ++c.mis_inter; }

// Writes the counts of origins, hand-offs and deliveries into row id.
void publica(estat_simulacio& sim, std::int32_t id, const comptadors_node& c);

// Delivers e at node id. Returns true when it was the run's last message.
bool lliura(estat_simulacio& sim, std::int32_t id, const missatge& e,
            comptadors_node& c);

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_COMPTABILITAT_H_

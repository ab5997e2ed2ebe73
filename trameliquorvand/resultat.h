// One node's row of a run's results: the per-node record the report's table
// and resultats.txt show.
#ifndef TRAMELIQUORVAND_RESULTAT_H_
#define TRAMELIQUORVAND_RESULTAT_H_

#include <cstdint>

namespace trameliquorvand {

struct resultat {
  std::int32_t rang = 0;  // the node's degree
  std::int32_t id = 0;    // the node's number
  std::int64_t mis_origen = 0;
  std::int64_t mis_intermediari = 0;  // hand-offs counted as passing on
  std::int64_t mis_desti = 0;
  bool operator==(const resultat&) const = default;
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_RESULTAT_H_

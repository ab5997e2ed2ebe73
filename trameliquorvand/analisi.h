// Decides, before the first hand-off, whether every generated message can be
// delivered, so that a run that could never end is refused at once.
// Under the random walk a message arrives exactly when its destination is
// reachable from its source. Under the highest-rank protocol the route is
// fixed between two random hops; a message is certain to arrive exactly when
// every state it can reach can still reach a delivery.
//
// Thread safety: pure functions of their arguments.
#ifndef TRAMELIQUORVAND_ANALISI_H_
#define TRAMELIQUORVAND_ANALISI_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "trameliquorvand/matriu.h"

namespace trameliquorvand {

struct ruta_missatge {
  std::int32_t font = 0;
  std::int32_t desti = 0;
};

struct missatge_impossible {
  std::int64_t numero = 0;  // 1-based, in generation order
  ruta_missatge ruta;
  bool sense_cami = false;  // false: it can circle forever
};

// The first message, in the given order, that can never be delivered, by the
// check the protocol's description names (comprovacio_previa). The path
// check takes one pass over the network; the check for circling one more,
// then work of about each distinct destination's degree, more only where a
// source's first chain does not deliver.
// REQUIRES: protocol_de(protocol) has a value.
std::optional<missatge_impossible> busca_missatge_impossible(
    const tt& matriu, std::int32_t protocol,
    std::span<const ruta_missatge> missatges);
inline std::optional<missatge_impossible> busca_missatge_impossible(
    const tt& matriu, std::int32_t protocol,
    const std::vector<ruta_missatge>& missatges) {
  return busca_missatge_impossible(matriu, protocol,
                                   std::span<const ruta_missatge>(missatges));
}

// The error line for it.
std::string descriu(const missatge_impossible& m, std::int32_t protocol);

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_ANALISI_H_

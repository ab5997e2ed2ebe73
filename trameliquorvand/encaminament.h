// The routing protocols: the routing decision of one node for one message,
// a plain function of the node's tables, the message and the node's draws, so
// it can be checked without threads; and the one description of every
// protocol (its number, its name, its routing function, the check a run needs
// before the first hand-off, its label in the report).
//
// Adding a protocol is one enumerator in num_protocol, its routing function,
// its entry in kProtocols and its case in descripcio() and protocol_de()
// (the compiler flags a switch that misses it), and its tests; the dialogue
// then accepts it.
//
// Thread safety: the functions touch only their arguments; the draws come
// from a tram, which belongs to the calling thread.
#ifndef TRAMELIQUORVAND_ENCAMINAMENT_H_
#define TRAMELIQUORVAND_ENCAMINAMENT_H_

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "random/random.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/missatge.h"

namespace trameliquorvand {

// What a node knows about itself after its start-up.
struct taules_node {
  std::int32_t id = 0;
  // The neighbours, ascending: a view of the matrix's own row, which must
  // outlive the tables. One array read by every agent, never written while
  // they run, instead of a copy per agent on the heap beside blocks that
  // other processors write.
  std::span<const std::int32_t> veins;
  std::int32_t vei_mes_rang = 0;    // 0 when there is no neighbour
  std::int32_t num_n = 0;           // the network's node count
  // Under a protocol that asks at every hop whether the destination is a
  // neighbour (taules_per), a node with many neighbours also has them as one
  // bit per node id (bit v set when v is a neighbour), no larger than its
  // row: at a hub of thousands a binary search of the row spent most of
  // that in mispredicted branches. num_n / 64 + 1 words, or null; owned by
  // bits_propis when taules_per made them, else by whoever keeps them (an
  // agent keeps them in its private state and its tables are a view made
  // at each hop).
  const std::uint64_t* bits_veins = nullptr;
  std::unique_ptr<std::uint64_t[]> bits_propis;
  std::int32_t rang() const { return static_cast<std::int32_t>(veins.size()); }
  bool es_vei(std::int32_t v) const;
};

// The neighbours of `id` from its adjacency list, and among them the one of
// highest rank (the lowest number among equals). Ranks are the lists'
// lengths, so the work is the node's own degree.
// REQUIRES: matriz outlives the tables (they view its rows).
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

// The protocols, by the number the operator types.
enum class num_protocol : std::int32_t { randomwalk = 1, inteligent = 2 };

// Every protocol, in the order of their numbers (1, 2, ...).
inline constexpr num_protocol kProtocols[] = {num_protocol::randomwalk,
                                              num_protocol::inteligent};

constexpr std::int32_t numero(num_protocol p) {
  return static_cast<std::int32_t>(p);
}

// What must hold for a run to be sure to end, checked for every message
// before the first hand-off.
enum class comprovacio_previa {
  cami,           // a path joins its source to its destination
  cami_i_voltes,  // that, and the route cannot circle forever
};

struct descripcio_protocol {
  const char* nom;  // as the dialogue names it
  decisio (*encamina)(const taules_node&, missatge&, aleatori::tram&);
  comprovacio_previa comprovacio;
  const char* etiqueta_mitjana;  // the report's average distance line
  // At every hop it asks whether the destination is a neighbour (es_vei).
  bool busca_entre_veins;
  // It routes by the neighbour of highest rank (taules_node::vei_mes_rang).
  bool segueix_el_vei_mes_rang;
};

constexpr descripcio_protocol descripcio(num_protocol p) {
  switch (p) {
    case num_protocol::randomwalk:
      return {"randomwalk", &randomwalk, comprovacio_previa::cami,
              "     DISTANCIA MITJANA :                        ", false,
              false};
    case num_protocol::inteligent:
      return {"inteligent", &inteligent, comprovacio_previa::cami_i_voltes,
              "     DISTANCIA MITJANA :                          ", true,
              true};
  }
  std::abort();  // not a protocol: a caller broke its REQUIRES
}

// The protocol numbered `n`, if there is one.
constexpr std::optional<num_protocol> protocol_de(std::int32_t n) {
  const auto p = static_cast<num_protocol>(n);
  switch (p) {
    case num_protocol::randomwalk:
    case num_protocol::inteligent:
      return p;
  }
  return std::nullopt;
}

// kProtocols holds exactly the numbers protocol_de accepts, in order.
constexpr bool protocols_en_ordre() {
  constexpr auto n = static_cast<std::int32_t>(std::size(kProtocols));
  for (std::int32_t k = -1; k <= n + 2; ++k) {
    const bool dins = k >= 1 && k <= n;
    if (protocol_de(k).has_value() != dins) return false;
    if (dins && numero(kProtocols[k - 1]) != k) return false;
  }
  return true;
}
static_assert(protocols_en_ordre());

// The run's protocol is carried as its number.
// REQUIRES: protocol_de(protocol) has a value.
constexpr descripcio_protocol descripcio(std::int32_t protocol) {
  return descripcio(static_cast<num_protocol>(protocol));
}

// An agent's tables for routing by `protocol`: calcula_taules, and the
// neighbour bits where the protocol asks for them.
// REQUIRES: protocol_de(protocol) has a value; matriz outlives the tables.
taules_node taules_per(std::int32_t protocol, std::int32_t id, const tt& matriz);

// REQUIRES: protocol_de(protocol) has a value.
inline decisio encamina(std::int32_t protocol, const taules_node& t,
                        missatge& e, aleatori::tram& g) {
  return descripcio(protocol).encamina(t, e, g);
}

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_ENCAMINAMENT_H_

/*
 * Builds a node's routing tables from the adjacency matrix and decides, one hop at a time, where a
 * message goes next. taules_per starts from calcula_taules and may add a bit set, which es_vei
 * then uses instead of its binary search. Both routing functions settle the origin first and then
 * test for arrival. They update the message's own distance and marks, and return the rest as a
 * decisio for the caller to carry out.
 */
#include "trameliquorvand/encaminament.h"

#include <algorithm>

namespace trameliquorvand {

taules_node calcula_taules(std::int32_t id, const tt& matriz) {
  taules_node t;
  t.id = id;
  t.num_n = matriz.num_nodes();
  t.veins = matriz.veins(id);
  std::int32_t max = 0;
  for (std::int32_t v : t.veins) {
    // The strict comparison over ascending ids keeps the lowest id among equal ranks.
    if (matriz.uns(v) > max) {
      max = matriz.uns(v);
      t.vei_mes_rang = v;
    }
  }
  return t;
}

taules_node taules_per(std::int32_t protocol, std::int32_t id,
                       const tt& matriz) {
  taules_node t = calcula_taules(id, matriz);
  const std::size_t paraules = static_cast<std::size_t>(t.num_n) / 64 + 1;
  // The bits are built only when they take no more bytes than the row: with 1000 nodes, 16 words
  // are 128 bytes, so a node needs at least 32 neighbours.
  if (descripcio(protocol).busca_entre_veins &&
      paraules * sizeof(std::uint64_t) <= t.veins.size_bytes()) {
    t.bits_propis = std::make_unique<std::uint64_t[]>(paraules);  // zeroed
    for (std::int32_t v : t.veins)
      t.bits_propis[static_cast<std::size_t>(v) / 64] |=
          std::uint64_t{1} << (static_cast<unsigned>(v) % 64);
    t.bits_veins = t.bits_propis.get();
  }
  return t;
}

bool taules_node::es_vei(std::int32_t v) const {
  if (bits_veins == nullptr)
    return std::binary_search(veins.begin(), veins.end(), v);
  const auto k = static_cast<std::size_t>(v);
  // A negative id converts to a huge k and fails the range test before the array is read.
  return k / 64 <= static_cast<std::size_t>(num_n) / 64 &&
         (bits_veins[k / 64] >> (k % 64) & 1) != 0;
}

namespace {

// The origin accounting is due at the source's first processing only.
bool marca_origen(const taules_node& t, missatge& e) {
  if (e.font != t.id || e.origen) return false;
  e.origen = true;
  return true;
}

std::int32_t vei_a_latzar(const taules_node& t, aleatori::tram& g) {
  return t.veins[static_cast<std::size_t>(g.positive_random(t.rang()) - 1)];
}

}  // namespace

decisio randomwalk(const taules_node& t, missatge& e, aleatori::tram& g) {
  decisio d;
  d.origen = marca_origen(t, e);
  if (e.desti == t.id) return d;
  if (t.veins.empty()) {
    d.que = decisio::accio::encallat;
    return d;
  }
  e.dist_max += 1;
  d.que = decisio::accio::passa;
  d.seguent = vei_a_latzar(t, g);
  d.compta_pas = true;  // every hand-off, the source's first one included
  return d;
}

decisio inteligent(const taules_node& t, missatge& e, aleatori::tram& g) {
  decisio d;
  d.origen = marca_origen(t, e);
  const bool primera_a_la_font = d.origen;
  if (e.desti == t.id) {
    esborra_marques(e);  // delivered: its record goes back to the pool
    return d;
  }
  d.que = decisio::accio::passa;
  // The source's first hand-off is not counted as a pass here, unlike in randomwalk.
  d.compta_pas = !primera_a_la_font;
  if (t.es_vei(e.desti)) {
    e.dist_max += 1;
    d.seguent = e.desti;
    return d;
  }
  if (t.veins.empty()) {
    d.que = decisio::accio::encallat;
    d.compta_pas = false;
    return d;
  }
  if (marcat(e, t.vei_mes_rang) != 1) {
    marca(e, t.vei_mes_rang, t.num_n);
    e.dist_max += 1;
    d.seguent = t.vei_mes_rang;
    return d;
  }
  // The highest-rank neighbour was already tried since the last random hop:
  // go to a random neighbour and forget the marks.
  const std::int32_t seguent = vei_a_latzar(t, g);
  e.dist_max += 1;
  // With the marks gone, the next node may try its highest-rank neighbour again, even one already
  // visited.
  esborra_marques(e);
  d.seguent = seguent;
  return d;
}

}  // namespace trameliquorvand

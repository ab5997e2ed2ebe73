#include "trameliquorvand/analisi.h"

#include <algorithm>
#include <limits>

#include "trameliquorvand/encaminament.h"

namespace trameliquorvand {
namespace {

using llista_nodes = std::vector<std::int32_t>;

// Node numbers are used as indices 1..N throughout; slot 0 is unused.
struct xarxa {
  std::int32_t n = 0;
  std::vector<llista_nodes> veins;
  std::vector<std::int32_t> vei_mes_rang;  // 0 for a node without neighbours
};

xarxa carrega(const tt& m) {
  xarxa x;
  x.n = m.num_nodes();
  x.veins.resize(static_cast<std::size_t>(x.n) + 1);
  x.vei_mes_rang.assign(static_cast<std::size_t>(x.n) + 1, 0);
  for (std::int32_t u = 1; u <= x.n; ++u) {
    taules_node t = calcula_taules(u, m);
    x.vei_mes_rang[u] = t.vei_mes_rang;
    x.veins[u] = std::move(t.veins);
  }
  return x;
}

std::vector<std::int32_t> components(const xarxa& x) {
  std::vector<std::int32_t> comp(static_cast<std::size_t>(x.n) + 1, 0);
  llista_nodes pila;
  std::int32_t num = 0;
  for (std::int32_t s = 1; s <= x.n; ++s) {
    if (comp[s] != 0) continue;
    comp[s] = ++num;
    pila.push_back(s);
    while (!pila.empty()) {
      const std::int32_t u = pila.back();
      pila.pop_back();
      for (std::int32_t v : x.veins[u])
        if (comp[v] == 0) {
          comp[v] = num;
          pila.push_back(v);
        }
    }
  }
  return comp;
}

// The chains of the highest-rank rule, which do not depend on the
// destination. From a node u with no marks the message follows f = vei_mes_rang
// until it meets a node already marked; it visits the tail from u to the
// cycle of f and the whole cycle, and takes its next random hop at fi[u]: u
// itself when u lies on the cycle, otherwise the cycle node whose f is the
// cycle's entry.
struct cadenes {
  std::vector<std::int32_t> cicle;  // cycle id of a cycle node, 0 on a tail
  std::vector<llista_nodes> nodes_cicle;  // by cycle id (from 1)
  llista_nodes ordre_cua;  // tail nodes, each after the node f leads it to
  std::vector<std::int32_t> fi;
  std::vector<bool> es_fi;
};

cadenes calcula_cadenes(const xarxa& x) {
  const auto mida = static_cast<std::size_t>(x.n) + 1;
  cadenes c;
  c.cicle.assign(mida, 0);
  c.nodes_cicle.emplace_back();
  c.fi.assign(mida, 0);
  c.es_fi.assign(mida, false);
  const auto& f = x.vei_mes_rang;
  // Colour the functional graph: 0 unseen, 1 on the current walk, 2 done.
  std::vector<char> color(mida, 0);
  std::vector<std::int32_t> entrada(mida, 0);  // the cycle entry of a node
  llista_nodes cami;
  for (std::int32_t s = 1; s <= x.n; ++s) {
    if (color[s] != 0 || f[s] == 0) continue;
    cami.clear();
    std::int32_t u = s;
    while (color[u] == 0) {
      color[u] = 1;
      cami.push_back(u);
      u = f[u];
    }
    std::size_t tall = cami.size();  // where the walk's own tail ends
    if (color[u] == 1) {
      // A new cycle: from u to the end of the walk.
      tall = static_cast<std::size_t>(
          std::find(cami.begin(), cami.end(), u) - cami.begin());
      const auto id = static_cast<std::int32_t>(c.nodes_cicle.size());
      c.nodes_cicle.emplace_back(cami.begin() + static_cast<long>(tall),
                                 cami.end());
      for (std::int32_t v : c.nodes_cicle.back()) {
        c.cicle[v] = id;
        entrada[v] = v;
        c.fi[v] = v;
      }
    }
    // The walk's tail, from the node nearest the cycle outwards.
    for (std::size_t i = tall; i-- > 0;) {
      const std::int32_t v = cami[i];
      const std::int32_t seg = f[v];
      entrada[v] = c.cicle[seg] != 0 ? seg : entrada[seg];
      c.ordre_cua.push_back(v);
    }
    for (std::int32_t v : cami) color[v] = 2;
  }
  // The end of a tail node: the cycle node whose f is its entry.
  std::vector<std::int32_t> anterior(mida, 0);
  for (std::size_t id = 1; id < c.nodes_cicle.size(); ++id)
    for (std::int32_t v : c.nodes_cicle[id]) anterior[f[v]] = v;
  for (std::int32_t v : c.ordre_cua) c.fi[v] = anterior[entrada[v]];
  for (std::int32_t u = 1; u <= x.n; ++u) {
    if (c.fi[u] == 0) continue;
    c.es_fi[c.fi[u]] = true;
  }
  return c;
}

// For one destination: which sources are certain to deliver. Every state
// right after a random hop leads to the hop point fi of its chain, and those
// are few (they lie on the cycles of f), so the states collapse onto a small
// graph of hop points: from point e the next state is any neighbour w of e,
// which either delivers along its chain or leads on to point fi[w]. The work
// for one destination is one pass over the nodes and one over the hop
// points' neighbours.
class analisi_desti {
 public:
  analisi_desti(const xarxa& x, const cadenes& c);

  // After this, segur(s) says whether a message from s to d always arrives.
  void calcula(std::int32_t d);
  bool segur(std::int32_t s) const;

 private:
  void marca_lliuraments(std::int32_t d);
  // Marks, backwards along the hop point graph from the points in `llavors`,
  // every point that can reach one of them.
  void enrere(std::vector<std::int32_t>& llavors, std::vector<char>& marca);

  const xarxa& x_;
  const cadenes& c_;
  // Constant after construction.
  llista_nodes punts_;                 // the hop points
  std::vector<std::int32_t> index_;    // node -> its index in punts_, or -1

  // For the current destination.
  std::vector<char> a_d_;     // the destination or one of its neighbours
  std::vector<char> lliura_;  // the chain from u delivers
  std::vector<char> directe_;  // a hop from the point can land on a delivery
  std::vector<llista_nodes> anteriors_;  // points that can hop to the point
  std::vector<char> bo_;      // can reach a delivery
  std::vector<char> dolent_;  // can reach a point that cannot
};

analisi_desti::analisi_desti(const xarxa& x, const cadenes& c)
    : x_(x), c_(c), index_(static_cast<std::size_t>(x.n) + 1, -1) {
  for (std::int32_t u = 1; u <= x.n; ++u)
    if (c.es_fi[u]) {
      index_[u] = static_cast<std::int32_t>(punts_.size());
      punts_.push_back(u);
    }
  const auto mida = static_cast<std::size_t>(x.n) + 1;
  a_d_.assign(mida, 0);
  lliura_.assign(mida, 0);
  anteriors_.resize(punts_.size());
}

void analisi_desti::marca_lliuraments(std::int32_t d) {
  std::fill(a_d_.begin(), a_d_.end(), 0);
  a_d_[d] = 1;
  for (std::int32_t v : x_.veins[d]) a_d_[v] = 1;
  std::fill(lliura_.begin(), lliura_.end(), 0);
  for (std::size_t id = 1; id < c_.nodes_cicle.size(); ++id) {
    const auto& cicle = c_.nodes_cicle[id];
    const bool toca = std::any_of(cicle.begin(), cicle.end(),
                                  [&](std::int32_t v) { return a_d_[v]; });
    for (std::int32_t v : cicle) lliura_[v] = toca;
  }
  for (std::int32_t v : c_.ordre_cua)
    lliura_[v] = a_d_[v] || lliura_[x_.vei_mes_rang[v]];
  lliura_[d] = 1;  // also a node without neighbours delivers to itself
}

void analisi_desti::enrere(std::vector<std::int32_t>& llavors,
                           std::vector<char>& marca) {
  marca.assign(punts_.size(), 0);
  for (std::int32_t i : llavors) marca[i] = 1;
  while (!llavors.empty()) {
    const std::int32_t i = llavors.back();
    llavors.pop_back();
    for (std::int32_t j : anteriors_[i])
      if (!marca[j]) {
        marca[j] = 1;
        llavors.push_back(j);
      }
  }
}

void analisi_desti::calcula(std::int32_t d) {
  marca_lliuraments(d);
  const auto k = punts_.size();
  directe_.assign(k, 0);
  for (auto& a : anteriors_) a.clear();
  for (std::size_t i = 0; i < k; ++i)
    for (std::int32_t w : x_.veins[punts_[i]]) {
      if (lliura_[w])
        directe_[i] = 1;
      else
        anteriors_[index_[c_.fi[w]]].push_back(static_cast<std::int32_t>(i));
    }
  std::vector<std::int32_t> llavors;
  for (std::size_t i = 0; i < k; ++i)
    if (directe_[i]) llavors.push_back(static_cast<std::int32_t>(i));
  enrere(llavors, bo_);
  for (std::size_t i = 0; i < k; ++i)
    if (!bo_[i]) llavors.push_back(static_cast<std::int32_t>(i));
  enrere(llavors, dolent_);
}

bool analisi_desti::segur(std::int32_t s) const {
  if (lliura_[s]) return true;
  if (c_.fi[s] == 0) return false;  // no neighbour: it can never move on
  return !dolent_[index_[c_.fi[s]]];
}

}  // namespace

std::optional<missatge_impossible> busca_missatge_impossible(
    const tt& matriu, std::int32_t protocol,
    const std::vector<ruta_missatge>& missatges) {
  if (missatges.empty()) return std::nullopt;
  const xarxa x = carrega(matriu);
  const std::vector<std::int32_t> comp = components(x);
  std::optional<missatge_impossible> primer;
  auto anota = [&](std::size_t i, bool sense_cami) {
    if (!primer || static_cast<std::int64_t>(i) + 1 < primer->numero)
      primer = missatge_impossible{static_cast<std::int64_t>(i) + 1,
                                   missatges[i], sense_cami};
  };
  for (std::size_t i = 0; i < missatges.size() && !primer; ++i)
    if (comp[missatges[i].font] != comp[missatges[i].desti]) anota(i, true);
  switch (descripcio(protocol).comprovacio) {
    case comprovacio_previa::cami:
      return primer;
    case comprovacio_previa::cami_i_voltes:
      break;
  }

  // Group the messages by destination so each destination is analysed once.
  std::vector<std::vector<std::size_t>> per_desti(
      static_cast<std::size_t>(x.n) + 1);
  for (std::size_t i = 0; i < missatges.size(); ++i)
    per_desti[missatges[i].desti].push_back(i);
  const cadenes c = calcula_cadenes(x);
  analisi_desti a(x, c);
  for (std::int32_t d = 1; d <= x.n; ++d) {
    if (per_desti[d].empty()) continue;
    // Only messages earlier than the first fault found so far can change it.
    if (primer && static_cast<std::int64_t>(per_desti[d].front()) + 1 >=
                      primer->numero)
      continue;
    a.calcula(d);
    for (std::size_t i : per_desti[d])
      if (!a.segur(missatges[i].font)) {
        anota(i, false);
        break;
      }
  }
  return primer;
}

std::string descriu(const missatge_impossible& m, std::int32_t protocol) {
  std::string s = "el missatge " + std::to_string(m.numero) + " (del node " +
                  std::to_string(m.ruta.font) + " al node " +
                  std::to_string(m.ruta.desti) + ") no es pot lliurar: ";
  if (m.sense_cami)
    return s + "no hi ha cap cami entre els nodes " +
           std::to_string(m.ruta.font) + " i " + std::to_string(m.ruta.desti);
  return s + "amb el protocol " + std::to_string(protocol) +
         " pot donar voltes per sempre en aquesta xarxa";
}

}  // namespace trameliquorvand

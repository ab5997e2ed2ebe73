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
  std::vector<llista_nodes> amb_fi;  // the nodes u whose fi[u] is the index
  std::vector<bool> es_fi;
};

cadenes calcula_cadenes(const xarxa& x) {
  const auto mida = static_cast<std::size_t>(x.n) + 1;
  cadenes c;
  c.cicle.assign(mida, 0);
  c.nodes_cicle.emplace_back();
  c.fi.assign(mida, 0);
  c.amb_fi.resize(mida);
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
    c.amb_fi[c.fi[u]].push_back(u);
    c.es_fi[c.fi[u]] = true;
  }
  return c;
}

// For one destination: which sources are certain to deliver.
class analisi_desti {
 public:
  analisi_desti(const xarxa& x, const cadenes& c) : x_(x), c_(c) {
    const auto mida = static_cast<std::size_t>(x.n) + 1;
    a_d_.assign(mida, false);
    lliura_.assign(mida, false);
    bo_.assign(mida, false);
    salt_bo_.assign(mida, false);
    dolent_.assign(mida, false);
    salt_dolent_.assign(mida, false);
  }

  // After this, segur(s) says whether a message from s to d always arrives.
  void calcula(std::int32_t d);
  bool segur(std::int32_t s) const { return !dolent_[s]; }

 private:
  void marca_lliuraments(std::int32_t d);
  // Walks the state graph backwards from the states in `llavors`, setting
  // `estat` on each state and `salt` on each random hop that reaches them.
  void enrere(llista_nodes& llavors, std::vector<bool>& estat,
              std::vector<bool>& salt);

  const xarxa& x_;
  const cadenes& c_;
  std::vector<bool> a_d_;     // the destination or one of its neighbours
  std::vector<bool> lliura_;  // the chain from u delivers
  std::vector<bool> bo_, salt_bo_;          // can reach a delivery
  std::vector<bool> dolent_, salt_dolent_;  // can reach a state that cannot
  llista_nodes cua_;
};

void analisi_desti::marca_lliuraments(std::int32_t d) {
  std::fill(a_d_.begin(), a_d_.end(), false);
  a_d_[d] = true;
  for (std::int32_t v : x_.veins[d]) a_d_[v] = true;
  std::fill(lliura_.begin(), lliura_.end(), false);
  for (std::size_t id = 1; id < c_.nodes_cicle.size(); ++id) {
    const auto& cicle = c_.nodes_cicle[id];
    const bool toca = std::any_of(cicle.begin(), cicle.end(),
                                  [&](std::int32_t v) { return a_d_[v]; });
    for (std::int32_t v : cicle) lliura_[v] = toca;
  }
  for (std::int32_t v : c_.ordre_cua)
    lliura_[v] = a_d_[v] || lliura_[x_.vei_mes_rang[v]];
  lliura_[d] = true;  // also a node without neighbours delivers to itself
}

void analisi_desti::enrere(llista_nodes& llavors, std::vector<bool>& estat,
                           std::vector<bool>& salt) {
  cua_.swap(llavors);
  for (std::int32_t u : cua_) estat[u] = true;
  while (!cua_.empty()) {
    const std::int32_t w = cua_.back();
    cua_.pop_back();
    // Every random hop from a neighbour e of w can land on w.
    for (std::int32_t e : x_.veins[w]) {
      if (!c_.es_fi[e] || salt[e]) continue;
      salt[e] = true;
      for (std::int32_t u : c_.amb_fi[e])
        if (!lliura_[u] && !estat[u]) {
          estat[u] = true;
          cua_.push_back(u);
        }
    }
  }
}

void analisi_desti::calcula(std::int32_t d) {
  marca_lliuraments(d);
  std::fill(bo_.begin(), bo_.end(), false);
  std::fill(salt_bo_.begin(), salt_bo_.end(), false);
  std::fill(dolent_.begin(), dolent_.end(), false);
  std::fill(salt_dolent_.begin(), salt_dolent_.end(), false);
  llista_nodes llavors;
  for (std::int32_t u = 1; u <= x_.n; ++u)
    if (lliura_[u]) llavors.push_back(u);
  enrere(llavors, bo_, salt_bo_);
  for (std::int32_t u = 1; u <= x_.n; ++u)
    if (!bo_[u]) llavors.push_back(u);
  enrere(llavors, dolent_, salt_dolent_);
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
  if (protocol != kInteligent) return primer;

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

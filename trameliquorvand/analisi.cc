#include "trameliquorvand/analisi.h"

#include <algorithm>
#include <limits>
#include <span>
#include <tuple>
#include <utility>

#include "trameliquorvand/encaminament.h"

namespace trameliquorvand {
namespace {

using llista_nodes = std::vector<std::int32_t>;

// Node numbers are used as indices 1..N throughout; slot 0 is unused. The
// neighbours are the matrix's own lists.
struct xarxa {
  const tt& m;
  std::int32_t n = 0;
  std::vector<std::int32_t> vei_mes_rang;  // 0 for a node without neighbours
  std::span<const std::int32_t> veins(std::int32_t u) const { return m.veins(u); }
};

xarxa carrega(const tt& m) {
  xarxa x{m, m.num_nodes(), {}};
  x.vei_mes_rang.assign(static_cast<std::size_t>(x.n) + 1, 0);
  for (std::int32_t u = 1; u <= x.n; ++u)
    x.vei_mes_rang[u] = calcula_taules(u, m).vei_mes_rang;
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
      for (std::int32_t v : x.veins(u))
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
//
// The tails form trees hanging from the cycle nodes (a tail node's parent is
// its f); entrada and sortida number them in depth-first order, so that the
// nodes whose chain passes through a tail node v are those numbered from
// entrada[v] to sortida[v].
struct cadenes {
  std::vector<std::int32_t> cicle;  // cycle id of a cycle node, 0 on a tail
  std::vector<llista_nodes> nodes_cicle;  // by cycle id (from 1)
  llista_nodes ordre_cua;  // tail nodes, each after the node f leads it to
  std::vector<std::int32_t> fi;
  std::vector<bool> es_fi;
  std::vector<std::int32_t> conca;    // the cycle id the chain ends on
  std::vector<std::int32_t> entrada;  // depth-first number
  std::vector<std::int32_t> sortida;  // the last number below the node
};

cadenes calcula_cadenes(const xarxa& x) {
  const auto mida = static_cast<std::size_t>(x.n) + 1;
  cadenes c;
  c.cicle.assign(mida, 0);
  c.nodes_cicle.emplace_back();
  c.fi.assign(mida, 0);
  c.es_fi.assign(mida, false);
  c.conca.assign(mida, 0);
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
        c.conca[v] = id;
        entrada[v] = v;
        c.fi[v] = v;
      }
    }
    // The walk's tail, from the node nearest the cycle outwards.
    for (std::size_t i = tall; i-- > 0;) {
      const std::int32_t v = cami[i];
      const std::int32_t seg = f[v];
      entrada[v] = c.cicle[seg] != 0 ? seg : entrada[seg];
      c.conca[v] = c.conca[seg];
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

  // Depth-first numbers of the trees of tails, each under its cycle node:
  // the children of a node as lists, the size of each subtree from the
  // leaves up (ordre_cua has every node after its parent), then the numbers.
  std::vector<std::int32_t> inici_fills(mida + 1, 0);
  for (std::int32_t v : c.ordre_cua) ++inici_fills[static_cast<std::size_t>(f[v]) + 1];
  for (std::size_t i = 1; i <= mida; ++i) inici_fills[i] += inici_fills[i - 1];
  llista_nodes fills(c.ordre_cua.size());
  {
    std::vector<std::int32_t> seguent(inici_fills.begin(), inici_fills.end() - 1);
    for (std::int32_t v : c.ordre_cua) fills[static_cast<std::size_t>(seguent[f[v]]++)] = v;
  }
  c.entrada.assign(mida, 0);
  c.sortida.assign(mida, 0);
  std::vector<std::int32_t> mida_arbre(mida, 1);
  for (std::size_t i = c.ordre_cua.size(); i-- > 0;) {
    const std::int32_t v = c.ordre_cua[i];
    mida_arbre[f[v]] += mida_arbre[v];
  }
  std::int32_t numero = 0;
  llista_nodes pila;
  for (std::size_t id = 1; id < c.nodes_cicle.size(); ++id)
    for (std::int32_t arrel : c.nodes_cicle[id]) {
      pila.push_back(arrel);
      while (!pila.empty()) {
        const std::int32_t u = pila.back();
        pila.pop_back();
        c.entrada[u] = ++numero;
        c.sortida[u] = numero + mida_arbre[u] - 1;
        for (std::int32_t k = inici_fills[u]; k < inici_fills[u + 1]; ++k)
          pila.push_back(fills[static_cast<std::size_t>(k)]);
      }
    }
  return c;
}

// For one destination d: which sources are certain to deliver. A chain
// delivers when it passes through d or one of d's neighbours (the set A), or
// when its cycle holds one: so the nodes whose chain delivers are the
// subtrees under A's tail nodes and whole basins of the cycles A touches,
// found from A alone, in time of d's degree.
//
// Every state right after a random hop leads to the hop point fi of its
// chain, and those are few (they lie on the cycles of f), so the states
// collapse onto a small graph of hop points: from point e the next state is
// any neighbour w of e, which either delivers along its chain or leads on to
// point fi[w]. The neighbours of the points are grouped once by the point
// they lead on to, each group by depth-first number: for a destination, a
// group is counted against A's subtrees by binary search, not walked. That
// graph is built only for a destination one of whose sources does not
// deliver along its first chain.
class analisi_desti {
 public:
  analisi_desti(const xarxa& x, const cadenes& c);

  // After this, lliura(s) says whether the chain from s delivers to d.
  // REQUIRES: 1 <= d <= N.
  void prepara(std::int32_t d);
  bool lliura(std::int32_t s) const;

  // After this, segur(s) says whether a message from s to d always arrives.
  // REQUIRES: prepara(d) came first.
  void calcula_punts();
  bool segur(std::int32_t s) const;

 private:
  void tria(std::int32_t a);
  // Marks, backwards along the hop point graph from the points in `llavors`,
  // every point that can reach one of them.
  void enrere(std::vector<std::int32_t>& llavors, std::vector<char>& marca);

  const xarxa& x_;
  const cadenes& c_;
  // The neighbours w of point `de` with fi[w] = point `a`, as depth-first
  // numbers from entrada[inici] to entrada[fi] of numeros_, ascending.
  struct grup {
    std::int32_t de, a, conca;
    std::size_t inici, fi;
  };

  // Constant after construction.
  llista_nodes punts_;                 // the hop points
  std::vector<std::int32_t> index_;    // node -> its index in punts_, or -1
  std::vector<grup> grups_;
  std::vector<std::int32_t> numeros_;

  // For the current destination.
  std::int32_t d_ = 0;
  std::vector<std::int32_t> tocat_;  // by cycle id: the last d that touched it
  // Depth-first ranges of A's tail nodes, sorted, none inside another.
  std::vector<std::pair<std::int32_t, std::int32_t>> trams_;
  std::vector<char> directe_;  // a hop from the point can land on a delivery
  std::vector<llista_nodes> anteriors_;  // points that can hop to the point
  std::vector<char> bo_;      // can reach a delivery
  std::vector<char> dolent_;  // can reach a point that cannot
};

analisi_desti::analisi_desti(const xarxa& x, const cadenes& c)
    : x_(x),
      c_(c),
      index_(static_cast<std::size_t>(x.n) + 1, -1),
      tocat_(c.nodes_cicle.size(), 0) {
  for (std::int32_t u = 1; u <= x.n; ++u)
    if (c.es_fi[u]) {
      index_[u] = static_cast<std::int32_t>(punts_.size());
      punts_.push_back(u);
    }
  anteriors_.resize(punts_.size());
  // Every (point, neighbour) pair once, by group and then by number.
  struct parell {
    std::int32_t de, a, numero;
    bool operator<(const parell& o) const {
      return std::tie(de, a, numero) < std::tie(o.de, o.a, o.numero);
    }
  };
  std::vector<parell> parells;
  for (std::size_t i = 0; i < punts_.size(); ++i)
    for (std::int32_t w : x.veins(punts_[i]))
      parells.push_back({static_cast<std::int32_t>(i), index_[c.fi[w]],
                         c.entrada[w]});
  std::sort(parells.begin(), parells.end());
  numeros_.reserve(parells.size());
  for (std::size_t k = 0; k < parells.size(); ++k) {
    const parell& p = parells[k];
    if (k == 0 || p.de != parells[k - 1].de || p.a != parells[k - 1].a)
      grups_.push_back({p.de, p.a, c.conca[punts_[static_cast<std::size_t>(p.a)]],
                        k, k});
    numeros_.push_back(p.numero);
    grups_.back().fi = k + 1;
  }
}

void analisi_desti::tria(std::int32_t a) {
  if (x_.vei_mes_rang[a] == 0) return;  // on no chain
  if (c_.cicle[a] != 0)
    tocat_[c_.cicle[a]] = d_;
  else
    trams_.emplace_back(c_.entrada[a], c_.sortida[a]);
}

void analisi_desti::prepara(std::int32_t d) {
  d_ = d;
  trams_.clear();
  tria(d);
  for (std::int32_t v : x_.veins(d)) tria(v);
  // Subtrees are nested or apart: after sorting, keep the outer ones.
  std::sort(trams_.begin(), trams_.end());
  std::size_t k = 0;
  for (const auto& t : trams_)
    if (k == 0 || t.first > trams_[k - 1].second) trams_[k++] = t;
  trams_.resize(k);
}

bool analisi_desti::lliura(std::int32_t s) const {
  if (s == d_) return true;  // also a node without neighbours delivers to itself
  if (x_.vei_mes_rang[s] == 0) return false;
  if (tocat_[c_.conca[s]] == d_) return true;
  const std::int32_t e = c_.entrada[s];
  auto it = std::upper_bound(
      trams_.begin(), trams_.end(), e,
      [](std::int32_t v, const auto& t) { return v < t.first; });
  return it != trams_.begin() && e <= std::prev(it)->second;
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

void analisi_desti::calcula_punts() {
  const auto k = punts_.size();
  directe_.assign(k, 0);
  for (auto& a : anteriors_) a.clear();
  for (const grup& g : grups_) {
    // How many of the group deliver along their chain.
    std::size_t lliuren = g.fi - g.inici;
    if (tocat_[g.conca] != d_) {
      lliuren = 0;
      const auto b = numeros_.begin() + static_cast<long>(g.inici);
      const auto e = numeros_.begin() + static_cast<long>(g.fi);
      // The subtrees that can hold a number of the group.
      auto t = std::upper_bound(
          trams_.begin(), trams_.end(), *b,
          [](std::int32_t v, const auto& tram) { return v < tram.second; });
      if (t != trams_.begin() && std::prev(t)->second >= *b) --t;
      for (; t != trams_.end() && t->first <= *(e - 1); ++t)
        lliuren += static_cast<std::size_t>(
            std::upper_bound(b, e, t->second) - std::lower_bound(b, e, t->first));
    }
    if (lliuren > 0) directe_[static_cast<std::size_t>(g.de)] = 1;
    if (lliuren < g.fi - g.inici)
      anteriors_[static_cast<std::size_t>(g.a)].push_back(g.de);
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
  if (lliura(s)) return true;
  if (c_.fi[s] == 0) return false;  // no neighbour: it can never move on
  return !dolent_[index_[c_.fi[s]]];
}

}  // namespace

std::optional<missatge_impossible> busca_missatge_impossible(
    const tt& matriu, std::int32_t protocol,
    std::span<const ruta_missatge> missatges) {
  if (missatges.empty()) return std::nullopt;
  const xarxa x = carrega(matriu);
  std::optional<missatge_impossible> primer;
  {
    const std::vector<std::int32_t> comp = components(x);
    for (std::size_t i = 0; i < missatges.size(); ++i)
      if (comp[missatges[i].font] != comp[missatges[i].desti]) {
        primer = missatge_impossible{static_cast<std::int64_t>(i) + 1,
                                     missatges[i], true};
        break;
      }
  }
  switch (descripcio(protocol).comprovacio) {
    case comprovacio_previa::cami:
      return primer;
    case comprovacio_previa::cami_i_voltes:
      break;
  }

  // Only messages earlier than the first fault found so far can change it.
  const std::size_t vistos =
      primer ? static_cast<std::size_t>(primer->numero - 1) : missatges.size();
  // The messages by destination, each destination's in order, and the
  // destinations in the order of their first message: the first fault is
  // then found by analysing each destination once, stopping at the first
  // destination whose first message comes after a fault already found.
  const auto mida = static_cast<std::size_t>(x.n) + 1;
  std::vector<std::uint32_t> inici(mida + 1, 0);
  llista_nodes destins;
  for (std::size_t i = 0; i < vistos; ++i)
    if (inici[static_cast<std::size_t>(missatges[i].desti) + 1]++ == 0)
      destins.push_back(missatges[i].desti);
  for (std::size_t d = 1; d <= mida; ++d) inici[d] += inici[d - 1];
  std::vector<std::uint32_t> per_desti(vistos);
  {
    std::vector<std::uint32_t> seguent(inici.begin(), inici.end() - 1);
    for (std::size_t i = 0; i < vistos; ++i)
      per_desti[seguent[static_cast<std::size_t>(missatges[i].desti)]++] =
          static_cast<std::uint32_t>(i);
  }

  const cadenes c = calcula_cadenes(x);
  analisi_desti a(x, c);
  for (const std::int32_t d : destins) {
    const auto primer_de_d = static_cast<std::int64_t>(per_desti[inici[d]]);
    if (primer && primer_de_d + 1 >= primer->numero) break;
    a.prepara(d);
    bool punts = false;
    for (std::uint32_t k = inici[d]; k < inici[d + 1]; ++k) {
      const std::uint32_t i = per_desti[k];
      if (primer && std::int64_t{i} + 1 >= primer->numero) break;
      const std::int32_t s = missatges[i].font;
      if (a.lliura(s)) continue;
      if (!punts) {
        a.calcula_punts();
        punts = true;
      }
      if (!a.segur(s)) {
        primer = missatge_impossible{std::int64_t{i} + 1, missatges[i], false};
        break;
      }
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

#include "mpi/particio.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace trameliquorvand_mpi {

namespace t = trameliquorvand;

namespace {

std::int64_t pes(const t::tt& m, std::int32_t k) {
  return std::int64_t{m.uns(k)} + 1;
}

// The marks part[k - 1] holds while the parts grow (creixement).
constexpr std::int32_t kSenseVisitar = -1;
constexpr std::int32_t kVisitatSonda = -2;  // reached by the probing search
// Part r's searches stamp the nodes they queue with kSegell - r.
constexpr std::int32_t kSegell = -3;

// Grows the parts one after another, each by breadth-first search (each
// node's neighbours ascending) until it holds its share of the load: part r
// ends at the first node whose predecessors weigh (r + 1) / parts of the
// whole or more (blocs_per_graus's rule), and part r + 1 grows from that
// node, on the edge of part r, by a search of its own. A connected piece is
// entered at the node a first search from its lowest-numbered node reached
// last (a node at its edge), so that a path or a chain of clusters is cut
// across rather than around its middle. A search that dies out with nodes
// of its piece left (behind the part before, as a star's leaves behind its
// centre) goes on from the lowest-numbered of them. Nodes without a
// neighbour come last, to fill whatever room the pieces leave.
// Marks (part[k - 1]): kSenseVisitar for a piece not yet entered; below it
// for a node of the piece under way without a part; a part once given one.
// Each search scans only the lists of the nodes it gives a part, so the
// growth scans every list once.
class creixement {
 public:
  creixement(const t::tt& m, int parts, std::int64_t total,
             std::vector<std::int32_t>& part)
      : m_(m), parts_(parts), total_(total), part_(part),
        cua_(static_cast<std::size_t>(m.num_nodes())) {}

  void fes() {
    const std::int32_t n = m_.num_nodes();
    for (std::int32_t s = 1; s <= n; ++s) {
      if (marca(s) != kSenseVisitar || sol(s)) continue;
      std::int32_t inici = vora(s);
      cursor_ = s;
      for (;;) {
        creix(inici);
        if (pendents_ == 0) break;
        while (marca(cursor_) >= kSenseVisitar) ++cursor_;
        inici = cursor_;
      }
    }
    for (std::int32_t s = 1; s <= n; ++s) {
      if (!sol(s)) continue;
      while (ple()) ++r_;
      dona(s);
    }
  }

 private:
  std::int32_t& marca(std::int32_t k) { return part_[static_cast<std::size_t>(k - 1)]; }
  bool sol(std::int32_t k) const {
    const auto v = m_.veins(k);
    return v.empty() || (v.size() == 1 && v[0] == k);
  }
  // Part r_ holds its share, and is not the last.
  bool ple() const { return r_ + 1 < parts_ && abans_ * parts_ >= total_ * (r_ + 1); }
  void dona(std::int32_t k) {
    marca(k) = r_;
    abans_ += pes(m_, k);
    --pendents_;
  }

  // The node a search from s over the unvisited nodes reaches last; counts
  // the piece's nodes into pendents_.
  std::int32_t vora(std::int32_t s) {
    std::size_t cap = 0, fi = 0;
    marca(s) = kVisitatSonda;
    cua_[fi++] = s;
    while (cap < fi)
      for (std::int32_t u : m_.veins(cua_[cap++]))
        if (marca(u) == kSenseVisitar) marca(u) = kVisitatSonda, cua_[fi++] = u;
    pendents_ = static_cast<std::int64_t>(fi);
    return cua_[fi - 1];
  }

  // Gives a part to the nodes of s's piece it reaches from s through nodes
  // without one.
  // REQUIRES: s in the piece under way, without a part.
  void creix(std::int32_t s) {
    std::int32_t segell = kSegell - r_;
    std::size_t cap = 0, fi = 0;
    marca(s) = segell;
    cua_[fi++] = s;
    while (cap < fi) {
      const std::int32_t v = cua_[cap++];
      if (ple()) {
        // v begins the next part: a new search from it (the nodes queued
        // for this one and not reached are free again).
        while (ple()) ++r_;
        segell = kSegell - r_;
        cap = fi = 0;
      }
      dona(v);
      for (std::int32_t u : m_.veins(v)) {
        std::int32_t& p = marca(u);
        if (p < kSenseVisitar && p != segell) p = segell, cua_[fi++] = u;
      }
    }
  }

  const t::tt& m_;
  const int parts_;
  const std::int64_t total_;
  std::vector<std::int32_t>& part_;
  std::vector<std::int32_t> cua_;  // the search under way
  std::int32_t r_ = 0;             // the part growing
  std::int64_t abans_ = 0;         // the load of the nodes given a part
  std::int64_t pendents_ = 0;      // the piece's nodes without a part
  std::int32_t cursor_ = 1;        // none of the piece's free nodes is below
};

// Label propagation over the parts (particio.h). A node moves to a part
// that holds more of its neighbours than its own part does, or as many when
// the move leaves the two parts more even (the part it goes to ends lighter
// than the one it leaves was), and only where the bound has room.
// Invariant 1: every move lowers the edges cut, or keeps them and lowers the
// sum of the squared loads; so the rounds end.
// Invariant 2: between nodes every count is zero and `tocades` empty.
// Invariant 3: no part weighs more than permesa_: the larger of an even
// share plus a 32nd and the heaviest part the growth made, which weighs
// less than an even share plus the heaviest node (blocs_per_graus's rule),
// so every part is within carrega_permesa.
class propagacio {
 public:
  // `permesa`: the bound, raised to the heaviest part's load if that is
  // more (invariant 3: no move makes a part heavier than both).
  propagacio(const t::tt& m, std::int64_t permesa, int parts,
             std::vector<std::int32_t>& part)
      : m_(m), part_(part), carrega_(static_cast<std::size_t>(parts)),
        compte_(static_cast<std::size_t>(parts)) {
    for (std::int32_t k = 1; k <= m.num_nodes(); ++k) carrega_[de(k)] += pes(m, k);
    permesa_ = std::max(permesa, *std::max_element(carrega_.begin(), carrega_.end()));
    troba_lleugera();
  }

  // Every node in turn, in number order. Returns the nodes moved.
  std::int64_t ronda() {
    std::int64_t moguts = 0;
    for (std::int32_t v = 1; v <= m_.num_nodes(); ++v) {
      const std::int32_t a = desti(v);
      if (a != part_[static_cast<std::size_t>(v - 1)]) mou(v, a), ++moguts;
    }
    return moguts;
  }

 private:
  std::size_t de(std::int32_t k) const {
    return static_cast<std::size_t>(part_[static_cast<std::size_t>(k - 1)]);
  }

  void troba_lleugera() {
    lleugera_ = 0;
    for (std::size_t l = 1; l < carrega_.size(); ++l)
      if (carrega_[l] < carrega_[static_cast<std::size_t>(lleugera_)])
        lleugera_ = static_cast<std::int32_t>(l);
  }

  // Where node v goes: its own part when no move is allowed. The
  // candidates are its neighbours' parts and the lightest part (a node
  // without neighbours can only even the loads out).
  std::int32_t desti(std::int32_t v) {
    for (std::int32_t u : m_.veins(v)) {
      if (u == v) continue;
      if (compte_[de(u)]++ == 0) tocades_.push_back(part_[static_cast<std::size_t>(u - 1)]);
    }
    if (compte_[static_cast<std::size_t>(lleugera_)] == 0) tocades_.push_back(lleugera_);
    const std::int32_t ara = part_[static_cast<std::size_t>(v - 1)];
    const std::int64_t w = pes(m_, v);
    auto c = [this](std::int32_t l) { return compte_[static_cast<std::size_t>(l)]; };
    auto q = [this](std::int32_t l) { return carrega_[static_cast<std::size_t>(l)]; };
    std::int32_t millor = ara;
    for (std::int32_t l : tocades_) {
      if (l == ara || q(l) + w > permesa_ || c(l) < c(ara)) continue;
      if (c(l) == c(ara) && q(l) + w >= q(ara)) continue;
      if (millor == ara || c(l) > c(millor) ||
          (c(l) == c(millor) && (q(l) < q(millor) || (q(l) == q(millor) && l < millor))))
        millor = l;
    }
    for (std::int32_t l : tocades_) compte_[static_cast<std::size_t>(l)] = 0;
    tocades_.clear();
    return millor;
  }

  void mou(std::int32_t v, std::int32_t a) {
    const std::int64_t w = pes(m_, v);
    const std::size_t ara = de(v);
    carrega_[ara] -= w;
    carrega_[static_cast<std::size_t>(a)] += w;
    part_[static_cast<std::size_t>(v - 1)] = a;
    if (a == lleugera_) {
      troba_lleugera();
    } else if (carrega_[ara] < carrega_[static_cast<std::size_t>(lleugera_)]) {
      lleugera_ = static_cast<std::int32_t>(ara);
    }
  }

  const t::tt& m_;
  std::int64_t permesa_;  // no part may weigh more (invariant 3)
  std::vector<std::int32_t>& part_;
  std::vector<std::int64_t> carrega_;  // each part's load
  std::vector<std::int32_t> compte_;   // one node's neighbours by part
  std::vector<std::int32_t> tocades_;  // the parts compte_ holds non-zero
  std::int32_t lleugera_ = 0;          // a lightest part
};

}  // namespace

std::vector<std::int32_t> graus_de(const trameliquorvand::tt& m) {
  std::vector<std::int32_t> g(static_cast<std::size_t>(m.num_nodes()));
  for (std::size_t k = 0; k < g.size(); ++k)
    g[k] = m.uns(static_cast<std::int32_t>(k + 1));
  return g;
}

std::vector<std::int32_t> blocs_per_graus(std::span<const std::int32_t> graus,
                                          int parts) {
  const auto n = static_cast<std::int32_t>(graus.size());
  std::int64_t total = 0;
  for (std::int32_t g : graus) total += std::int64_t{g} + 1;
  std::vector<std::int32_t> primers(static_cast<std::size_t>(parts) + 1, n + 1);
  primers[0] = 1;
  // Block r begins at the first node whose predecessors weigh r / parts of
  // the whole or more.
  std::int64_t abans = 0;
  int r = 1;
  for (std::int32_t k = 1; k <= n && r < parts; ++k) {
    while (r < parts && abans * parts >= total * r)
      primers[static_cast<std::size_t>(r++)] = k;
    abans += std::int64_t{graus[static_cast<std::size_t>(k - 1)]} + 1;
  }
  return primers;
}

int bloc_de(const std::vector<std::int32_t>& primers, std::int32_t id) {
  return static_cast<int>(std::upper_bound(primers.begin(), primers.end(), id) -
                          primers.begin()) -
         1;
}

std::int64_t carrega_permesa(std::int64_t total, std::int64_t mes_pesat,
                             int parts) {
  const std::int64_t part = total / parts;
  return part + std::max(mes_pesat, part / 32);
}

std::vector<std::int32_t> particio_per_veins(const t::tt& m, int parts) {
  const std::int32_t n = m.num_nodes();
  std::int64_t total = 0;
  for (std::int32_t k = 1; k <= n; ++k) total += pes(m, k);
  std::vector<std::int32_t> part(static_cast<std::size_t>(n), kSenseVisitar);
  creixement(m, parts, total, part).fes();
  propagacio lp(m, total / parts + total / parts / 32, parts, part);
  for (int i = 0; i < kRondesVeins; ++i)
    if (lp.ronda() == 0) break;
  return part;
}

std::vector<std::int32_t> particio_de_blocs(
    const std::vector<std::int32_t>& primers) {
  std::vector<std::int32_t> part;
  part.reserve(static_cast<std::size_t>(primers.back() - 1));
  for (std::size_t r = 0; r + 1 < primers.size(); ++r)
    part.insert(part.end(), static_cast<std::size_t>(primers[r + 1] - primers[r]),
                static_cast<std::int32_t>(r));
  return part;
}

std::vector<std::int32_t> particio(const t::tt& m, int parts,
                                   tipus_particio tipus) {
  if (tipus == tipus_particio::veins) return particio_per_veins(m, parts);
  return particio_de_blocs(blocs_per_graus(graus_de(m), parts));
}

mapa_proces mapa_del_proces(std::vector<std::int32_t> part, int rang) {
  mapa_proces r;
  r.blocs.resize((part.size() + 63) / 64);
  for (std::size_t k = 0; k < part.size(); ++k) {
    if (part[k] != rang) continue;
    r.blocs[k / 64].propis |= std::uint64_t{1} << (k % 64);
    r.nodes.push_back(static_cast<std::int32_t>(k) + 1);
  }
  std::int32_t abans = 0;
  for (trameliquorvand::bloc_mapa& b : r.blocs) {
    b.abans = abans;
    abans += std::popcount(b.propis);
  }
  r.part = std::move(part);
  return r;
}

mesura_particio mesura(const t::tt& m, std::span<const std::int32_t> part,
                       int parts) {
  mesura_particio r;
  std::vector<std::int64_t> carrega(static_cast<std::size_t>(parts));
  for (std::int32_t v = 1; v <= m.num_nodes(); ++v) {
    const std::int32_t pv = part[static_cast<std::size_t>(v - 1)];
    for (std::int32_t u : m.veins(v)) {
      if (u <= v) continue;  // each edge once, self loops never
      ++r.arestes;
      if (part[static_cast<std::size_t>(u - 1)] != pv) ++r.tallades;
    }
    const std::int64_t w = pes(m, v);
    carrega[static_cast<std::size_t>(pv)] += w;
    r.carrega_total += w;
    r.node_mes_pesat = std::max(r.node_mes_pesat, w);
  }
  for (std::int64_t c : carrega) r.carrega_maxima = std::max(r.carrega_maxima, c);
  return r;
}

}  // namespace trameliquorvand_mpi

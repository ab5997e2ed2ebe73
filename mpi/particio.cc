#include "mpi/particio.h"

#include <algorithm>

namespace trameliquorvand_mpi {

namespace t = trameliquorvand;

namespace {

std::int64_t pes(const t::tt& m, std::int32_t k) {
  return std::int64_t{m.uns(k)} + 1;
}

constexpr std::int32_t kSenseVisitar = -1;
constexpr std::int32_t kVisitatSonda = -2;  // reached by the probing search

// A breadth-first search from `inici` over the nodes marked `lliure`, each
// node's neighbours ascending: marks each node reached with marca(k) and
// appends it to cua from position `base`. Returns the position after the
// last node reached.
template <typename Marca>
std::size_t cerca(const t::tt& m, std::int32_t inici, std::int32_t lliure,
                   std::vector<std::int32_t>& part,
                   std::vector<std::int32_t>& cua, std::size_t base,
                   Marca marca) {
  std::size_t cap = base, fi = base;
  part[static_cast<std::size_t>(inici - 1)] = marca(inici);
  cua[fi++] = inici;
  while (cap < fi) {
    const std::int32_t v = cua[cap++];
    for (std::int32_t u : m.veins(v)) {
      std::int32_t& p = part[static_cast<std::size_t>(u - 1)];
      if (p != lliure) continue;
      p = marca(u);
      cua[fi++] = u;
    }
  }
  return fi;
}

// The breadth-first order cut into runs of even load: part[k - 1] for
// every node. Each connected piece is searched twice: once from its
// lowest-numbered node, only to find a node at its edge (the one reached
// last), and once from there, to cut the order.
void parts_per_amplada(const t::tt& m, int parts, std::int64_t total,
                       std::vector<std::int32_t>& part) {
  const std::int32_t n = m.num_nodes();
  std::vector<std::int32_t> cua(static_cast<std::size_t>(n));
  std::int64_t abans = 0;  // the load of the nodes already given a part
  std::int32_t r = 0;
  // Part r begins at the first node in the order whose predecessors weigh
  // r / parts of the whole or more (blocs_per_graus's rule).
  auto dona_part = [&](std::int32_t k) {
    while (r + 1 < parts && abans * parts >= total * (r + 1)) ++r;
    abans += pes(m, k);
    return r;
  };
  // Nodes without a neighbour come last, to fill whatever room the parts
  // of the connected pieces leave.
  auto sol = [&m](std::int32_t k) {
    const auto v = m.veins(k);
    return v.empty() || (v.size() == 1 && v[0] == k);
  };
  std::size_t fets = 0;  // nodes already in the order
  for (std::int32_t s = 1; s <= n; ++s) {
    if (part[static_cast<std::size_t>(s - 1)] != kSenseVisitar || sol(s)) continue;
    const std::size_t fi = cerca(m, s, kSenseVisitar, part, cua, fets,
                                 [](std::int32_t) { return kVisitatSonda; });
    const std::int32_t vora = cua[fi - 1];
    fets = cerca(m, vora, kVisitatSonda, part, cua, fets, dona_part);
  }
  for (std::int32_t s = 1; s <= n; ++s)
    if (sol(s)) part[static_cast<std::size_t>(s - 1)] = dona_part(s);
}

// Label propagation over the parts (particio.h). A node moves to a part
// that holds more of its neighbours than its own part does, or as many when
// the move leaves the two parts more even (the part it goes to ends lighter
// than the one it leaves was), and only where the bound has room.
// Invariant 1: every move lowers the edges cut, or keeps them and lowers the
// sum of the squared loads; so the rounds end.
// Invariant 2: between nodes every count is zero and `tocades` empty.
// Invariant 3: no part weighs more than permesa_: the larger of an even
// share plus a 32nd and the heaviest run of the breadth-first order, which
// weighs less than an even share plus the heaviest node (blocs_per_graus's
// rule), so every part is within carrega_permesa.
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
  parts_per_amplada(m, parts, total, part);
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

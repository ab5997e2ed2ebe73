#include "trameliquorvand/matriu.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "base/format.h"

namespace trameliquorvand {
namespace {

constexpr char kCamp0[] = "          0";

}  // namespace

tt::tt(std::int32_t num_nodes)
    : n_(num_nodes), inici32_(static_cast<std::size_t>(num_nodes) + 1, 0) {}

tt tt::de_llistes(const std::vector<std::int32_t>& graus,
                  base::vector_gran<std::int32_t> veins) {
  tt m(static_cast<std::int32_t>(graus.size()));
  const std::size_t n = graus.size();
  if (veins.size() > UINT32_MAX) {
    m.inici32_.clear();
    m.inici32_.shrink_to_fit();
    m.inici_.assign(n + 1, 0);
    for (std::size_t r = 0; r < n; ++r) m.inici_[r + 1] = m.inici_[r] + graus[r];
  } else {
    for (std::size_t r = 0; r < n; ++r)
      m.inici32_[r + 1] = m.inici32_[r] + static_cast<std::uint32_t>(graus[r]);
  }
  m.veins_ = std::move(veins);
  return m;
}

std::int32_t tt::operator()(std::int32_t fila, std::int32_t columna) const {
  const auto v = veins(fila);
  return std::binary_search(v.begin(), v.end(), columna) ? 1 : 0;
}

void tt::fora_de_la_matriu(const char* que) {
  throw std::out_of_range(std::string(que) + " fora de la matriu");
}

void tt::valor_no_binari(std::int32_t v) {
  throw std::invalid_argument("la matriu d'adjacencia nomes guarda 0 i 1, no " +
                              std::to_string(v));
}

namespace {

// Sorts one row's stores by column, keeping the stores to one column in the
// order made: by insertion where the row is short (most rows of a large
// network), else by a stable sort.
void ordena_fila(std::int32_t* a, std::int32_t* b) {
  auto abans = [](std::int32_t x, std::int32_t y) {
    return std::abs(x) < std::abs(y);
  };
  if (b - a > 32) return std::stable_sort(a, b, abans);
  for (std::int32_t* i = a + 1; i < b; ++i) {
    const std::int32_t x = *i;
    std::int32_t* j = i;
    for (; j > a && abans(x, j[-1]); --j) *j = j[-1];
    *j = x;
  }
}

}  // namespace

void tt::tanca() {
  if (pendents_.empty()) return;
  const auto n = static_cast<std::size_t>(n_);
  // Every store, from the last made back to the first: the lists held so
  // far count as stores of 1 made before the pending ones.
  auto per_cada_al_reves = [&](auto&& f) {
    for (auto p = pendents_.rbegin(); p != pendents_.rend(); ++p) f(*p);
    for (std::size_t r = n; r >= 1; --r)
      for (std::int64_t i = inici(r) - 1; i >= inici(r - 1); --i)
        f(pendent{static_cast<std::int32_t>(r), veins_[static_cast<std::size_t>(i)]});
  };
  const std::size_t total = veins_.size() + pendents_.size();

  // The stores by row, each row's in the order made (placed from the last
  // one back, each at its row's end so far), then each row by column,
  // stably: each row ascending and, within one element, the stores in the
  // order made. One array of the stores' columns beside the stores, where
  // two counting sorts needed a copy of every store as well (at 10^8 nodes
  // 4.8 GB more at the load's peak).
  // inici[r - 1] counts row r's stores, then is where row r ends, then,
  // once every store is placed, where it begins; inici[n] is the end.
  base::vector_gran<std::int64_t> inici(n + 1, 0);
  per_cada_al_reves(
      [&](const pendent& p) { ++inici[static_cast<std::size_t>(p.fila) - 1]; });
  for (std::size_t r = 1; r < n; ++r) inici[r] += inici[r - 1];
  base::vector_gran<std::int32_t> per_fila(total);
  per_cada_al_reves([&](const pendent& p) {
    per_fila[static_cast<std::size_t>(
        --inici[static_cast<std::size_t>(p.fila) - 1])] = p.columna;
  });
  inici[n] = static_cast<std::int64_t>(total);
  // inici[r]: where row r ends, which is where row r + 1 begins.
  for (std::size_t r = 1; r <= n; ++r)
    ordena_fila(per_fila.data() + inici[r - 1], per_fila.data() + inici[r]);

  // The last store of each element decides it; the 1s stay, in place.
  std::size_t fi = 0;
  std::int64_t principi = 0;
  for (std::size_t r = 1; r <= n; ++r) {
    const auto a = static_cast<std::size_t>(principi);
    const auto b = static_cast<std::size_t>(inici[r]);
    for (std::size_t i = a; i < b; ++i) {
      const bool ultim = i + 1 == b || std::abs(per_fila[i + 1]) != std::abs(per_fila[i]);
      if (ultim && per_fila[i] > 0) per_fila[fi++] = per_fila[i];
    }
    principi = inici[r];
    inici[r] = static_cast<std::int64_t>(fi);
  }
  per_fila.resize(fi);
  per_fila.shrink_to_fit();

  if (fi <= UINT32_MAX) {
    base::vector_gran<std::uint32_t> inici32(n + 1);
    for (std::size_t r = 0; r <= n; ++r)
      inici32[r] = static_cast<std::uint32_t>(inici[r]);
    inici32_ = std::move(inici32);
    inici_.clear();
    inici_.shrink_to_fit();
  } else {
    inici_ = std::move(inici);
    inici32_.clear();
    inici32_.shrink_to_fit();
  }
  veins_ = std::move(per_fila);
  pendents_.clear();
  pendents_.shrink_to_fit();
}

void escriure_matriu(std::int32_t num_nodes, const tt& m,
                     std::ostream& sortida) {
  sortida << "\nLA MATRIU DE ADJACENCIA ES:\n";
  if (num_nodes > m.num_nodes())
    throw std::out_of_range("la matriu te menys files que nodes");
  if (num_nodes <= 0) return;
  // One row of zero fields, written whole for every row with that row's
  // neighbours turned to 1 meanwhile: the matrix of a large network is
  // gigabytes of text, almost all of it zeros.
  constexpr std::size_t kAmple = base::kAmpleEnter;
  static_assert(sizeof kCamp0 - 1 == kAmple);
  const auto n = static_cast<std::size_t>(num_nodes);
  std::string fila;
  fila.reserve(n * kAmple + 1);
  for (std::size_t c = 0; c < n; ++c) fila.append(kCamp0, kAmple);
  fila.push_back('\n');
  const auto posa = [&](std::int32_t columna, char xifra) {
    fila[static_cast<std::size_t>(columna) * kAmple - 1] = xifra;
  };
  for (std::int32_t r = 1; r <= num_nodes; ++r) {
    const auto veins = m.veins(r);
    for (std::int32_t c : veins)
      if (c <= num_nodes) posa(c, '1');
    sortida.write(fila.data(), static_cast<std::streamsize>(fila.size()));
    for (std::int32_t c : veins)
      if (c <= num_nodes) posa(c, '0');
  }
}

}  // namespace trameliquorvand

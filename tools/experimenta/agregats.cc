/*
 * Accumulates sums, counts and sorted tallies as runs and messages end, then derives the plots'
 * points from them. The afegeix functions only add to what they are given; the punts functions run
 * afterwards and rely on the maps' ascending keys and on nodes being the total of distribucio.
 */
#include "tools/experimenta/agregats.h"

#include <algorithm>

namespace experimenta {

using trameliquorvand::resum_execucio;

namespace {

// The run's load of a node: the messages it passed on.
std::int64_t carrega(const resum_execucio::fila& f) {
  return f.mis_intermediari;
}

}  // namespace

void afegeix_execucio(agregat& a, const resum_execucio& r, double segons) {
  ++a.execucions;
  // A refused run adds nothing but these two counts, so execucions - refusades is the number of
  // runs that ended.
  if (r.resultat != resum_execucio::estat::ok) {
    ++a.refusades;
    return;
  }
  // A run without messages or deliveries adds no ratio, so taxes, distancies and salts can differ
  // in length and equal positions need not be the same run.
  if (r.generats > 0)
    a.taxes.push_back(static_cast<double>(r.lliurats) /
                      static_cast<double>(r.generats));
  if (r.perduts > 0) ++a.perdudes;
  a.perduts += r.perduts;
  if (r.lliurats > 0)
    a.distancies.push_back(static_cast<double>(r.salts) /
                           static_cast<double>(r.lliurats));
  a.salts.push_back(static_cast<double>(r.salts));
  a.distancia_maxima = std::max(a.distancia_maxima, r.distancia_maxima);
  a.salts_total += r.salts;
  a.segons += segons;
}

void afegeix_missatge(agregat_missatges& a, bool lliurat, std::int64_t salts,
                      std::int32_t cami_minim) {
  if (!lliurat) {
    ++a.perduts;
    return;
  }
  ++a.lliurats;
  ++a.salts[salts];
  // Equal ratios share a key: 4 hops over 2 and 6 over 3 both count at 2.0. Lost messages have
  // already returned, so the else branch counts delivered ones whose path is 0 or -1.
  if (cami_minim > 0)
    ++a.estiraments[static_cast<double>(salts) /
                    static_cast<double>(cami_minim)];
  else
    ++a.sense_cami;
}

void afegeix_carregues(carrega_protocol& c,
                       std::span<const resum_execucio::fila> nodes) {
  ++c.execucions;
  for (const auto& f : nodes) {
    auto& [suma, n] = c.per_rang[f.rang];
    suma += static_cast<double>(carrega(f));
    ++n;
    ++c.distribucio[carrega(f)];
    ++c.nodes;
  }
}

std::vector<punt_rang> punts_carrega_rang(const carrega_protocol& c) {
  std::vector<punt_rang> r;
  for (const auto& [rang, suma] : c.per_rang) {
    const double mitjana = suma.first / static_cast<double>(suma.second);
    if (rang > 0 && mitjana > 0) r.push_back({rang, mitjana, suma.second});
  }
  return r;
}

std::vector<punt_distancia> punts_distancia(
    const std::vector<std::int32_t>& missatges,
    std::span<const agregat> per_missatges) {
  std::vector<punt_distancia> r;
  for (std::size_t im = 0; im < missatges.size(); ++im) {
    const agregat& a = per_missatges[im];
    if (a.distancies.empty()) continue;
    r.push_back({missatges[im], calcula_estadistica(a.distancies)});
  }
  return r;
}

std::vector<punt_distribucio> punts_distribucio(const carrega_protocol& c) {
  std::vector<punt_distribucio> r;
  // With 2 nodes at load 0, 5 at 1 and 3 at 4 it starts at 10: load 0 gives no point but takes off
  // 2, load 1 gives 8 of 10 and load 4 gives 3 of 10.
  std::int64_t com_a_minim = c.nodes;  // nodes with this load or more
  for (const auto& [valor, n] : c.distribucio) {
    if (valor > 0)
      r.push_back({valor,
                   static_cast<double>(com_a_minim) /
                       static_cast<double>(c.nodes),
                   com_a_minim});
    com_a_minim -= n;
  }
  return r;
}

bool escala_log(const std::vector<std::int32_t>& missatges) {
  const auto [mn, mx] = std::minmax_element(missatges.begin(), missatges.end());
  // Widened to 64 bits so that ten times a large count cannot overflow. 10 to 100 qualifies, 10 to
  // 99 does not.
  return *mx >= 10 * static_cast<std::int64_t>(*mn);
}

bool escala_log(std::span<const agregat> agregats) {
  double d_min = 0, d_max = 0;
  for (const agregat& a : agregats)
    for (double d : a.distancies) {
      d_min = d_min == 0 ? d : std::min(d_min, d);
      d_max = std::max(d_max, d);
    }
  // Without a single distance d_min stays 0 and the answer is false.
  return d_min > 0 && d_max >= 10 * d_min;
}

}  // namespace experimenta

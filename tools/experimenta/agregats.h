// What a sweep keeps of its runs, gathered as they end: per configuration
// (network, protocol, message count) the figures of the summary and of the
// distance plot; per network and protocol, at the sweep's largest message
// count, the nodes' loads. And the points each plot draws from them, worked
// out here so that the scripts only write them down.
//
// Thread safety: pure functions; an object is filled by one thread.
#ifndef TOOLS_EXPERIMENTA_AGREGATS_H_
#define TOOLS_EXPERIMENTA_AGREGATS_H_

#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "tools/experimenta/estadistica.h"
#include "trameliquorvand/simula.h"

namespace experimenta {

// One configuration's figures over its runs.
struct agregat {
  std::vector<double> distancies;  // mean distance of each run that delivered
  std::vector<double> salts;       // hops of each run that ended
  std::vector<double> taxes;  // delivered / generated, each run that ended
  std::int64_t execucions = 0;
  std::int64_t refusades = 0;
  std::int64_t perdudes = 0;  // runs that ended with a message lost
  std::int64_t perduts = 0;   // messages lost, over every run
  std::int64_t distancia_maxima = 0;
  std::int64_t salts_total = 0;
  double segons = 0.0;  // of the runs that ended
};

// Counts a run that ended or was refused, and what it measured.
// REQUIRES: r.resultat is ok or refusat.
void afegeix_execucio(agregat& a, const trameliquorvand::resum_execucio& r,
                      double segons);

// Per network and protocol: what the nodes carried (the messages each passed
// on), over every run counted.
struct carrega_protocol {
  std::map<std::int32_t, std::pair<double, std::int64_t>> per_rang;  // sum, n
  std::map<std::int64_t, std::int64_t> distribucio;  // load -> nodes
  std::int64_t execucions = 0;
  std::int64_t nodes = 0;  // node rows counted, over every run
};

// Per configuration, when each message is recorded: the hops of each
// delivered message and its stretch (hops over its shortest path).
struct agregat_missatges {
  std::map<std::int64_t, std::int64_t> salts;  // hops -> delivered messages
  std::map<double, std::int64_t> estiraments;  // stretch -> messages
  std::int64_t lliurats = 0;
  std::int64_t perduts = 0;
  std::int64_t sense_cami = 0;  // delivered or lost with no path (or 0 hops)
};

// Counts one message: delivered or lost, its hand-offs and its shortest
// path (-1: none). A stretch is counted for a delivered message whose
// shortest path is at least one hop.
void afegeix_missatge(agregat_missatges& a, bool lliurat, std::int64_t salts,
                      std::int32_t cami_minim);

// The value below which a fraction `q` (0..1) of the counted values lie
// (the smallest value whose cumulative count reaches q of the total).
// REQUIRES: the map is not empty.
template <typename T>
T quantil(const std::map<T, std::int64_t>& comptes, double q) {
  std::int64_t total = 0;
  for (const auto& [v, n] : comptes) total += n;
  const double objectiu = q * static_cast<double>(total);
  std::int64_t acumulat = 0;
  for (const auto& [v, n] : comptes) {
    acumulat += n;
    if (static_cast<double>(acumulat) >= objectiu) return v;
  }
  return comptes.rbegin()->first;
}

// Counts one run's node rows.
void afegeix_carregues(
    carrega_protocol& c,
    std::span<const trameliquorvand::resum_execucio::fila> nodes);

// --- The plots' points -----------------------------------------------------

// Load by rank: each rank with its mean load, ascending, leaving out a rank
// or a mean of 0 (a log-log plot cannot show them).
struct punt_rang {
  std::int32_t rang = 0;
  double mitjana = 0.0;
  std::int64_t nodes = 0;  // rows of that rank counted
  friend bool operator==(const punt_rang&, const punt_rang&) = default;
};
std::vector<punt_rang> punts_carrega_rang(const carrega_protocol& c);

// Distance by message count: for one network and protocol, the mean distance
// of each message count whose runs delivered, with its interval.
// REQUIRES: per_missatges[i] is the configuration of missatges[i].
struct punt_distancia {
  std::int32_t missatges = 0;
  estadistica e;
};
std::vector<punt_distancia> punts_distancia(
    const std::vector<std::int32_t>& missatges,
    std::span<const agregat> per_missatges);

// The complementary distribution of the load: for each load x > 0 that some
// node carried, ascending, the nodes that carried x or more and their
// fraction of all the rows counted.
struct punt_distribucio {
  std::int64_t carrega = 0;
  double fraccio = 0.0;
  std::int64_t com_a_minim = 0;
  friend bool operator==(const punt_distribucio&,
                         const punt_distribucio&) = default;
};
std::vector<punt_distribucio> punts_distribucio(const carrega_protocol& c);

// Whether message counts spread enough (a factor of 10) for a log axis.
// REQUIRES: !missatges.empty().
bool escala_log(const std::vector<std::int32_t>& missatges);

// Whether the mean distances of all the configurations spread over a factor
// of 10 (networks of very different diameters), for a log axis.
bool escala_log(std::span<const agregat> agregats);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_AGREGATS_H_

/*
 * Turns the sweep's aggregates into text: text_resum walks network, protocol and message count in
 * the order the aggregates are indexed, builds rows of string cells, and hands them to
 * taula_alineada for layout. Figures that have no data become "-", so a row keeps its full set of
 * columns. The per-message table is filled in the same walk, which keeps its rows in step with the
 * main one.
 */
#include "tools/experimenta/resum.h"

#include <algorithm>

#include "base/error.h"
#include "tools/comu/nombres.h"

namespace experimenta {

using comu::decimal;

// Two passes, since a cell can be padded only once the widest in its column is known. Widths are
// counted in bytes.
std::string taula_alineada(const std::vector<std::vector<std::string>>& files) {
  std::vector<std::size_t> ample;
  for (const auto& f : files)
    for (std::size_t c = 0; c < f.size(); ++c) {
      // Rows may differ in length; `c` rises by one at a time, so one push_back is enough to reach
      // it.
      if (ample.size() <= c) ample.push_back(0);
      ample[c] = std::max(ample[c], f[c].size());
    }
  std::string s;
  for (const auto& f : files) {
    for (std::size_t c = 0; c < f.size(); ++c) {
      // Goes after the text in the first column and before it in the others: "12" and "3" in a
      // later column come out as "  12" and "   3".
      const std::string farciment(ample[c] - f[c].size(), ' ');
      if (c == 0)
        s += f[c] + farciment;
      else
        s += "  " + farciment + f[c];
    }
    s += '\n';
  }
  return s;
}

std::string text_resum(const ordre& o,
                       const std::vector<xarxa_carregada>& xarxes,
                       const std::vector<agregat>& agregats,
                       const std::vector<agregat_missatges>* missatges) {
  std::vector<std::vector<std::string>> files{
      {"xarxa", "protocol", "missatges", "execucions", "refusades",
       "distancia mitjana", "IC 95 %", "salts", "IC 95 %", "distancia maxima",
       "salts/s", "perduts", "lliurament", "IC 95 %"}};
  std::vector<std::vector<std::string>> per_missatge{
      {"xarxa", "protocol", "missatges", "lliurats", "perduts", "salts p50",
       "p90", "p99", "maxim", "estirament mitja", "p50", "p99"}};
  const std::size_t np = o.protocols.size(), nm = o.missatges.size();
  for (std::size_t x = 0; x < xarxes.size(); ++x)
    for (std::size_t ip = 0; ip < np; ++ip)
      for (std::size_t im = 0; im < nm; ++im) {
        // The message count varies fastest. With 2 protocols and 3 message counts, x = 1, ip = 0,
        // im = 2 gives (1 * 2 + 0) * 3 + 2 = 8. Both vectors must cover every combination, as no
        // bound is checked.
        const agregat& a = agregats[(x * np + ip) * nm + im];
        if (a.execucions == 0) continue;
        std::vector<std::string> f{
            base::visible(xarxes[x].ruta), std::to_string(o.protocols[ip]),
            std::to_string(o.missatges[im]), std::to_string(a.execucions),
            std::to_string(a.refusades)};
        // Adds exactly two cells, mean and half-width, whatever the data, because the header has a
        // column for each. Values without a half-width get "-" in the second.
        auto afegeix = [&f](const std::vector<double>& v, int xifres) {
          if (v.empty()) {
            f.insert(f.end(), {"-", "-"});
            return;
          }
          const estadistica e = calcula_estadistica(v);
          f.push_back(decimal(e.mitjana, xifres));
          f.push_back(e.semiinterval ? "+-" + decimal(*e.semiinterval, xifres)
                                     : "-");
        };
        afegeix(a.distancies, 2);
        afegeix(a.salts, 1);
        // With no hop figures from any run, the totals would print as a misleading 0, so they show
        // "-".
        const bool alguna = !a.salts.empty();
        f.push_back(alguna ? std::to_string(a.distancia_maxima) : "-");
        // A ratio of totals, not a mean of each run's rate: 3000 hops in 1.5 s give 2000. The test
        // on `segons` avoids dividing by zero.
        f.push_back(
            alguna && a.segons > 0
                ? decimal(static_cast<double>(a.salts_total) / a.segons, 0)
                : "-");
        f.push_back(alguna ? std::to_string(a.perduts) : "-");
        afegeix(a.taxes, 4);
        if (missatges != nullptr) {
          const agregat_missatges& m = (*missatges)[(x * np + ip) * nm + im];
          // The first three cells name the configuration; they are copied here, before `f` is
          // moved into the main table.
          std::vector<std::string> g(f.begin(), f.begin() + 3);
          g.push_back(std::to_string(m.lliurats));
          g.push_back(std::to_string(m.perduts));
          // Also guards rbegin below, which needs at least one entry; the four dashes stand for
          // three percentiles and the maximum.
          if (m.salts.empty()) {
            g.insert(g.end(), {"-", "-", "-", "-"});
          } else {
            for (double q : {0.5, 0.9, 0.99})
              g.push_back(std::to_string(quantil(m.salts, q)));
            g.push_back(std::to_string(m.salts.rbegin()->first));
          }
          if (m.estiraments.empty()) {
            g.insert(g.end(), {"-", "-", "-"});
          } else {
            // `estiraments` maps a value to how many messages had it, so the mean weighs each by
            // its count: 1.0 three times and 2.0 once give 5 / 4 = 1.25.
            double suma = 0;
            std::int64_t n = 0;
            for (const auto& [v, k] : m.estiraments) {
              suma += v * static_cast<double>(k);
              n += k;
            }
            g.push_back(decimal(suma / static_cast<double>(n), 2));
            g.push_back(decimal(quantil(m.estiraments, 0.5), 2));
            g.push_back(decimal(quantil(m.estiraments, 0.99), 2));
          }
          per_missatge.push_back(std::move(g));
        }
        files.push_back(std::move(f));
      }
  // Seeds are consecutive and the range is inclusive: llavor 5 with 3 repeticions prints "5 a 7".
  return "Execucions per configuracio (llavors " + std::to_string(o.llavor) +
         " a " +
         std::to_string(o.llavor +
                        static_cast<std::uint64_t>(o.repeticions - 1)) +
         "); IC 95 %: semiamplada de l'interval de confianca del 95 % de la "
         "mitjana (t de Student); lliurament: missatges lliurats / generats\n\n" +
         taula_alineada(files) +
         (missatges == nullptr
              ? ""
              : "\nPer missatge (lliurats): salts de cada missatge (mediana, "
                "percentils 90 i 99, maxim) i estirament = salts / cami "
                "minim\n\n" +
                    taula_alineada(per_missatge));
}

}  // namespace experimenta

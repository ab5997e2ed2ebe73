#include "tools/experimenta/guions_gnuplot.h"

#include <algorithm>
#include <span>

#include "base/error.h"
#include "tools/comu/nombres.h"

namespace experimenta {
namespace {

using comu::exacte;

std::string nom_protocol(std::int32_t p) {
  return p == 1 ? "protocol 1 (randomwalk)" : "protocol 2 (inteligent)";
}

std::string capcalera_gnuplot(const std::string& svg, const std::string& titol,
                              const std::string& eix_x,
                              const std::string& eix_y) {
  return "reset\n"
         "set terminal svg size 800,600 dynamic noenhanced font "
         "'Helvetica,13' background rgb 'white'\n"
         // `sortida` given on gnuplot's command line names the file it
         // draws into instead (experimenta draws into a temporary file).
         "if (!exists('sortida')) sortida = " +
         text_gnuplot(svg) + "\nset output sortida\nset title " + text_gnuplot(titol) +
         "\nset xlabel " + text_gnuplot(eix_x) + "\nset ylabel " +
         text_gnuplot(eix_y) +
         // Above the plot, the key never hides a curve.
         "\nset grid\nset key tmargin center horizontal box\n";
}

// The script's plot command, or a frame that says there is nothing to draw.
std::string ordre_plot(const std::vector<std::string>& series) {
  if (series.empty())
    return "unset logscale\nset xrange [0:1]\nset yrange [0:1]\n"
           "set label 1 'sense dades: cap execucio acabada' at graph 0.5, "
           "graph 0.5 center\nplot 2 notitle\n";
  std::string s = "plot ";
  for (std::size_t i = 0; i < series.size(); ++i)
    s += (i > 0 ? ", \\\n     " : "") + series[i];
  return s + "\n";
}

// A series' name in a key: the protocol, after the network's short name
// when the sweep has more than one. (gnuplot leaves out a key too wide for
// the plot, so the network's whole path goes only into the data files.)
std::string titol_serie(const std::vector<xarxa_carregada>& xarxes,
                        std::size_t x, std::int32_t protocol) {
  return (xarxes.size() > 1 ? xarxes[x].nom + ", " : "") +
         nom_protocol(protocol);
}

std::string capcalera_bloc(const xarxa_carregada& x, std::int32_t protocol,
                           const std::string& columnes) {
  return "# " + base::visible(x.ruta) + ", " + nom_protocol(protocol) + ": " +
         columnes + "\n";
}

// Adds one series to `g`: its block of data, headed by `columnes`, and its
// plot clause `us` (the columns used and the style) with its title. A
// series without points adds nothing.
void afegeix_serie(grafic& g, std::vector<std::string>& series,
                   const std::vector<xarxa_carregada>& xarxes, std::size_t x,
                   std::int32_t protocol, const std::string& columnes,
                   const std::string& bloc, const std::string& us) {
  if (bloc.empty()) return;
  g.dades += capcalera_bloc(xarxes[x], protocol, columnes) + bloc + "\n\n";
  series.push_back("'" + g.nom + ".dat' index " +
                   std::to_string(series.size()) + " using " + us +
                   " title " +
                   text_gnuplot(titol_serie(xarxes, x, protocol)));
}

// One series' block of data, the names of its columns and its plot
// clause (the columns used and the style).
struct bloc_serie {
  std::string columnes, text, us;
};

// Calls bloc(x, ip) for every network x and protocol index ip, in the
// plots' order, and adds each returned block as a series (afegeix_serie).
template <typename F>
std::vector<std::string> series_de(grafic& g, const ordre& o,
                                   const std::vector<xarxa_carregada>& xarxes,
                                   F bloc) {
  std::vector<std::string> series;
  for (std::size_t x = 0; x < xarxes.size(); ++x)
    for (std::size_t ip = 0; ip < o.protocols.size(); ++ip) {
      const auto [columnes, text, us] = bloc(x, ip);
      afegeix_serie(g, series, xarxes, x, o.protocols[ip], columnes, text, us);
    }
  return series;
}

}  // namespace

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s` (no
// overlong form, no surrogate, nothing past U+10FFFF); 0 when there is none.
std::size_t utf8_valid(std::string_view s) {
  const auto b = [&](std::size_t i) {
    return static_cast<unsigned char>(s[i]);
  };
  const unsigned char c = b(0);
  std::size_t n = 0;
  unsigned char min = 0x80, max = 0xbf;  // the second byte's range
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    if (c == 0xe0) min = 0xa0;
    if (c == 0xed) max = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) min = 0x90;
    if (c == 0xf4) max = 0x8f;
  } else {
    return 0;
  }
  if (s.size() < n || b(1) < min || b(1) > max) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (b(i) < 0x80 || b(i) > 0xbf) return 0;
  return n;
}

}  // namespace

std::string text_gnuplot(std::string_view s) {
  std::string r = "'";
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\'') {
      r += "''";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      r += '?';
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      // The SVG is XML, which takes well-formed UTF-8 only.
      const std::size_t n = utf8_valid(s.substr(i));
      if (n == 0) {
        r += '?';
        ++i;
      } else {
        r.append(s.substr(i, n));
        i += n;
      }
      continue;
    } else {
      r += c;
    }
    ++i;
  }
  return r + "'";
}

grafic grafic_carrega_rang(const ordre& o,
                           const std::vector<xarxa_carregada>& xarxes,
                           const std::vector<carrega_protocol>& carregues,
                           std::int32_t missatges) {
  grafic g{"carrega_rang", "", ""};
  const std::size_t np = o.protocols.size();
  const auto series = series_de(g, o, xarxes, [&](std::size_t x,
                                                   std::size_t ip) {
    std::string bloc;
    for (const punt_rang& p : punts_carrega_rang(carregues[x * np + ip]))
      bloc += std::to_string(p.rang) + " " + exacte(p.mitjana) + " " +
              std::to_string(p.nodes) + "\n";
    return bloc_serie{"rang, missatges retransmesos per node (mitjana), "
                      "nodes d'aquest rang en totes les execucions",
                      bloc, "1:2 with linespoints pt 7 ps 0.7 lw 2"};
  });
  g.guio =
      capcalera_gnuplot(
          "carrega_rang.svg",
          "Carrega de cada node segons el seu rang (" +
              std::to_string(missatges) + " missatges per execucio)",
          "rang del node (grau)", "missatges retransmesos per node (mitjana)") +
      "set offsets graph 0.03, graph 0.03, graph 0.05, graph 0.05\n" +
      (series.empty() ? "" : "set logscale xy\n") + ordre_plot(series);
  return g;
}

grafic grafic_distancia(const ordre& o,
                        const std::vector<xarxa_carregada>& xarxes,
                        const std::vector<agregat>& agregats) {
  grafic g{"distancia_missatges", "", ""};
  const std::size_t np = o.protocols.size(), nm = o.missatges.size();
  const auto series = series_de(g, o, xarxes, [&](std::size_t x,
                                                   std::size_t ip) {
    std::string bloc;
    const std::span<const agregat> serie(agregats.data() + (x * np + ip) * nm,
                                         nm);
    for (const punt_distancia& p : punts_distancia(o.missatges, serie))
      bloc += std::to_string(p.missatges) + " " + exacte(p.e.mitjana) + " " +
              exacte(p.e.semiinterval.value_or(0.0)) + " " +
              std::to_string(p.e.n) + "\n";
    return bloc_serie{"missatges, distancia mitjana, semiamplada de "
                      "l'interval del 95 %, execucions",
                      bloc, "1:2:3 with yerrorlines pt 7 lw 2"};
  });
  const std::int32_t mn =
      *std::min_element(o.missatges.begin(), o.missatges.end());
  const bool log_x = escala_log(o.missatges);
  const bool log_y = escala_log(agregats);
  g.guio =
      capcalera_gnuplot("distancia_missatges.svg",
                        "Distancia mitjana segons el nombre de missatges "
                        "(barres: interval de confianca del 95 %)",
                        "missatges per execucio", "distancia mitjana (salts)") +
      "set offsets graph 0.03, graph 0.03, graph 0.05, 0\n" +
      (log_y ? "set logscale y\n" : "set yrange [0:*]\n") +
      (log_x && !series.empty() ? "set logscale x\n" : "") +
      // One message count: a range around it, which gnuplot cannot find.
      (nm == 1 ? "set xrange [" + std::to_string(mn / 2) + ":" +
                     std::to_string(mn + mn / 2 + 1) + "]\n"
               : "") +
      ordre_plot(series);
  return g;
}

grafic grafic_distribucio(const ordre& o,
                          const std::vector<xarxa_carregada>& xarxes,
                          const std::vector<carrega_protocol>& carregues,
                          std::int32_t missatges) {
  grafic g{"distribucio_carrega", "", ""};
  const std::size_t np = o.protocols.size();
  const auto series = series_de(g, o, xarxes, [&](std::size_t x,
                                                   std::size_t ip) {
    const carrega_protocol& c = carregues[x * np + ip];
    std::string bloc;
    for (const punt_distribucio& p : punts_distribucio(c))
      bloc += std::to_string(p.carrega) + " " + exacte(p.fraccio) + " " +
              std::to_string(p.com_a_minim) + "\n";
    // Loads spread over orders of magnitude (protocol 2's hubs), hence
    // log-log axes.
    return bloc_serie{"missatges retransmesos x, fraccio dels nodes amb x o "
                      "mes, nodes amb x o mes (de " +
                          std::to_string(c.nodes) + " en " +
                          std::to_string(c.execucions) + " execucions)",
                      bloc, "1:2 with fsteps lw 2"};
  });
  g.guio = capcalera_gnuplot("distribucio_carrega.svg",
                             "Distribucio de la carrega dels nodes (" +
                                 std::to_string(missatges) +
                                 " missatges per execucio)",
                             "missatges retransmesos per node, x",
                             "fraccio dels nodes que en retransmeten x o mes") +
           (series.empty() ? "" : "set logscale xy\n") + ordre_plot(series);
  return g;
}

}  // namespace experimenta

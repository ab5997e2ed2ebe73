/*
 * Turns a sweep's figures into gnuplot text: blocks of points and the script that draws them. Each
 * plot function walks its series in a fixed order, formats one block of points per series and
 * hands it to a series_grafic, which appends it to the plot's data and keeps the matching piece of
 * the plot command. The script is assembled last, from capcalera_gnuplot, the plot's own axis
 * settings and ordre_plot, because the page size, the key and some axis choices depend on the
 * finished series. Titles and keys go through text_gnuplot on their way into a script.
 */
#include "tools/experimenta/guions_gnuplot.h"

#include <algorithm>
#include <map>
#include <span>

#include "base/error.h"
#include "tools/comu/nombres.h"

namespace experimenta {
namespace {

using comu::exacte;

// Every value other than 1 gets the name of protocol 2.
std::string nom_protocol(std::int32_t p) {
  return p == 1 ? "protocol 1 (randomwalk)" : "protocol 2 (inteligent)";
}

// The series' styles: 16 colours that stay apart in print and 16 point
// shapes; line type k (1..32) pairs colour k and shape k, then colour k-16
// with another shape, so no two series of one plot look alike.
constexpr const char* kColors[16] = {
    "#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
    "#e377c2", "#555555", "#bcbd22", "#17becf", "#000000", "#0000ff",
    "#00a000", "#a00000", "#ff00ff", "#806000"};
constexpr const char* kPunts[16] = {"7",  "5", "9",  "11", "13", "15",
                                    "6",  "4", "8",  "10", "12", "14",
                                    "1",  "2", "3",  "'@'"};
// Twice the 16 colours: the second round reuses them with other shapes. From the 33rd series on,
// the styles repeat.
constexpr int kEstils = 32;

// The shift of 5 in the second round is what keeps the pairs distinct: k = 0 takes colour 0 and
// shape 0, while k = 16 takes colour 0 again but shape (16 + 5) % 16 = 5, and a dashed line too.
// gnuplot's line types count from 1, hence k + 1.
std::string estils() {
  std::string s;
  for (int k = 0; k < kEstils; ++k)
    s += "set linetype " + std::to_string(k + 1) + " lc rgb '" +
         kColors[k % 16] + "' lw 2 pt " + kPunts[(k + (k / 16) * 5) % 16] +
         " ps 0.8" + (k >= 16 ? " dt 2" : "") + "\n";
  return s + "set linetype cycle " + std::to_string(kEstils) + "\n";
}

// The leading reset drops plot settings, such as a log axis or a range, left by a script that ran
// earlier in the same gnuplot. Whatever a plot sets for itself must therefore come after this
// header.
std::string capcalera_gnuplot(const std::string& titol,
                              const std::string& eix_x,
                              const std::string& eix_y) {
  return "reset\nset title " + text_gnuplot(titol) + "\nset xlabel " +
         text_gnuplot(eix_x) + "\nset ylabel " + text_gnuplot(eix_y) +
         "\nset grid\n"
         // Plain numbers, and axes that end at the data.
         "set format x '%g'\nset format y '%g'\n"
         "set autoscale xfix\nset autoscale yfix\n" +
         estils();
}

// The script's plot command (or a frame that says there is nothing to
// draw) as an SVG, then the same plot as a PDF. The key goes below the
// plot, one series a line, so it never hides a curve; the page grows with
// it.
std::string ordre_plot(const std::string& nom,
                       const std::vector<std::string>& series,
                       bool alguna_dada) {
  // Counts every series, those without points included, since each takes a line of the key. With 4
  // series the SVG is 520 + 72 = 592 high, the bottom margin is 8 lines and the PDF is 6.8 inches
  // high; the three must grow together or the key runs into the plot.
  const std::size_t n = series.size();
  std::string s =
      "set terminal svg size 900," + std::to_string(520 + 18 * n) +
      " dynamic noenhanced font 'Helvetica,13' background rgb 'white'\n"
      // `sortida` and `sortida_pdf` given on gnuplot's command line name
      // the files it draws into instead (experimenta draws into temporary
      // files).
      "if (!exists('sortida')) sortida = " +
      text_gnuplot(nom + ".svg") + "\nset output sortida" +
      "\nset key at screen 0.5, screen 0.01 center bottom vertical maxcols 1 "
      "Left reverse box font ',11'\nset bmargin " +
      std::to_string(n + 4) + "\n";
  if (!alguna_dada) {
    // A range from 0 cannot stand on a log axis, so any log scale set earlier is undone first. The
    // constant 2 lies outside [0:1] and draws nothing; it gives the plot command something to
    // plot, so that the key entries after it still show.
    s += "unset logscale\nset xrange [0:1]\nset yrange [0:1]\n"
         "set label 1 'sense dades: cap execucio acabada' at graph 0.5, "
         "graph 0.5 center\nplot 2 notitle";
    for (const std::string& serie : series) s += ", \\\n     " + serie;
    s += "\n";
  } else {
    s += "plot ";
    for (std::size_t i = 0; i < n; ++i)
      s += (i > 0 ? ", \\\n     " : "") + series[i];
    s += "\n";
  }
  // replot repeats the plot command above on the new terminal, so both files show the same series.
  // The final unset output closes the PDF, which is complete only then.
  return s + "set terminal pdfcairo size 9in," +
         comu::decimal(6.0 + 0.2 * static_cast<double>(n), 2) +
         "in noenhanced font 'Helvetica,10'\n"
         "if (!exists('sortida_pdf')) sortida_pdf = " +
         text_gnuplot(nom + ".pdf") +
         "\nset output sortida_pdf\nreplot\nunset output\n";
}

// A series' name in a key: the protocol, after the network's short name
// when the sweep has more than one. (gnuplot leaves out a key too wide for
// the plot, so the network's whole path goes only into the data files.)
std::string titol_serie(const std::vector<xarxa_carregada>& xarxes,
                        std::size_t x, std::int32_t protocol) {
  return (xarxes.size() > 1 ? xarxes[x].nom + ", " : "") +
         nom_protocol(protocol);
}

// The runs of the configurations `a` as a key tells them.
std::string text_execucions(std::span<const agregat> a) {
  // Sums over whatever the key stands for: one configuration in the load plots, or all the message
  // counts or sizes that a single line joins.
  std::int64_t n = 0, refusades = 0, perdudes = 0;
  for (const agregat& c : a) {
    n += c.execucions;
    refusades += c.refusades;
    perdudes += c.perdudes;
  }
  return std::to_string(n) + " exec., " + std::to_string(refusades) +
         " refusades, " + std::to_string(perdudes) + " amb perduts";
}

// A plot's series, in order: each a block of data or, without points, an
// entry of the key alone, so that every series is named.
class series_grafic {
 public:
  // Keeps a reference, so `g` must outlive this object, and g.nom must be set before the first
  // afegeix, which writes it into the plot command.
  explicit series_grafic(grafic& g) : g_(g) {}

  // `bloc` (its lines of points) headed by a comment naming `descripcio`
  // and `columnes`, drawn with `us` (the columns used and the style).
  void afegeix(const std::string& titol, const std::string& descripcio,
               const std::string& columnes, const std::string& bloc,
               const std::string& us, const std::string& estil_buit) {
    // The line type follows the series' position, not its block, so a series without points still
    // uses one up. If the second of three series is empty, the first is index 0 with lt 1, the
    // second a key entry with lt 2, and the third index 1 with lt 3.
    const std::string lt = " lt " + std::to_string(series_.size() % kEstils + 1);
    if (bloc.empty()) {
      series_.push_back("keyentry with " + estil_buit + lt + " title " +
                        text_gnuplot(titol + " (res a dibuixar)"));
      return;
    }
    // `bloc` ends its last line itself, so the two newlines added here make two blank lines, which
    // is how gnuplot separates the blocks that `index` counts. blocs_ must go up exactly once per
    // block written, or later series would draw another one's points.
    g_.dades += "# " + descripcio + ": " + columnes + "\n" + bloc + "\n\n";
    series_.push_back("'" + g_.nom + ".dat' index " + std::to_string(blocs_++) +
                      " using " + us + lt + " title " + text_gnuplot(titol));
  }
  const std::vector<std::string>& series() const { return series_; }
  bool alguna_dada() const { return blocs_ > 0; }

 private:
  grafic& g_;
  std::vector<std::string> series_;
  int blocs_ = 0;
};

std::string descripcio_serie(const xarxa_carregada& x, std::int32_t protocol) {
  return base::visible(x.ruta) + ", " + nom_protocol(protocol);
}

// REQUIRES: `missatges` is one of o.missatges. Otherwise the result is the list's size, and a
// caller's index would land in the next configuration group or past the end. With duplicates, the
// first one counts.
std::size_t index_missatges(const ordre& o, std::int32_t missatges) {
  return static_cast<std::size_t>(
      std::find(o.missatges.begin(), o.missatges.end(), missatges) -
      o.missatges.begin());
}

}  // namespace

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s` (no
// overlong form, no surrogate, nothing past U+10FFFF); 0 when there is none.
std::size_t utf8_valid(std::string_view s) {
  // Read as unsigned: where char is signed, a byte such as 0xe9 would be negative and fail every
  // comparison below.
  const auto b = [&](std::size_t i) {
    return static_cast<unsigned char>(s[i]);
  };
  // REQUIRES: `s` is not empty. text_gnuplot calls this only at a position inside its text.
  const unsigned char c = b(0);
  std::size_t n = 0;
  unsigned char min = 0x80, max = 0xbf;  // the second byte's range
  // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII characters.
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    // After 0xe0 a second byte below 0xa0 would be an overlong form. After 0xed one above 0x9f
    // would be a surrogate: ed a0 80 would be U+D800.
    if (c == 0xe0) min = 0xa0;
    if (c == 0xed) max = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    // After 0xf0 a second byte below 0x90 would be overlong. After 0xf4 one above 0x8f would pass
    // the last code point, U+10FFFF, which is f4 8f bf bf.
    if (c == 0xf0) min = 0x90;
    if (c == 0xf4) max = 0x8f;
  } else {
    return 0;
  }
  // The size is tested first, so a sequence cut short by the end of the text is refused before any
  // byte past the end is read.
  if (s.size() < n || b(1) < min || b(1) > max) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (b(i) < 0x80 || b(i) > 0xbf) return 0;
  return n;
}

}  // namespace

// Inside single quotes gnuplot takes backslashes literally, so the quote is the one character that
// needs escaping: l'eix becomes 'l''eix'. A newline turns into '?' like other control characters,
// which keeps the string on one line of the script.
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
      // Only one byte is given up, so reading picks up again at the very next one and a valid
      // character after a bad byte is kept.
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
                           const std::vector<agregat>& agregats,
                           std::int32_t missatges) {
  grafic g{"carrega_rang", "", ""};
  series_grafic s(g);
  const std::size_t np = o.protocols.size(), nm = o.missatges.size();
  const std::size_t im = index_missatges(o, missatges);
  for (std::size_t x = 0; x < xarxes.size(); ++x)
    for (std::size_t ip = 0; ip < np; ++ip) {
      const carrega_protocol& c = carregues[x * np + ip];
      std::string bloc;
      // -1 stands for no point yet, so the first rank never opens a gap. Ranks 1, 2, 4 put one
      // blank line before 4: in gnuplot one blank line breaks the curve but stays in the same
      // block, whereas two would start a new one.
      std::int32_t anterior = -1;
      for (const punt_rang& p : punts_carrega_rang(c)) {
        // A rank no node has: the line stops there.
        if (anterior >= 0 && p.rang != anterior + 1) bloc += "\n";
        bloc += std::to_string(p.rang) + " " + exacte(p.mitjana) + " " +
                std::to_string(p.nodes) + "\n";
        anterior = p.rang;
      }
      // Ranks a log axis cannot show: rank 0, and a mean load of 0.
      std::int64_t zeros = 0;
      // A rank 0 whose sum is also 0 counts once. The second test reads the sum, since a mean is 0
      // exactly when its sum is.
      for (const auto& [rang, suma] : c.per_rang)
        if (rang == 0 || suma.first == 0) ++zeros;
      // A span of one configuration. With 2 protocols and 3 message counts, the second network (x
      // = 1), first protocol and third count (im = 2) give (1 * 2 + 0) * 3 + 2 = 8, while its load
      // above is entry 1 * 2 + 0 = 2.
      const std::span<const agregat> conf(
          agregats.data() + (x * np + ip) * nm + im, 1);
      s.afegeix(titol_serie(xarxes, x, o.protocols[ip]) + " (" +
                    text_execucions(conf) +
                    (zeros > 0 ? "; " + std::to_string(zeros) +
                                     " rangs a 0, no dibuixats"
                               : "") +
                    ")",
                descripcio_serie(xarxes[x], o.protocols[ip]),
                "rang, missatges retransmesos per node (mitjana), nodes "
                "d'aquest rang en totes les execucions",
                bloc, "1:2 with linespoints", "linespoints");
    }
  // The log axes are asked for only when some series has points, because the empty frame uses
  // ranges that start at 0.
  g.guio =
      capcalera_gnuplot(
          "Carrega de cada node segons el seu rang (" +
              std::to_string(missatges) + " missatges per execucio)",
          "rang del node (grau)", "missatges retransmesos per node (mitjana)") +
      "set offsets graph 0.03, graph 0.03, graph 0.05, graph 0.05\n" +
      (s.alguna_dada() ? "set logscale xy\n" : "") +
      ordre_plot(g.nom, s.series(), s.alguna_dada());
  return g;
}

grafic grafic_distancia(const ordre& o,
                        const std::vector<xarxa_carregada>& xarxes,
                        const std::vector<agregat>& agregats) {
  grafic g{"distancia_missatges", "", ""};
  series_grafic s(g);
  const std::size_t np = o.protocols.size(), nm = o.missatges.size();
  for (std::size_t x = 0; x < xarxes.size(); ++x)
    for (std::size_t ip = 0; ip < np; ++ip) {
      // The message counts are the innermost index, so the nm configurations of one network and
      // protocol lie side by side and a span covers them without copying.
      const std::span<const agregat> serie(
          agregats.data() + (x * np + ip) * nm, nm);
      // In order of message count, so the line joins neighbours.
      std::vector<punt_distancia> punts = punts_distancia(o.missatges, serie);
      std::sort(punts.begin(), punts.end(),
                [](const auto& a, const auto& b) {
                  return a.missatges < b.missatges;
                });
      std::string bloc;
      // An estimate without an interval is written with half-width 0, so the row keeps its columns
      // and the point is drawn with a bar of no length.
      for (const punt_distancia& p : punts)
        bloc += std::to_string(p.missatges) + " " + exacte(p.e.mitjana) + " " +
                exacte(p.e.semiinterval.value_or(0.0)) + " " +
                std::to_string(p.e.n) + "\n";
      s.afegeix(titol_serie(xarxes, x, o.protocols[ip]) + " (" +
                    text_execucions(serie) + ")",
                descripcio_serie(xarxes[x], o.protocols[ip]),
                "missatges, distancia mitjana, semiamplada de l'interval del "
                "95 %, execucions",
                bloc, "1:2:3 with yerrorlines", "yerrorlines");
    }
  // REQUIRES: o.missatges is not empty, as the minimum is dereferenced. It serves the case of a
  // single count below: 100 gives the range [50:151], and 1 gives [0:2], where the added 1 keeps
  // room to the right of the point.
  const std::int32_t mn =
      *std::min_element(o.missatges.begin(), o.missatges.end());
  const bool log_x = escala_log(o.missatges);
  const bool log_y = escala_log(agregats);
  g.guio =
      capcalera_gnuplot("Distancia mitjana segons el nombre de missatges "
                        "(barres: interval de confianca del 95 %)",
                        "missatges per execucio", "distancia mitjana (salts)") +
      "set offsets graph 0.03, graph 0.03, graph 0.05, graph 0.05\n" +
      (log_y ? "set logscale y\n" : "set yrange [0:*]\n") +
      (log_x && s.alguna_dada() ? "set logscale x\n" : "") +
      // One message count: a range around it, which gnuplot cannot find.
      (nm == 1 ? "set xrange [" + std::to_string(mn / 2) + ":" +
                     std::to_string(mn + mn / 2 + 1) + "]\n"
               : "") +
      ordre_plot(g.nom, s.series(), s.alguna_dada());
  return g;
}

grafic grafic_distribucio(const ordre& o,
                          const std::vector<xarxa_carregada>& xarxes,
                          const std::vector<carrega_protocol>& carregues,
                          const std::vector<agregat>& agregats,
                          std::int32_t missatges) {
  grafic g{"distribucio_carrega", "", ""};
  series_grafic s(g);
  const std::size_t np = o.protocols.size(), nm = o.missatges.size();
  const std::size_t im = index_missatges(o, missatges);
  for (std::size_t x = 0; x < xarxes.size(); ++x)
    for (std::size_t ip = 0; ip < np; ++ip) {
      const carrega_protocol& c = carregues[x * np + ip];
      std::string bloc;
      for (const punt_distribucio& p : punts_distribucio(c))
        bloc += std::to_string(p.carrega) + " " + exacte(p.fraccio) + " " +
                std::to_string(p.com_a_minim) + "\n";
      // The nodes that passed nothing on, which a log axis cannot show.
      const auto zero = c.distribucio.find(0);
      // The count goes into the key as a share of c.nodes: 25 nodes out of 200 read as 12.5 %.
      // With no nodes the share is left out, which also avoids dividing by zero.
      const std::int64_t zeros = zero == c.distribucio.end() ? 0 : zero->second;
      const std::span<const agregat> conf(
          agregats.data() + (x * np + ip) * nm + im, 1);
      // fsteps changes height at the left point and then runs level to the next, as \"x or more\"
      // needs. For loads 1, 1 and 4 the fraction is 1 at x = 1 and 1/3 at x = 4, and anywhere
      // between them only the node with 4 qualifies, so the line lies at 1/3.
      s.afegeix(titol_serie(xarxes, x, o.protocols[ip]) + " (" +
                    text_execucions(conf) +
                    (c.nodes > 0
                         ? "; " + comu::decimal(100.0 *
                                                    static_cast<double>(zeros) /
                                                    static_cast<double>(c.nodes),
                                                1) +
                               " % dels nodes a 0"
                         : "") +
                    ")",
                descripcio_serie(xarxes[x], o.protocols[ip]),
                "missatges retransmesos x, fraccio dels nodes amb x o mes, "
                "nodes amb x o mes (de " +
                    std::to_string(c.nodes) + " en " +
                    std::to_string(c.execucions) + " execucions)",
                bloc, "1:2 with fsteps", "lines");
    }
  // Loads spread over orders of magnitude (protocol 2's hubs), hence
  // log-log axes.
  g.guio = capcalera_gnuplot("Distribucio de la carrega dels nodes (" +
                                 std::to_string(missatges) +
                                 " missatges per execucio)",
                             "missatges retransmesos per node, x",
                             "fraccio dels nodes que en retransmeten x o mes") +
           "set offsets 0, 0, graph 0.05, 0\n" +
           (s.alguna_dada() ? "set logscale xy\n" : "") +
           ordre_plot(g.nom, s.series(), s.alguna_dada());
  return g;
}

// Cuts out what lies between the first dash and the second: barabasi-1000-3 gives barabasi-3, and
// a name with a single dash keeps only what precedes it. Anything after the second dash stays
// whole, further dashes included. A name without a dash has no family.
std::optional<std::string> familia_de(const xarxa_carregada& x) {
  if (!x.fitxer.empty()) return std::nullopt;
  const std::size_t p1 = x.ruta.find('-');
  if (p1 == std::string::npos) return std::nullopt;
  const std::size_t p2 = x.ruta.find('-', p1 + 1);
  return x.ruta.substr(0, p1) +
         (p2 == std::string::npos ? "" : x.ruta.substr(p2));
}

std::vector<grafic> grafics_mida(const ordre& o,
                                 const std::vector<xarxa_carregada>& xarxes,
                                 const std::vector<agregat>& agregats) {
  // The networks of each family, by size.
  std::vector<std::pair<std::string, std::vector<std::size_t>>> families;
  for (std::size_t x = 0; x < xarxes.size(); ++x) {
    const auto f = familia_de(xarxes[x]);
    if (!f) continue;
    // A linear search in a vector, not a map, keeps the families in the order the sweep first
    // names them, and so their place in the key and their line types.
    auto it = std::find_if(families.begin(), families.end(),
                           [&](const auto& p) { return p.first == *f; });
    if (it == families.end()) {
      families.push_back({*f, {}});
      it = families.end() - 1;
    }
    it->second.push_back(x);
  }
  // A family with one network has no size to vary. This must wait until all networks are grouped,
  // and it comes before the smallest and largest sizes are taken, so dropped families do not
  // affect the axis.
  std::erase_if(families, [](const auto& f) { return f.second.size() < 2; });
  if (families.empty()) return {};
  // Sorts indices into xarxes, not the networks, because agregats is still addressed by each
  // network's place in the sweep. Networks of equal size keep the sweep's order.
  for (auto& [nom, xs] : families)
    std::stable_sort(xs.begin(), xs.end(), [&](std::size_t a, std::size_t b) {
      return xarxes[a].nodes < xarxes[b].nodes;
    });
  std::int32_t mn = INT32_MAX, mx = 0;
  for (const auto& f : families)
    for (std::size_t x : f.second) {
      mn = std::min(mn, xarxes[x].nodes);
      mx = std::max(mx, xarxes[x].nodes);
    }
  const std::size_t np = o.protocols.size(), nm = o.missatges.size();
  // Builds one size plot; `valors` picks which samples of a configuration become its y values.
  // Sharing the body gives both plots the same series in the same order, so a series has the same
  // line type in each.
  auto fes = [&](const std::string& nom, const std::string& titol,
                 const std::string& eix_y, auto valors, bool fraccio) {
    grafic g{nom, "", ""};
    series_grafic s(g);
    for (const auto& [familia, xs] : families)
      for (std::size_t ip = 0; ip < np; ++ip)
        for (std::size_t im = 0; im < nm; ++im) {
          std::string bloc;
          std::vector<agregat> totes;
          for (std::size_t x : xs) {
            const agregat& a = agregats[(x * np + ip) * nm + im];
            // Taken before the test for values, so that the key also counts the runs of a
            // configuration that gives no point, such as one whose runs were all refused.
            totes.push_back(a);
            const std::vector<double>& v = valors(a);
            if (v.empty()) continue;
            const estadistica e = calcula_estadistica(v);
            bloc += std::to_string(xarxes[x].nodes) + " " + exacte(e.mitjana) +
                    " " + exacte(e.semiinterval.value_or(0.0)) + " " +
                    std::to_string(e.n) + "\n";
          }
          s.afegeix(familia + ", " + nom_protocol(o.protocols[ip]) + ", " +
                        std::to_string(o.missatges[im]) + " missatges (" +
                        text_execucions(totes) + ")",
                    familia + ", " + nom_protocol(o.protocols[ip]) + ", " +
                        std::to_string(o.missatges[im]) + " missatges",
                    "nodes, mitjana, semiamplada de l'interval del 95 %, "
                    "execucions",
                    bloc, "1:2:3 with yerrorlines", "yerrorlines");
        }
    // The x axis turns logarithmic once the sizes span a factor of ten: 100 to 1000 does, 100 to
    // 900 does not. The product is made in 64 bits, where ten times a 32-bit size cannot overflow.
    // A ratio's axis stops at 1.05 so that points at 1 stay clear of the frame.
    g.guio = capcalera_gnuplot(titol, "nodes de la xarxa", eix_y) +
             "set offsets graph 0.03, graph 0.03, graph 0.05, graph 0.05\n" +
             (mx >= 10 * static_cast<std::int64_t>(mn) ? "set logscale x\n"
                                                        : "") +
             (fraccio ? "set yrange [0:1.05]\n" : "set yrange [0:*]\n") +
             ordre_plot(nom, s.series(), s.alguna_dada());
    return g;
  };
  return {fes("lliurament_mida",
              "Fraccio de missatges lliurats segons la mida de la xarxa "
              "(barres: interval de confianca del 95 %)",
              "missatges lliurats / generats",
              [](const agregat& a) -> const std::vector<double>& {
                // The return type is spelled out so that the lambda gives a reference; a deduced
                // type would copy the vector at every call.
                return a.taxes;
              },
              true),
          fes("salts_mida",
              "Salts per missatge lliurat segons la mida de la xarxa "
              "(barres: interval de confianca del 95 %)",
              "salts per missatge lliurat (mitjana)",
              [](const agregat& a) -> const std::vector<double>& {
                return a.distancies;
              },
              false)};
}

grafic grafic_estirament(const ordre& o,
                         const std::vector<xarxa_carregada>& xarxes,
                         const std::vector<agregat_missatges>& missatges) {
  grafic g{"estirament", "", ""};
  series_grafic s(g);
  const std::size_t np = o.protocols.size(), nm = o.missatges.size();
  // REQUIRES: o.missatges is not empty. The value comes from the list itself, so index_missatges
  // always finds it.
  const std::int32_t mx =
      *std::max_element(o.missatges.begin(), o.missatges.end());
  const std::size_t im = index_missatges(o, mx);
  // 0 in e_min means no stretch seen yet; the first value replaces it and later ones can only
  // lower it.
  double e_min = 0, e_max = 0;
  for (std::size_t x = 0; x < xarxes.size(); ++x)
    for (std::size_t ip = 0; ip < np; ++ip) {
      const agregat_missatges& a = missatges[(x * np + ip) * nm + im];
      std::int64_t total = 0;
      // The total is needed before the second pass can turn running counts into fractions. Without
      // any entry that pass does not run either, so nothing is divided by 0.
      for (const auto& [v, n] : a.estiraments) total += n;
      std::string bloc;
      std::int64_t acumulat = 0;
      // Relies on the stretches coming in ascending order. Counts of 6 at 1, 3 at 1.5 and 1 at 3
      // give 0.6, 0.9 and 1, so the last point is 1.
      for (const auto& [v, n] : a.estiraments) {
        acumulat += n;
        bloc += exacte(v) + " " +
                exacte(static_cast<double>(acumulat) /
                       static_cast<double>(total)) +
                " " + std::to_string(acumulat) + "\n";
        e_min = e_min == 0 ? v : std::min(e_min, v);
        e_max = std::max(e_max, v);
      }
      // steps holds each height until the next point and then rises, as \"x or less\" needs: with
      // points at 1.5 and 3, the fraction at 2 is still the one reached at 1.5. The distribution
      // of the load runs the other way and uses fsteps.
      s.afegeix(titol_serie(xarxes, x, o.protocols[ip]) + " (" +
                    std::to_string(a.lliurats) + " lliurats, " +
                    std::to_string(a.perduts) + " perduts" +
                    (a.sense_cami > 0 ? ", " + std::to_string(a.sense_cami) +
                                            " amb origen = desti"
                                      : "") +
                    ")",
                descripcio_serie(xarxes[x], o.protocols[ip]),
                "estirament x (salts / cami minim), fraccio dels lliurats "
                "amb x o menys, lliurats amb x o menys",
                bloc, "1:2 with steps", "lines");
    }
  // The test e_min > 0 matters when no series has points: both bounds are then 0 and the tenfold
  // test alone would pass, asking for a log axis with nothing to show.
  g.guio = capcalera_gnuplot("Estirament dels camins (" + std::to_string(mx) +
                                 " missatges per execucio)",
                             "estirament: salts / cami minim",
                             "fraccio dels missatges lliurats") +
           "set offsets 0, 0, graph 0.05, 0\nset yrange [0:*]\n" +
           (e_min > 0 && e_max >= 10 * e_min ? "set logscale x\n" : "") +
           ordre_plot(g.nom, s.series(), s.alguna_dada());
  return g;
}

}  // namespace experimenta

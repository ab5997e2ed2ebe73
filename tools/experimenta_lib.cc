#include "tools/experimenta_lib.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <thread>
#include <utility>

#include "base/error.h"
#include "base/frases.h"
#include "llegir_fitxer/fitxers.h"
#include "tools/comu/nombres.h"
#include "tools/comu/processos.h"
#include "tools/visualitza_xarxa_lib.h"
#include "trameliquorvand/informe.h"

namespace experimenta {
namespace {

using trameliquorvand::resum_execucio;

constexpr char kNomPrograma[] = "experimenta";
constexpr char kUs[] =
    "experimenta [--protocol 1,2] [--missatges 100,1000] [--repeticions R] "
    "[--llavor S]\n"
    "            [--fils W] [--csv FITXER] [--csv-nodes FITXER] "
    "[--grafics CARPETA]\n"
    "            [--sortida CARPETA] XARXA.net [XARXA.net ...]";

constexpr std::int64_t kMaxRepeticions = 1'000'000;
constexpr unsigned kMaxFils = 4096;

// --- Numbers -----------------------------------------------------------------

using comu::decimal;
using comu::exacte;

std::optional<std::int64_t> enter_de(std::string_view s) {
  return comu::enter(s);
}

std::string cometes(std::string_view s) { return "'" + base::visible(s) + "'"; }

// "1,2" into its values, each checked by `valida` (which throws).
template <typename F>
std::vector<std::int32_t> llista_de(const std::string& opcio,
                                    std::string_view text, F valida) {
  std::vector<std::int32_t> r;
  std::set<std::int32_t> vistos;
  while (true) {
    const std::size_t coma = text.find(',');
    const std::string_view element = text.substr(0, coma);
    if (element.empty())
      throw error_arguments(opcio,
                            "hi ha un element buit a la llista; "
                            "s'esperaven valors separats per comes, "
                            "sense espais");
    const std::int32_t v = valida(element);
    if (!vistos.insert(v).second)
      throw error_arguments(
          opcio, "el valor " + std::to_string(v) + " hi surt dues vegades");
    r.push_back(v);
    if (coma == std::string_view::npos) return r;
    text.remove_prefix(coma + 1);
  }
}

std::int32_t protocol_de(std::string_view s) {
  const auto v = enter_de(s);
  if (!v || (*v != 1 && *v != 2))
    throw error_arguments("--protocol", cometes(s) +
                                            " no és vàlid; s'esperava 1 "
                                            "(randomwalk) o 2 (inteligent)");
  return static_cast<std::int32_t>(*v);
}

std::int32_t missatges_de(std::string_view s) {
  const auto v = enter_de(s);
  if (!v || *v < 1 || *v > std::numeric_limits<std::int32_t>::max())
    throw error_arguments("--missatges",
                          cometes(s) +
                              " no és vàlid; s'esperava un enter "
                              "entre 1 i 2147483647");
  return static_cast<std::int32_t>(*v);
}

bool es_opcio(std::string_view a) {
  return a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9');
}

// --- The run's console -------------------------------------------------------

// Throws away what a run writes when its text is not kept.
class sense_sortida : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Gives the run `fils` workers of the pool (0: one per processor the
// process may use). With one worker a run is a function of its network,
// protocol, message count and seed alone.
void aplica_fils(trameliquorvand::entorn& e, unsigned fils) {
  e.executor = trameliquorvand::tipus_executor::piscina;
  e.treballadors = fils;
}

// The program's error line with the user's path in place of the name the
// network had inside the run.
std::string amb_ruta(const std::string& motiu, const std::string& ruta) {
  const std::string interna = kNomXarxaInterna;
  std::string r = motiu;
  const std::string citada = base::cita(interna);
  for (std::size_t p = r.find(citada); p != std::string::npos;
       p = r.find(citada, p)) {
    const std::string nova = base::cita(ruta);
    r.replace(p, citada.size(), nova);
    p += nova.size();
  }
  if (r.compare(0, interna.size() + 1, interna + ",") == 0)
    r.replace(0, interna.size(), base::visible(ruta));
  return r;
}

// --- The sweep's pieces ------------------------------------------------------

struct xarxa_carregada {
  std::string ruta;  // as the user gave it
  std::string nom;   // the stem of its per-run files, unique in the sweep
  std::string contingut;
  std::int32_t nodes = 0;
  std::size_t arestes = 0;
  bool fallida = false;  // refused: no more runs on it
};

struct treball {
  std::size_t xarxa = 0;
  std::size_t i_protocol = 0;
  std::size_t i_missatges = 0;
  std::uint64_t llavor = 0;
};

// One configuration's figures over its runs.
struct agregat {
  std::vector<double> distancies;  // mean distance of each run that ended
  std::vector<double> salts;
  std::int64_t execucions = 0;
  std::int64_t refusades = 0;
  std::int64_t distancia_maxima = 0;
  std::int64_t salts_total = 0;
  double segons = 0.0;
};

// Per network and protocol, at the sweep's largest message count: what the
// nodes carried.
struct carrega_protocol {
  std::map<std::int32_t, std::pair<double, std::int64_t>> per_rang;  // sum, n
  std::map<std::int64_t, std::int64_t> distribucio;  // load -> nodes
  std::int64_t execucions = 0;
  std::int64_t nodes = 0;
};

// The run's load of a node: the messages it passed on.
std::int64_t carrega(const resum_execucio::fila& f) {
  return f.mis_intermediari;
}

std::string durada(double segons) {
  const auto s = static_cast<std::int64_t>(std::llround(std::max(0.0, segons)));
  std::string r;
  auto dues = [](std::int64_t v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
  };
  if (s >= 3600)
    r = std::to_string(s / 3600) + ":" + dues(s / 60 % 60);
  else
    r = std::to_string(s / 60);
  return r + ":" + dues(s % 60);
}

class barra_progres {
 public:
  barra_progres(std::ostream& errors, bool activa, std::int64_t total)
      : errors_(errors),
        activa_(activa),
        total_(total),
        inici_(std::chrono::steady_clock::now()) {}

  void mostra(std::int64_t fets) {
    if (!activa_) return;
    constexpr std::int64_t kAmple = 30;
    const std::int64_t plens = total_ > 0 ? fets * kAmple / total_ : kAmple;
    const double passats =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inici_)
            .count();
    std::string s = "\r[" + std::string(static_cast<std::size_t>(plens), '#') +
                    std::string(static_cast<std::size_t>(kAmple - plens), '.') +
                    "] " + std::to_string(fets) + " fetes, " +
                    std::to_string(total_ - fets) + " per fer";
    if (fets > 0 && fets < total_)
      s += ", queden ~" + durada(passats / static_cast<double>(fets) *
                                 static_cast<double>(total_ - fets));
    s += "   ";
    errors_ << s << std::flush;
    mostrada_ = true;
  }
  // Clears the bar's line before another line is written there.
  void esborra() {
    if (!activa_ || !mostrada_) return;
    errors_ << '\r' << std::string(80, ' ') << '\r' << std::flush;
    mostrada_ = false;
  }

 private:
  std::ostream& errors_;
  const bool activa_;
  const std::int64_t total_;
  const std::chrono::steady_clock::time_point inici_;
  bool mostrada_ = false;
};

// --- Files -------------------------------------------------------------------

bool escriu_fitxer(const std::filesystem::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
  f.close();
  return static_cast<bool>(f);
}

// The network file's text, or the program's own error line for a file it
// would not open.
std::string llegeix_xarxa_de_disc(const std::string& ruta) {
  namespace frases = base::frases;
  // The system would stop the name at a NUL and open another file.
  if (ruta.find('\0') != std::string::npos)
    throw base::error_programa(frases::nom_amb_nul(ruta));
  llegir_fitxer::sistema_disc disc(".");
  llegir_fitxer::obertura o = disc.obre(ruta);
  using estat = llegir_fitxer::obertura::estat;
  switch (o.resultat) {
    case estat::oberta: {
      std::string text;
      char bloc[1 << 16];
      while (const std::size_t n = o.fitxer->llegeix(bloc, sizeof bloc))
        text.append(bloc, n);
      return text;
    }
    case estat::no_existeix:
      throw base::error_programa(frases::no_existeix(ruta, false));
    case estat::sense_permis:
      throw base::error_programa(frases::sense_permis(ruta, o.motiu));
    case estat::no_regular:
      throw base::error_programa(frases::no_regular(ruta, o.motiu));
    case estat::no_es_pot_obrir:
      break;
  }
  throw base::error_programa(frases::no_es_pot_obrir(ruta, o.motiu));
}

// Per-run file stems: the network's file name without its extension, with
// "_2", "_3"... after it when two networks of the sweep share it.
void posa_noms(std::vector<xarxa_carregada>& xarxes) {
  std::map<std::string, int> vistos;
  for (xarxa_carregada& x : xarxes) {
    std::string nom = std::filesystem::path(x.ruta).stem().string();
    if (nom.empty()) nom = "xarxa";
    for (char& c : nom)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    const int n = ++vistos[nom];
    x.nom = n == 1 ? nom : nom + "_" + std::to_string(n);
  }
}

// --- The summary -------------------------------------------------------------

std::string taula_alineada(const std::vector<std::vector<std::string>>& files) {
  std::vector<std::size_t> ample;
  for (const auto& f : files)
    for (std::size_t c = 0; c < f.size(); ++c) {
      if (ample.size() <= c) ample.push_back(0);
      ample[c] = std::max(ample[c], f[c].size());
    }
  std::string s;
  for (const auto& f : files) {
    for (std::size_t c = 0; c < f.size(); ++c) {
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

// --- Plots -------------------------------------------------------------------

// A gnuplot single-quoted string: quotes doubled, control characters out.
std::string text_gnuplot(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'')
      r += "''";
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      r += '?';
    else
      r += c;
  }
  return r + "'";
}

std::string nom_protocol(std::int32_t p) {
  return p == 1 ? "protocol 1 (randomwalk)" : "protocol 2 (inteligent)";
}

std::string capcalera_gnuplot(const std::string& svg, const std::string& titol,
                              const std::string& eix_x,
                              const std::string& eix_y) {
  return "reset\n"
         "set terminal svg size 800,600 dynamic noenhanced font "
         "'Helvetica,13' background rgb 'white'\n"
         "set output " +
         text_gnuplot(svg) + "\nset title " + text_gnuplot(titol) +
         "\nset xlabel " + text_gnuplot(eix_x) + "\nset ylabel " +
         text_gnuplot(eix_y) +
         // Above the plot, the key never hides a curve.
         "\nset grid\nset key tmargin center horizontal box\n";
}

struct grafic {
  std::string nom;  // the stem of its .dat, .gp and .svg
  std::string dades;
  std::string guio;
};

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

grafic grafic_carrega_rang(const ordre& o,
                           const std::vector<xarxa_carregada>& xarxes,
                           const std::vector<carrega_protocol>& carregues,
                           std::int32_t missatges) {
  grafic g{"carrega_rang", "", ""};
  std::vector<std::string> series;
  const std::size_t np = o.protocols.size();
  for (std::size_t x = 0; x < xarxes.size(); ++x)
    for (std::size_t ip = 0; ip < np; ++ip) {
      std::string bloc;
      for (const auto& [rang, suma] : carregues[x * np + ip].per_rang) {
        const double mitjana = suma.first / static_cast<double>(suma.second);
        // A log-log plot cannot show a rank or a load of 0.
        if (rang > 0 && mitjana > 0)
          bloc += std::to_string(rang) + " " + exacte(mitjana) + " " +
                  std::to_string(suma.second) + "\n";
      }
      if (bloc.empty()) continue;
      g.dades += capcalera_bloc(xarxes[x], o.protocols[ip],
                                "rang, missatges retransmesos per node "
                                "(mitjana), nodes d'aquest rang en totes les "
                                "execucions") +
                 bloc + "\n\n";
      series.push_back("'carrega_rang.dat' index " +
                       std::to_string(series.size()) +
                       " using 1:2 with linespoints pt 7 ps 0.7 lw 2 title " +
                       text_gnuplot(titol_serie(xarxes, x, o.protocols[ip])));
    }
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
  std::vector<std::string> series;
  const std::size_t np = o.protocols.size(), nm = o.missatges.size();
  for (std::size_t x = 0; x < xarxes.size(); ++x)
    for (std::size_t ip = 0; ip < np; ++ip) {
      std::string bloc;
      for (std::size_t im = 0; im < nm; ++im) {
        const agregat& a = agregats[(x * np + ip) * nm + im];
        if (a.distancies.empty()) continue;
        const estadistica e = calcula_estadistica(a.distancies);
        bloc += std::to_string(o.missatges[im]) + " " + exacte(e.mitjana) +
                " " + exacte(e.semiinterval.value_or(0.0)) + " " +
                std::to_string(e.n) + "\n";
      }
      if (bloc.empty()) continue;
      g.dades += capcalera_bloc(xarxes[x], o.protocols[ip],
                                "missatges, distancia mitjana, semiamplada "
                                "de l'interval del 95 %, execucions") +
                 bloc + "\n\n";
      series.push_back("'distancia_missatges.dat' index " +
                       std::to_string(series.size()) +
                       " using 1:2:3 with yerrorlines pt 7 lw 2 title " +
                       text_gnuplot(titol_serie(xarxes, x, o.protocols[ip])));
    }
  const auto [mn, mx] =
      std::minmax_element(o.missatges.begin(), o.missatges.end());
  const bool log_x = *mx >= 10 * static_cast<std::int64_t>(*mn);
  // Networks of very different diameters share the plot on a log scale.
  double d_min = 0, d_max = 0;
  for (const agregat& a : agregats)
    for (double d : a.distancies) {
      d_min = d_min == 0 ? d : std::min(d_min, d);
      d_max = std::max(d_max, d);
    }
  const bool log_y = d_min > 0 && d_max >= 10 * d_min;
  g.guio =
      capcalera_gnuplot("distancia_missatges.svg",
                        "Distancia mitjana segons el nombre de missatges "
                        "(barres: interval de confianca del 95 %)",
                        "missatges per execucio", "distancia mitjana (salts)") +
      "set offsets graph 0.03, graph 0.03, graph 0.05, 0\n" +
      (log_y ? "set logscale y\n" : "set yrange [0:*]\n") +
      (log_x && !series.empty() ? "set logscale x\n" : "") +
      // One message count: a range around it, which gnuplot cannot find.
      (nm == 1 ? "set xrange [" + std::to_string(*mn / 2) + ":" +
                     std::to_string(*mn + *mn / 2 + 1) + "]\n"
               : "") +
      ordre_plot(series);
  return g;
}

// The complementary distribution: for each load x that some node carried,
// the fraction of the nodes that carried x or more. Loads spread over
// orders of magnitude (protocol 2's hubs), hence log-log axes.
grafic grafic_distribucio(const ordre& o,
                          const std::vector<xarxa_carregada>& xarxes,
                          const std::vector<carrega_protocol>& carregues,
                          std::int32_t missatges) {
  grafic g{"distribucio_carrega", "", ""};
  std::vector<std::string> series;
  const std::size_t np = o.protocols.size();
  for (std::size_t x = 0; x < xarxes.size(); ++x)
    for (std::size_t ip = 0; ip < np; ++ip) {
      const carrega_protocol& c = carregues[x * np + ip];
      std::string bloc;
      std::int64_t com_a_minim = c.nodes;  // nodes with this load or more
      for (const auto& [valor, n] : c.distribucio) {
        // A log-log plot cannot show a load of 0.
        if (valor > 0)
          bloc += std::to_string(valor) + " " +
                  exacte(static_cast<double>(com_a_minim) /
                         static_cast<double>(c.nodes)) +
                  " " + std::to_string(com_a_minim) + "\n";
        com_a_minim -= n;
      }
      if (bloc.empty()) continue;
      g.dades +=
          capcalera_bloc(xarxes[x], o.protocols[ip],
                         "missatges retransmesos x, fraccio dels nodes amb x o "
                         "mes, nodes amb x o mes (de " +
                             std::to_string(c.nodes) + " en " +
                             std::to_string(c.execucions) + " execucions)") +
          bloc + "\n\n";
      series.push_back("'distribucio_carrega.dat' index " +
                       std::to_string(series.size()) +
                       " using 1:2 with fsteps lw 2 title " +
                       text_gnuplot(titol_serie(xarxes, x, o.protocols[ip])));
    }
  g.guio = capcalera_gnuplot("distribucio_carrega.svg",
                             "Distribucio de la carrega dels nodes (" +
                                 std::to_string(missatges) +
                                 " missatges per execucio)",
                             "missatges retransmesos per node, x",
                             "fraccio dels nodes que en retransmeten x o mes") +
           (series.empty() ? "" : "set logscale xy\n") + ordre_plot(series);
  return g;
}

// Writes the plots' data and scripts into `carpeta` and has gnuplot draw
// them. Returns the exit status it adds: 0, 1 (a file not written) or 3.
int fes_grafics(const ordre& o, const std::vector<grafic>& grafics,
                const context& c, std::ostream& errors) {
  const std::filesystem::path carpeta = o.grafics;
  for (const grafic& g : grafics)
    if (!escriu_fitxer(carpeta / (g.nom + ".dat"), g.dades) ||
        !escriu_fitxer(carpeta / (g.nom + ".gp"), g.guio)) {
      errors << kNomPrograma << ": --grafics: no s'ha pogut escriure "
             << base::cita((carpeta / g.nom).string()) << " (.dat, .gp)\n";
      return 1;
    }
  std::string guions;
  for (const grafic& g : grafics) guions += " " + g.nom + ".gp";
  const auto gnuplot = comu::troba_programa("gnuplot", c.path);
  if (!gnuplot) {
    errors << kNomPrograma
           << ": --grafics: gnuplot no es troba al PATH; les dades i els "
              "guions son a "
           << base::cita(o.grafics)
           << ": per fer els SVG, instal.leu gnuplot (apt-get install "
              "gnuplot-nox) i executeu-hi: gnuplot"
           << guions << '\n';
    return 3;
  }
  for (const grafic& g : grafics) {
    const auto r = comu::executa(*gnuplot, {g.nom + ".gp"}, carpeta);
    if (!r.error.empty() || r.estat != 0) {
      errors << kNomPrograma << ": --grafics: gnuplot no ha pogut dibuixar "
             << base::cita((carpeta / (g.nom + ".svg")).string()) << ": "
             << (r.error.empty()
                     ? "ha acabat amb l'estat " + std::to_string(r.estat)
                     : r.error)
             << '\n';
      return 3;
    }
  }
  return 0;
}

// --- The sweep ---------------------------------------------------------------

class escombrat {
 public:
  escombrat(const ordre& o, const context& c, std::ostream& sortida,
            std::ostream& errors)
      : o_(o), c_(c), sortida_(sortida), errors_(errors) {}

  int executa();

 private:
  // Opens the outputs before the first run, so that a long sweep does not
  // fail at its end. Throws error_arguments.
  void obre_sortides();
  void carrega_xarxes();
  void executa_treballs();
  void recull(const treball& t, execucio& e);
  void escriu_resum();
  void falla(const std::string& linia) {
    if (barra_) barra_->esborra();
    errors_ << kNomPrograma << ": " << linia << '\n';
    estat_ = 1;
  }

  const ordre& o_;
  const context& c_;
  std::ostream& sortida_;
  std::ostream& errors_;
  int estat_ = 0;
  std::ofstream csv_, csv_nodes_;
  std::vector<xarxa_carregada> xarxes_;
  std::vector<agregat> agregats_;
  std::vector<carrega_protocol> carregues_;
  std::int32_t missatges_grafics_ = 0;
  std::optional<barra_progres> barra_;
  bool sortida_fallida_ = false;
};

void escombrat::obre_sortides() {
  auto obre = [](std::ofstream& f, const std::string& nom,
                 const std::string& opcio, const char* capcalera) {
    if (nom.empty()) return;
    f.open(nom, std::ios::binary | std::ios::trunc);
    if (!f)
      throw error_arguments(opcio,
                            "no es pot crear el fitxer " + base::cita(nom));
    f << capcalera << "\r\n";
  };
  obre(csv_, o_.csv, "--csv", kCapcaleraCsv);
  obre(csv_nodes_, o_.csv_nodes, "--csv-nodes", kCapcaleraCsvNodes);
  for (const auto& [carpeta, opcio] : {std::pair{o_.grafics, "--grafics"},
                                       std::pair{o_.sortida, "--sortida"}}) {
    if (carpeta.empty()) continue;
    std::error_code ec;
    std::filesystem::create_directories(carpeta, ec);
    if (ec || !std::filesystem::is_directory(carpeta))
      throw error_arguments(opcio, "no es pot crear la carpeta " +
                                       base::cita(carpeta) +
                                       (ec ? ": " + ec.message() : ""));
  }
}

void escombrat::carrega_xarxes() {
  for (const std::string& ruta : o_.xarxes) {
    xarxa_carregada x;
    x.ruta = ruta;
    try {
      x.contingut = llegeix_xarxa_de_disc(ruta);
      const visualitza_xarxa::xarxa v =
          visualitza_xarxa::llegeix_xarxa(base::visible(ruta), x.contingut);
      x.nodes = v.num_nodes;
      x.arestes = v.arestes.size();
    } catch (const base::error_programa& e) {
      falla(e.what());
      x.fallida = true;
      x.contingut.clear();
    }
    xarxes_.push_back(std::move(x));
  }
  posa_noms(xarxes_);
}

void escombrat::recull(const treball& t, execucio& e) {
  xarxa_carregada& x = xarxes_[t.xarxa];
  if (x.fallida) return;
  const resum_execucio& r = e.resum;
  if (r.resultat == resum_execucio::estat::error) {
    falla(base::visible(x.ruta) + ": " + amb_ruta(r.motiu, x.ruta) +
          "; no es fan mes execucions amb aquesta xarxa");
    x.fallida = true;
    return;
  }
  const std::int32_t protocol = o_.protocols[t.i_protocol];
  const std::int32_t missatges = o_.missatges[t.i_missatges];
  const bool ok = r.resultat == resum_execucio::estat::ok;
  const std::string llavor = std::to_string(t.llavor);

  if (csv_.is_open()) {
    const std::string salts_per_segon =
        ok && e.segons > 0 ? decimal(static_cast<double>(r.salts) / e.segons, 0)
                           : "";
    csv_ << fila_csv(
        {x.ruta, std::to_string(x.nodes), std::to_string(x.arestes),
         std::to_string(protocol), std::to_string(missatges), llavor,
         std::to_string(o_.fils), ok ? "ok" : "refusat",
         std::to_string(r.lliurats), std::to_string(r.salts),
         std::to_string(r.distancia_maxima),
         ok && r.lliurats > 0 ? exacte(static_cast<double>(r.salts) /
                                       static_cast<double>(r.lliurats))
                              : "",
         decimal(e.segons, 6), salts_per_segon,
         ok ? "" : amb_ruta(r.motiu, x.ruta)});
  }
  if (csv_nodes_.is_open() && ok) {
    std::vector<resum_execucio::fila> per_node = r.nodes;
    std::sort(per_node.begin(), per_node.end(),
              [](const auto& a, const auto& b) { return a.id < b.id; });
    std::string text;
    for (const auto& f : per_node)
      text += fila_csv({x.ruta, std::to_string(protocol),
                        std::to_string(missatges), llavor, std::to_string(f.id),
                        std::to_string(f.rang), std::to_string(f.mis_origen),
                        std::to_string(f.mis_intermediari),
                        std::to_string(f.mis_desti)});
    csv_nodes_ << text;
  }
  if (!o_.sortida.empty() && !sortida_fallida_) {
    const std::string base_nom = x.nom + "_p" + std::to_string(protocol) +
                                 "_m" + std::to_string(missatges) + "_s" +
                                 llavor;
    const std::filesystem::path carpeta = o_.sortida;
    bool escrit =
        escriu_fitxer(carpeta / (base_nom + "_consola.txt"), e.consola);
    if (escrit && e.resultats)
      escrit =
          escriu_fitxer(carpeta / (base_nom + "_resultats.txt"), *e.resultats);
    if (!escrit) {
      falla("--sortida: no s'ha pogut escriure a " + base::cita(o_.sortida) +
            "; no s'hi escriu res mes");
      sortida_fallida_ = true;
    }
  }

  const std::size_t np = o_.protocols.size(), nm = o_.missatges.size();
  agregat& a = agregats_[(t.xarxa * np + t.i_protocol) * nm + t.i_missatges];
  ++a.execucions;
  if (!ok) {
    ++a.refusades;
    return;
  }
  if (r.lliurats > 0)
    a.distancies.push_back(static_cast<double>(r.salts) /
                           static_cast<double>(r.lliurats));
  a.salts.push_back(static_cast<double>(r.salts));
  a.distancia_maxima = std::max(a.distancia_maxima, r.distancia_maxima);
  a.salts_total += r.salts;
  a.segons += e.segons;
  if (missatges == missatges_grafics_) {
    carrega_protocol& c = carregues_[t.xarxa * np + t.i_protocol];
    ++c.execucions;
    for (const auto& f : r.nodes) {
      auto& [suma, n] = c.per_rang[f.rang];
      suma += static_cast<double>(carrega(f));
      ++n;
      ++c.distribucio[carrega(f)];
      ++c.nodes;
    }
  }
}

void escombrat::executa_treballs() {
  std::vector<treball> treballs;
  for (std::size_t x = 0; x < xarxes_.size(); ++x) {
    if (xarxes_[x].fallida) continue;
    for (std::size_t ip = 0; ip < o_.protocols.size(); ++ip)
      for (std::size_t im = 0; im < o_.missatges.size(); ++im)
        for (std::int64_t k = 0; k < o_.repeticions; ++k)
          treballs.push_back(
              {x, ip, im, o_.llavor + static_cast<std::uint64_t>(k)});
  }
  barra_.emplace(errors_, c_.barra_progres,
                 static_cast<std::int64_t>(treballs.size()));
  barra_->mostra(0);
  // Runs of one worker each may run side by side, one per processor;
  // otherwise one at a time, since each already uses every processor it is
  // given.
  const std::size_t amplada =
      o_.fils == 1 ? std::max(1u, std::thread::hardware_concurrency()) : 1;
  const bool guarda_text = !o_.sortida.empty();
  std::size_t fets = 0;
  for (std::size_t inici = 0; inici < treballs.size();) {
    std::vector<std::size_t> lot;
    while (inici < treballs.size() && lot.size() < amplada) {
      if (!xarxes_[treballs[inici].xarxa].fallida) lot.push_back(inici);
      ++inici;
    }
    std::vector<execucio> resultats(lot.size());
    auto fes = [&](std::size_t i) {
      const treball& t = treballs[lot[i]];
      resultats[i] = executa_una(
          xarxes_[t.xarxa].contingut, o_.protocols[t.i_protocol],
          o_.missatges[t.i_missatges], t.llavor, o_.fils, guarda_text);
    };
    if (lot.size() == 1) {
      fes(0);
    } else {
      std::vector<std::thread> fils;
      for (std::size_t i = 0; i < lot.size(); ++i) fils.emplace_back(fes, i);
      for (std::thread& f : fils) f.join();
    }
    for (std::size_t i = 0; i < lot.size(); ++i)
      recull(treballs[lot[i]], resultats[i]);
    fets = inici;
    barra_->mostra(static_cast<std::int64_t>(fets));
  }
  barra_->esborra();
}

void escombrat::escriu_resum() {
  std::vector<std::vector<std::string>> files{
      {"xarxa", "protocol", "missatges", "execucions", "refusades",
       "distancia mitjana", "IC 95 %", "salts", "IC 95 %", "distancia maxima",
       "salts/s"}};
  const std::size_t np = o_.protocols.size(), nm = o_.missatges.size();
  for (std::size_t x = 0; x < xarxes_.size(); ++x)
    for (std::size_t ip = 0; ip < np; ++ip)
      for (std::size_t im = 0; im < nm; ++im) {
        const agregat& a = agregats_[(x * np + ip) * nm + im];
        if (a.execucions == 0) continue;
        std::vector<std::string> f{
            base::visible(xarxes_[x].ruta), std::to_string(o_.protocols[ip]),
            std::to_string(o_.missatges[im]), std::to_string(a.execucions),
            std::to_string(a.refusades)};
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
        const bool alguna = !a.salts.empty();
        f.push_back(alguna ? std::to_string(a.distancia_maxima) : "-");
        f.push_back(
            alguna && a.segons > 0
                ? decimal(static_cast<double>(a.salts_total) / a.segons, 0)
                : "-");
        files.push_back(std::move(f));
      }
  sortida_ << "Execucions per configuracio (llavors " << o_.llavor << " a "
           << o_.llavor + static_cast<std::uint64_t>(o_.repeticions - 1)
           << "); IC 95 %: semiamplada de l'interval de confianca del 95 % "
              "de la mitjana (t de Student)\n\n"
           << taula_alineada(files);
  sortida_.flush();
}

int escombrat::executa() {
  obre_sortides();
  carrega_xarxes();
  agregats_.resize(xarxes_.size() * o_.protocols.size() * o_.missatges.size());
  carregues_.resize(xarxes_.size() * o_.protocols.size());
  missatges_grafics_ =
      *std::max_element(o_.missatges.begin(), o_.missatges.end());
  executa_treballs();
  escriu_resum();
  for (auto [f, nom] :
       {std::pair{&csv_, &o_.csv}, std::pair{&csv_nodes_, &o_.csv_nodes}}) {
    if (!f->is_open()) continue;
    f->close();
    if (!*f) falla("no s'ha pogut escriure el fitxer " + base::cita(*nom));
  }
  if (!o_.grafics.empty()) {
    const int g = fes_grafics(
        o_,
        {grafic_carrega_rang(o_, xarxes_, carregues_, missatges_grafics_),
         grafic_distancia(o_, xarxes_, agregats_),
         grafic_distribucio(o_, xarxes_, carregues_, missatges_grafics_)},
        c_, errors_);
    if (g == 1) estat_ = 1;
    if (g == 3 && estat_ == 0) estat_ = 3;
  }
  return estat_;
}

// --- Student's t -------------------------------------------------------------

// The continued fraction of the regularized incomplete beta function
// (modified Lentz's method); converges fast for x < (a + 1) / (a + b + 2).
double fraccio_beta(double a, double b, double x) {
  constexpr double kPetit = 1e-300;
  constexpr double kEpsilon = 1e-15;
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::fabs(d) < kPetit) d = kPetit;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 10000; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kPetit) d = kPetit;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kPetit) c = kPetit;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kPetit) d = kPetit;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kPetit) c = kPetit;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < kEpsilon) break;
  }
  return h;
}

// I_x(a, b). REQUIRES: a, b > 0 and 0 <= x <= 1.
double beta_regularitzada(double a, double b, double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double ln_front = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                          a * std::log(x) + b * std::log1p(-x);
  const double front = std::exp(ln_front);
  if (x < (a + 1.0) / (a + b + 2.0)) return front * fraccio_beta(a, b, x) / a;
  return 1.0 - front * fraccio_beta(b, a, 1.0 - x) / b;
}

// P(|T| > t) for t >= 0.
double cua_bilateral(double t, double graus) {
  return beta_regularitzada(graus / 2.0, 0.5, graus / (graus + t * t));
}

}  // namespace

// --- Public functions --------------------------------------------------------

ordre analitza_arguments(const std::vector<std::string>& arguments) {
  ordre o;
  std::set<std::string> donades;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "-h" || a == "--ajuda") {
      o.ajuda = true;
      return o;
    }
    static const std::set<std::string> kAmbValor{
        "--protocol", "--missatges", "--repeticions", "--llavor", "--fils",
        "--csv",      "--csv-nodes", "--grafics",     "--sortida"};
    if (kAmbValor.count(a) != 0) {
      if (!donades.insert(a).second)
        throw error_arguments(a, "repetida; s'accepta una sola vegada");
      if (i + 1 >= arguments.size())
        throw error_arguments(a, "hi falta el valor");
      const std::string& v = arguments[++i];
      if (a == "--protocol") {
        o.protocols = llista_de(a, v, protocol_de);
      } else if (a == "--missatges") {
        o.missatges = llista_de(a, v, missatges_de);
      } else if (a == "--repeticions") {
        const auto r = enter_de(v);
        if (!r || *r < 1 || *r > kMaxRepeticions)
          throw error_arguments(a, cometes(v) +
                                       " no és vàlid; s'esperava un enter "
                                       "entre 1 i " +
                                       std::to_string(kMaxRepeticions));
        o.repeticions = *r;
      } else if (a == "--llavor") {
        const std::optional<std::uint64_t> s = comu::natural(v);
        if (!s)
          throw error_arguments(a, cometes(v) +
                                       " no és vàlida; s'esperava un enter "
                                       "entre 0 i 18446744073709551615");
        o.llavor = *s;
      } else if (a == "--fils") {
        const auto f = enter_de(v);
        if (!f || *f < 1 || *f > kMaxFils)
          throw error_arguments(a, cometes(v) +
                                       " no és vàlid; s'esperava un enter "
                                       "entre 1 i " +
                                       std::to_string(kMaxFils));
        o.fils = static_cast<unsigned>(*f);
      } else {
        if (v.empty()) throw error_arguments(a, "el nom és buit");
        (a == "--csv"         ? o.csv
         : a == "--csv-nodes" ? o.csv_nodes
         : a == "--grafics"   ? o.grafics
                              : o.sortida) = v;
      }
      continue;
    }
    if (es_opcio(a))
      throw error_arguments(a, "opció desconeguda; --ajuda les llista totes");
    if (a.empty()) throw error_arguments("XARXA.net", "el nom és buit");
    o.xarxes.push_back(a);
  }
  if (o.xarxes.empty())
    throw error_arguments("XARXA.net",
                          "falta; s'esperava almenys un fitxer de xarxa");
  if (o.llavor > std::numeric_limits<std::uint64_t>::max() -
                     static_cast<std::uint64_t>(o.repeticions - 1))
    throw error_arguments("--llavor",
                          "amb " + std::to_string(o.repeticions) +
                              " repeticions, la llavor de l'última passaria "
                              "de 18446744073709551615");
  if (!o.csv.empty() && o.csv == o.csv_nodes)
    throw error_arguments("--csv-nodes",
                          "ha de ser un fitxer diferent del de --csv");
  return o;
}

std::string text_ajuda() {
  return "Ús: " + std::string(kUs) +
         "\n"
         "Executa trameliquorvand moltes vegades, sense diàleg, sobre el "
         "producte de les\n"
         "xarxes, els protocols, els nombres de missatges i les "
         "repeticions, i en resumeix\n"
         "els resultats.\n"
         "\n"
         "Opcions:\n"
         "  --protocol 1,2       protocols, separats per comes (per defecte "
         "1,2)\n"
         "  --missatges 100,1000 nombres de missatges per execució (per "
         "defecte 100)\n"
         "  --repeticions R      execucions de cada configuració (per defecte "
         "10); la\n"
         "                       repetició k (de 0 a R-1) fa servir la llavor "
         "S+k\n"
         "  --llavor S           llavor de la primera repetició (per defecte "
         "1)\n"
         "  --fils W             treballadors de cada execució (per defecte, "
         "tots els\n"
         "                       processadors). Amb --fils 1, cada resultat "
         "depèn només\n"
         "                       de la xarxa, el protocol, els missatges i la "
         "llavor, i la\n"
         "                       mateixa ordre dona les mateixes xifres; les "
         "execucions\n"
         "                       independents es fan alhora. Amb més "
         "treballadors, les\n"
         "                       xifres poden variar d'una vegada a l'altra, "
         "com al\n"
         "                       programa.\n"
         "  --csv FITXER         una fila per execució, amb les columnes "
         "xarxa, nodes,\n"
         "                       arestes, protocol, missatges, llavor, fils "
         "(0: "
         "tots els\n"
         "                       processadors), estat (ok o refusat), "
         "lliurats,\n"
         "                       salts (tots els traspassos),\n"
         "                       distancia_maxima, distancia_mitjana, segons,"
         "\n"
         "                       salts_per_segon i motiu (el text del refús)\n"
         "  --csv-nodes FITXER   una fila per node i execució: xarxa, "
         "protocol,\n"
         "                       missatges, llavor, node, rang, mis_origen,\n"
         "                       mis_intermediari, mis_desti\n"
         "  --sortida CARPETA    per a cada execució, el text de la consola i "
         "el\n"
         "                       resultats.txt que el programa hauria fet amb "
         "aquella llavor\n"
         "  --grafics CARPETA    gràfics SVG fets amb gnuplot (gnuplot-nox): "
         "la càrrega de\n"
         "                       cada node segons el rang, la distància "
         "mitjana segons els\n"
         "                       missatges, la distribució de la càrrega; "
         "sense gnuplot,\n"
         "                       hi deixa les dades i els guions\n"
         "  --ajuda              mostra aquest text\n"
         "\n"
         "Els CSV segueixen l'RFC 4180 (línies acabades en CRLF). La sortida "
         "estàndard\n"
         "mostra un resum per configuració amb intervals de confiança del 95 "
         "% (t de\n"
         "Student). Una execució refusada (un missatge que no pot arribar) es "
         "compta i\n"
         "l'escombrat continua. Una barra de progrés surt a la sortida "
         "d'errors quan és\n"
         "un terminal.\n"
         "\n"
         "Estat de sortida: 0 fet; 1 una xarxa refusada, una execució fallida "
         "o un\n"
         "fitxer no escrit (la resta es fa igualment); 2 arguments "
         "incorrectes; 3 sense\n"
         "gnuplot, o gnuplot ha fallat (les dades i els guions hi són).\n";
}

std::string camp_csv(std::string_view camp) {
  if (camp.find_first_of(",\"\r\n") == std::string_view::npos)
    return std::string(camp);
  std::string r = "\"";
  for (char c : camp) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + '"';
}

std::string fila_csv(const std::vector<std::string>& camps) {
  std::string r;
  for (std::size_t i = 0; i < camps.size(); ++i) {
    if (i > 0) r += ',';
    r += camp_csv(camps[i]);
  }
  return r + "\r\n";
}

double t_student_95(std::int64_t graus) {
  const auto v = static_cast<double>(graus);
  // P(|T| > t) falls from 1 at t = 0; t(1) is 12.7, and every other quantile
  // is smaller.
  double baix = 0.0, alt = 64.0;
  for (int k = 0; k < 200 && alt - baix > 1e-13; ++k) {
    const double mig = (baix + alt) / 2.0;
    if (cua_bilateral(mig, v) > 0.05)
      baix = mig;
    else
      alt = mig;
  }
  return (baix + alt) / 2.0;
}

estadistica calcula_estadistica(const std::vector<double>& valors) {
  estadistica e;
  e.n = valors.size();
  double suma = 0.0;
  for (double v : valors) suma += v;
  e.mitjana = suma / static_cast<double>(e.n);
  if (e.n < 2) return e;
  double quadrats = 0.0;
  for (double v : valors) quadrats += (v - e.mitjana) * (v - e.mitjana);
  e.desviacio = std::sqrt(quadrats / static_cast<double>(e.n - 1));
  e.semiinterval = t_student_95(static_cast<std::int64_t>(e.n) - 1) *
                   e.desviacio / std::sqrt(static_cast<double>(e.n));
  return e;
}

execucio executa_una(const std::string& xarxa, std::int32_t protocol,
                     std::int32_t missatges, std::uint64_t llavor,
                     unsigned fils, bool guarda_text) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa(kNomXarxaInterna, xarxa);
  // The answers, then the two key presses of the report.
  std::istringstream entrada(std::to_string(missatges) + "\n" +
                             std::to_string(protocol) + "\n" +
                             kNomXarxaInterna + "\na\nb\n");
  std::ostringstream consola, errors;
  sense_sortida buit;
  std::ostream descartada(&buit);
  execucio r;
  trameliquorvand::entorn e{
      .entrada = entrada,
      .sortida = guarda_text ? static_cast<std::ostream&>(consola) : descartada,
      .errors = errors,
      .llavor = llavor,
      .fitxers = fitxers};
  e.resum = &r.resum;
  aplica_fils(e, fils);
  const auto inici = std::chrono::steady_clock::now();
  trameliquorvand::executar(e);
  r.segons =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inici)
          .count();
  if (guarda_text) {
    r.consola = std::move(consola).str();
    r.resultats = fitxers.contingut(trameliquorvand::kFitxerResultats);
  }
  return r;
}

int executa_linia_ordres(const std::vector<std::string>& arguments,
                         const context& c, std::ostream& sortida,
                         std::ostream& errors) {
  try {
    const ordre o = analitza_arguments(arguments);
    if (o.ajuda) {
      sortida << text_ajuda();
      sortida.flush();
      return 0;
    }
    escombrat e(o, c, sortida, errors);
    return e.executa();
  } catch (const error_arguments& e) {
    errors << kNomPrograma << ": " << e.what() << '\n';
    return 2;
  }
}

}  // namespace experimenta

/*
 * Runs one seeded simulation, records its hops and builds a self-contained HTML page that replays
 * them. executa_linia_ordres drives it all: arguments, network check, output files, run,
 * cross-checks, layout, page. enregistrador collects events during simula, and that one list then
 * feeds comptadors_finals, resumeix and the page's data. Before anything is written, the counters
 * and summary recomputed from the list must equal the simulation's own. Positions come from
 * Graphviz through disposa, which writes a dot file and parses the plain output back. The code
 * returns 2 for bad arguments, 3 for a failed layout and 1 for other failures.
 */
#include "tools/anima_xarxa_lib.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <sstream>

#include "base/error.h"
#include "incrustat/anima_xarxa_pagina_css.h"
#include "incrustat/anima_xarxa_pagina_js.h"
#include "llegir_fitxer/fitxers.h"
#include "tools/comu/carpeta_temporal.h"
#include "tools/comu/sortides.h"
#include "llegir_fitxer/neteja.h"
#include "llegir_fitxer/xarxa.h"
#include "base/frases.h"
#include "tools/comu/nombres.h"
#include "tools/comu/processos.h"
#include "trameliquorvand/encaminament.h"
#include "trameliquorvand/informe.h"
#include "trameliquorvand/simula.h"

namespace anima_xarxa {
namespace {

using base::error_programa;
using trameliquorvand::descripcio;
using trameliquorvand::kProtocols;
using trameliquorvand::num_protocol;
using trameliquorvand::numero;

constexpr char kNomPrograma[] = "anima_xarxa";

// --- The run -----------------------------------------------------------------

// The average as the report writes it, without its leading blanks.
std::string mitjana_escrita(float valor) {
  // executa_linia_ordres compares two averages through this text, so they count as equal when they
  // are written alike, not when the floats match bit for bit.
  std::string m = trameliquorvand::format_mitjana(valor);
  m.erase(0, m.find_first_not_of(' '));
  return m;
}

// --- Numbers on the page -------------------------------------------------------

using comu::decimal;

// --- Arguments -----------------------------------------------------------------

std::int64_t enter_argument(const std::string& opcio, const std::string& valor,
                            std::int64_t minim, std::int64_t maxim,
                            const std::string& que) {
  // Both bounds are inclusive. Text that does not parse and a number out of range give the same
  // message, so `que` has to describe the whole accepted range.
  const std::optional<std::int64_t> v = comu::enter(valor);
  if (!v || *v < minim || *v > maxim)
    throw error_programa(opcio + ": s'esperava " + que + ", s'ha trobat " +
                         base::cita(valor));
  return *v;
}

// --- Graphviz ------------------------------------------------------------------

// --- The page ------------------------------------------------------------------

constexpr double kPixelsPerPolzada = 72.0;
// Added on both sides: a drawing 2 inches wide becomes 2 * 72 + 2 * 48 = 240 pixels.
constexpr double kMarge = 48.0;  // pixels around the drawing
// 21.6 pixels; the maximum below is 86.4. Both are diameters, so escriu_pagina halves this one for
// a circle's radius and passes the two to the script as they are.
constexpr double kDiametreMin = 0.30 * kPixelsPerPolzada;  // as visualitza_xarxa
constexpr double kDiametreMax = 1.20 * kPixelsPerPolzada;
constexpr double kRadiBucle = 8.0;  // a self loop's ring; the script agrees

// The style and the script live in tools/anima_xarxa/pagina.css and
// pagina.js, embedded at build time. The script reads only numbers from the
// page's data; the one text from outside (the title) is escaped where it is
// written and never reaches the script.

}  // namespace

// total_ goes on counting after the list is full, which is how the caller learns that events were
// dropped. With maxim_ 3 and five events, the old values 0, 1 and 2 pass the test: three are
// stored and total() gives 5.
void enregistrador::salt(const trameliquorvand::salt_registrat& s) {
  base::bloqueig l(mutex_);
  if (total_++ < maxim_)
    salts_.push_back({s.missatge, s.de, s.a, s.lliurat, s.origen, s.passa});
}

// Returns a copy made under the lock, so the caller's list does not change if more events arrive.
std::vector<salt> enregistrador::salts() const {
  base::bloqueig l(mutex_);
  return salts_;
}

// May exceed salts().size(); a total above the maximum means that the list is cut short.
std::int64_t enregistrador::total() const {
  base::bloqueig l(mutex_);
  return total_;
}

// One pass reads the options in whatever order they come, and the checks after the loop find what
// is missing. A repeated option keeps its last value. Errors are thrown as error_programa, which
// executa_linia_ordres turns into exit code 2.
opcions llegeix_arguments(const std::vector<std::string>& args) {
  opcions o;
  std::vector<std::string> posicionals;
  bool te_protocol = false, te_missatges = false, te_pagina = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves i onto it, so the loop's own ++i then steps past the
    // value. It must be called once per option. `a` refers to the element and not to the index, so
    // messages still name the option afterwards. The value is not inspected: in "-o --llavor" the
    // page's name is "--llavor".
    auto valor = [&]() -> const std::string& {
      if (i + 1 >= args.size())
        throw error_programa(a + ": s'esperava un valor despres de l'opcio");
      return args[++i];
    };
    // Returns before the checks for required options, so help works alone. A wrong argument placed
    // before it still throws first.
    if (a == "--ajuda" || a == "--help" || a == "-h") {
      o.ajuda = true;
      return o;
    } else if (a == "--protocol") {
      // Builds the list for the error message from kProtocols, with " o " before the last entry
      // and commas between the others: three protocols read "1 (A), 2 (B) o 3 (C)" if numbered so.
      std::string llista;
      for (std::size_t k = 0; k < std::size(kProtocols); ++k) {
        if (k > 0) llista += k + 1 == std::size(kProtocols) ? " o " : ", ";
        llista += std::to_string(numero(kProtocols[k])) + " (" +
                  descripcio(kProtocols[k]).nom + ")";
      }
      // The accepted range runs from the first entry's number to the last one's, so kProtocols has
      // to stay in ascending order and without gaps; a number missing in the middle would be
      // accepted here.
      o.protocol = static_cast<std::int32_t>(enter_argument(
          a, valor(), numero(kProtocols[0]),
          numero(kProtocols[std::size(kProtocols) - 1]),
          "el protocol " + llista));
      te_protocol = true;
    } else if (a == "--missatges") {
      o.missatges = enter_argument(
          a, valor(), 1, kMaxMissatges,
          "un nombre de missatges entre 1 i " + std::to_string(kMaxMissatges) +
              " (el maxim que la pagina pot animar)");
      te_missatges = true;
    } else if (a == "--llavor") {
      // Parsed with comu::natural into an unsigned 64-bit value rather than through
      // enter_argument, whose signed bounds could not cover the upper half of the seeds.
      const std::string& v = valor();
      const std::optional<std::uint64_t> s = comu::natural(v);
      if (!s)
        throw error_programa(a + ": s'esperava un enter de 0 o mes, s'ha trobat " +
                             base::cita(v));
      o.llavor = *s;
    } else if (a == "-o") {
      o.pagina = valor();
      te_pagina = true;
    } else if (a == "--resultats") {
      o.resultats = valor();
    } else if (!a.empty() && a[0] == '-') {
      // A lone "-" also ends here. A network file whose name begins with a dash has to be given
      // with a folder, as in "./-x.net".
      throw error_programa(base::cita(a) +
                           ": opcio desconeguda; s'esperava --protocol, "
                           "--missatges, --llavor, -o o --resultats");
    } else {
      // An empty argument counts as a file name too, so it is included in the count checked below.
      posicionals.push_back(a);
    }
  }
  if (posicionals.size() != 1)
    throw error_programa(
        "s'esperava exactament un fitxer de xarxa, s'han trobat " +
        std::to_string(posicionals.size()));
  o.xarxa = posicionals[0];
  if (!te_protocol)
    throw error_programa("--protocol: s'esperava l'opcio, que falta");
  if (!te_missatges)
    throw error_programa("--missatges: s'esperava l'opcio, que falta");
  // An empty name after -o gets the same message as a missing option.
  if (!te_pagina || o.pagina.empty())
    throw error_programa("-o: s'esperava el nom de la pagina HTML, que falta");
  if (o.resultats && o.resultats->empty())
    throw error_programa("--resultats: s'esperava el nom d'un fitxer");
  // Compares the names as text only, so "a.html" and "./a.html" pass as different here.
  // executa_linia_ordres later hands the names to comu::comprova_diferents as well.
  if (o.resultats && *o.resultats == o.pagina)
    throw error_programa("--resultats: s'esperava un fitxer diferent de la "
                         "pagina " + base::cita(o.pagina));
  return o;
}

// Runs the simulation on text already in memory. `missatges` is narrowed to 32 bits for the
// parameters, so it must fit. A failed run is not thrown from here by this function: the caller
// has to look at resum.resultat before using the rest, and at total_salts to know whether the hops
// are complete.
simulacio simula(const std::string& contingut, std::int32_t protocol,
                 std::int64_t missatges, std::uint64_t llavor,
                 std::int64_t maxim_salts) {
  // The network goes in under the name the errors have always given it.
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("xarxa.net", contingut);
  enregistrador registre(maxim_salts);
  trameliquorvand::parametres_simulacio p{
      .fitxers = fitxers,
      .xarxa = "xarxa.net",
      .protocol = protocol,
      .num_missatges = static_cast<std::int32_t>(missatges),
      .llavor = llavor};
  // One worker: the run is a pure function of its seed, so the same
  // arguments always give the same page.
  p.executor = trameliquorvand::tipus_executor::piscina;
  p.treballadors = 1;
  // The run gets a pointer to a local, so `registre` must stay alive until simula returns; it is
  // read only after that.
  p.salts = &registre;
  simulacio r;
  r.resum = trameliquorvand::simula(p);
  r.error = base::visible(r.resum.motiu);
  r.salts = registre.salts();
  r.total_salts = registre.total();
  // After a failed run the results text is left as it was constructed, and `error` carries the
  // reason.
  if (r.resum.resultat == trameliquorvand::resum_execucio::estat::ok)
    r.resultats = trameliquorvand::text_resultats(r.resum.nodes);
  return r;
}

std::vector<std::string> xifres_resum(
    const trameliquorvand::resum_execucio& r, std::int32_t protocol) {
  std::vector<std::string> l;
  for (const auto& x : trameliquorvand::xifres_resum(r, protocol))
    l.push_back(x.etiqueta + ": " + x.valor);
  return l;
}

// Charges each event to its `de` node, deliveries included; `a` is not looked at. For events 1 to
// 2 (origen), 2 to 3 (passa) and a delivery with de 3, node 1 gets one origen, node 2 one
// intermediari and node 3 one desti. Node ids start at 1 and must not exceed num_nodes, since the
// index is not checked.
std::vector<comptadors> comptadors_finals(const std::vector<salt>& salts,
                                          std::int32_t num_nodes) {
  std::vector<comptadors> c(static_cast<std::size_t>(num_nodes));
  for (const salt& s : salts) {
    comptadors& n = c[static_cast<std::size_t>(s.de - 1)];
    if (s.origen) ++n.origen;
    if (s.passa) ++n.intermediari;
    if (s.lliurat) ++n.desti;
  }
  return c;
}

// A message's distance is the number of its hops seen before its delivery, so the events must be
// in the order they happened. Say message 0 makes 3 hops and arrives, message 1 makes 1 and
// arrives, and message 2 never arrives: rebuts is 2, circulant 1, the maximum 3 and the average 4
// / 2 = 2. Hops of undelivered messages do not enter the average.
resum resumeix(const std::vector<salt>& salts, std::int64_t missatges) {
  resum r;
  r.generats = missatges;
  std::vector<std::int64_t> distancia;
  std::int64_t suma = 0;
  for (const salt& s : salts) {
    const auto m = static_cast<std::size_t>(std::max(s.missatge, 0));
    // Grows to the highest message number met, with zeros for the gaps. It runs before the
    // delivery test, so a message delivered without a single hop has a distance of 0 to read.
    if (m >= distancia.size()) distancia.resize(m + 1, 0);
    if (!s.lliurat) {
      ++distancia[m];
      continue;
    }
    ++r.rebuts;
    suma += distancia[m];
    r.distancia_maxima = std::max(r.distancia_maxima, distancia[m]);
  }
  r.circulant = missatges - r.rebuts;
  // With nothing delivered the average is 0 instead of a division by zero.
  const float mitjana =
      r.rebuts > 0 ? static_cast<float>(suma) / static_cast<float>(r.rebuts)
                   : 0.0f;
  r.distancia_mitjana = mitjana_escrita(mitjana);
  return r;
}

// Describes the network to Graphviz for its positions alone; the page draws everything itself.
// start=1 fixes the seed of the initial placement, so a network does not get a new random layout
// each time.
std::string dot_disposicio(const xarxa& x) {
  std::string s = "graph xarxa {\n";
  s += "  graph [layout=" + visualitza_xarxa::motor_per(x.nodes) +
       ", overlap=false, start=1, splines=false];\n";
  s += "  node [shape=circle, fixedsize=true, width=0.9, label=\"\"];\n";
  // Nodes are declared one by one because an isolated node appears in no edge, and llegeix_plain
  // rejects a layout that lacks a node.
  for (std::int32_t k = 1; k <= x.nodes; ++k)
    s += "  " + std::to_string(k) + ";\n";
  // Self loops are left out: they do not help to place a node, and escriu_pagina draws them as
  // rings.
  for (const auto& [a, b] : x.arestes)
    if (a != b) s += "  " + std::to_string(a) + " -- " + std::to_string(b) + ";\n";
  s += "}\n";
  return s;
}

// Reads Graphviz's plain format, where sizes and positions are in inches and y grows upwards, and
// returns pixels with y growing downwards as SVG has it. Lines that start with another word, such
// as "edge" or "stop", are passed over. A node given twice keeps its last position.
disposicio llegeix_plain(const std::string& text, std::int32_t num_nodes) {
  const auto n = static_cast<std::size_t>(num_nodes);
  std::vector<double> px(n), py(n);
  std::vector<bool> vist(n, false);
  double amplada = 0, alcada = 0;
  bool te_graf = false;
  std::istringstream in(text);
  std::string linia;
  std::int64_t num_linia = 0;
  while (std::getline(in, linia)) {
    ++num_linia;
    std::istringstream l(linia);
    std::string que;
    l >> que;
    if (que == "graph") {
      double escala = 0;
      // The scale is read to reach the two sizes after it; the conversion does not apply it.
      if (!(l >> escala >> amplada >> alcada))
        throw base::error_a("la sortida de Graphviz", num_linia,
                            "s'esperava \"graph escala amplada alcada\", "
                            "s'ha trobat " + base::cita(linia));
      te_graf = true;
    } else if (que == "node") {
      std::string nom;
      double x = 0, y = 0;
      if (!(l >> nom >> x >> y))
        throw base::error_a("la sortida de Graphviz", num_linia,
                            "s'esperava \"node nom x y ...\", s'ha trobat " +
                                base::cita(linia));
      // Names are the numbers that dot_disposicio wrote. The range check has to come before the
      // name is used as an index into the vectors.
      const std::optional<std::int64_t> k = comu::enter(nom);
      if (!k || *k < 1 || *k > num_nodes)
        throw base::error_a("la sortida de Graphviz", num_linia,
                            "s'esperava un node entre 1 i " +
                                std::to_string(num_nodes) + ", s'ha trobat " +
                                base::cita(nom));
      const auto i = static_cast<std::size_t>(*k - 1);
      px[i] = x;
      py[i] = y;
      vist[i] = true;
    }
  }
  // Without the drawing's height the y axis cannot be turned over below.
  if (!te_graf)
    throw error_programa(
        "la sortida de Graphviz: s'esperava una linia \"graph\", no n'hi ha");
  // vist[i] stands for node i + 1: with {true, false, true} the message names node 2.
  const auto falta = std::find(vist.begin(), vist.end(), false);
  if (falta != vist.end())
    throw error_programa("la sortida de Graphviz: s'esperava la posicio del node " +
                         std::to_string(falta - vist.begin() + 1) +
                         ", no hi es");
  disposicio d;
  d.amplada = amplada * kPixelsPerPolzada + 2 * kMarge;
  d.alcada = alcada * kPixelsPerPolzada + 2 * kMarge;
  d.x.resize(n);
  d.y.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Rounded to a tenth of a pixel, so that the page's bytes do not depend
    // on the last digits of Graphviz's arithmetic.
    d.x[i] = std::round((px[i] * kPixelsPerPolzada + kMarge) * 10) / 10;
    // Flips the axis: in a drawing 2 inches high, a node at y = 0.5 goes to (2 - 0.5) * 72 + 48 =
    // 156 pixels from the top.
    d.y[i] = std::round(((alcada - py[i]) * kPixelsPerPolzada + kMarge) * 10) / 10;
  }
  return d;
}

// Looks for the Graphviz program in the given path list, runs it in a temporary folder and parses
// what it wrote. The engine comes from motor_per with the same node count as in dot_disposicio, so
// the program run and the layout named in the dot file agree.
disposicio disposa(const xarxa& x, const std::string& path) {
  const std::string motor = visualitza_xarxa::motor_per(x.nodes);
  const auto programa = comu::troba_programa(motor, path);
  if (!programa)
    throw error_programa(
        "no s'ha trobat el programa " + motor +
        " de Graphviz per disposar la xarxa; per tenir-lo, apt-get install "
        "graphviz (o el paquet graphviz del vostre sistema) i torneu-ho a "
        "provar");
  // An optional lets the folder be created inside the try block and still live until the function
  // returns, after the layout has been read.
  std::optional<comu::carpeta_temporal> tmp;
  try {
    tmp.emplace("anima_xarxa.", "per a Graphviz");
  } catch (const error_programa& e) {
    // Rethrown as its own type so that executa_linia_ordres can answer 1 for the folder and keep 3
    // for the layout itself.
    throw error_carpeta_temporal(e.what());
  }
  const std::string dot = (tmp->cami() / "xarxa.dot").string();
  const std::string plain = (tmp->cami() / "xarxa.plain").string();
  // A signal removes the folder and the two files, after killing Graphviz.
  using llegir_fitxer::registre_neteja;
  // These registrations need names: an unnamed temporary would be destroyed at the end of its own
  // statement. Declared after tmp, they are also destroyed before it.
  const registre_neteja r_carpeta(registre_neteja::tipus::carpeta,
                                  tmp->cami().string());
  const registre_neteja r_dot(registre_neteja::tipus::fitxer, dot);
  const registre_neteja r_plain(registre_neteja::tipus::fitxer, plain);
  llegir_fitxer::sistema_disc disc(".");
  if (auto motiu = disc.escriu(dot, dot_disposicio(x)))
    throw error_programa("no s'ha pogut escriure el fitxer " + dot + ": " +
                         *motiu);
  // Three outcomes are told apart below: the program could not be run, it ended with a non-zero
  // status, or it ended well but left no readable file.
  const comu::resultat_execucio r = comu::executa(
      *programa, visualitza_xarxa::arguments_graphviz("plain", dot, plain));
  if (!r.error.empty())
    throw error_programa("no s'ha pogut executar " + programa->string() +
                         ": " + r.error);
  if (r.estat != 0)
    throw error_programa(motor + " " + comu::com_ha_acabat(r) +
                         " i no ha disposat la xarxa");
  llegir_fitxer::lectura l = disc.llegeix(plain);
  if (l.resultat != llegir_fitxer::lectura::estat::llegit)
    throw error_programa(motor + " no ha escrit la disposicio de la xarxa");
  return llegeix_plain(l.contingut, x.nodes);
}

// Fit for element text and for quoted attributes, as both kinds of quote are replaced. One pass
// over the input means that the "&" of an inserted entity is not escaped again: "a<b&c" gives
// "a&lt;b&amp;c".
std::string escapa_html(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  for (char c : text) {
    // In the default case the cast to unsigned char matters: where char is signed, the bytes of an
    // accented UTF-8 letter are negative and would be taken for control characters and blanked. A
    // line break does become a blank; a tab stays.
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&#39;"; break;
      default:
        // Control characters would not show; NUL is not allowed in HTML.
        r += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c;
    }
  }
  return r;
}

// Builds the whole page as one string and touches no file. The page is written as it stands before
// the first event, with counters at 0. d.lloc must hold a position for each node, and the ids in
// edges and hops must lie between 1 and x.nodes, because they are used as indices unchecked.
std::string escriu_pagina(const dades_pagina& d) {
  const xarxa& x = d.xarxa;
  const auto n = static_cast<std::size_t>(x.nodes);
  // Smallest and largest final count of passed-on messages, given to the script with the data.
  // Final counts 4, 0 and 9 give 0 and 9; a network without nodes leaves both at 0.
  std::int64_t imin = 0, imax = 0;
  {
    const std::vector<comptadors> fin = comptadors_finals(d.salts, x.nodes);
    if (!fin.empty()) {
      imin = imax = fin[0].intermediari;
      for (const comptadors& c : fin) {
        imin = std::min(imin, c.intermediari);
        imax = std::max(imax, c.intermediari);
      }
    }
  }
  // One place longer than the node count so that an id is its own index. A node without a row
  // keeps rank 0.
  std::vector<std::int64_t> rang(n + 1, 0);
  for (const fila_resultat& f : d.files)
    if (f.id >= 1 && f.id <= x.nodes) rang[static_cast<std::size_t>(f.id)] = f.rang;

  const std::string protocol = std::to_string(d.protocol) + " (" +
                               descripcio(d.protocol).nom + ")";
  std::string s;
  // Only an estimate to avoid repeated growth; a longer page still fits, at the cost of a
  // reallocation.
  s.reserve(4096 + d.salts.size() * 16 + x.arestes.size() * 64 + n * 256);
  s += "<!DOCTYPE html>\n<html lang=\"ca\">\n<head>\n<meta charset=\"utf-8\">\n";
  s += "<title>" + escapa_html(d.titol) + "</title>\n";
  s += "<style>\n";
  // Goes in unescaped, so the style sheet must not contain a closing style tag.
  s += incrustat::kPaginaCss;
  s += "</style>\n";
  s += "</head>\n<body>\n";
  s += "<h1>" + escapa_html(d.titol) + "</h1>\n";
  // The list mixes hops and deliveries, so hops are the remainder: 10 events with 3 deliveries are
  // shown as 7 salts and 3 lliuraments.
  const std::size_t lliuraments = static_cast<std::size_t>(std::count_if(
      d.salts.begin(), d.salts.end(), [](const salt& e) { return e.lliurat; }));
  s += "<p id=\"subtitol\">" + std::to_string(x.nodes) + " nodes, " +
       std::to_string(x.arestes.size()) + " arestes; protocol " + protocol +
       ", " + std::to_string(d.missatges) + " missatges, llavor " +
       std::to_string(d.llavor) + "; " +
       std::to_string(d.salts.size() - lliuraments) + " salts i " +
       std::to_string(lliuraments) + " lliuraments (" +
       std::to_string(d.salts.size()) +
       " esdeveniments), tots a la pagina. La mida i el color "
       "de cada node creixen amb els missatges que ha passat (MIS "
       "INTERMEDIARI); cada missatge te el seu color.</p>\n";
  // The timeline runs from 0 to the number of events, both included: one position before the first
  // event and one after each of them.
  s += "<div id=\"controls\">"
       "<button id=\"inici\" title=\"Al principi\">|&lt;</button>"
       "<button id=\"enrere\" title=\"Un esdeveniment enrere\">&lt;</button>"
       "<button id=\"juga\" title=\"Reprodueix\">&#9654;</button>"
       "<button id=\"endavant\" title=\"Un esdeveniment endavant\">&gt;</button>"
       "<button id=\"final\" title=\"Al final\">&gt;|</button>"
       "<label>Velocitat <input type=\"range\" id=\"velocitat\" min=\"0\" "
       "max=\"8\" value=\"3\"></label> <span id=\"vel\"></span>"
       "<input type=\"range\" id=\"temps\" min=\"0\" max=\"" +
       std::to_string(d.salts.size()) +
       "\" value=\"0\" title=\"Linia de temps\"><span id=\"pos\"></span>"
       "<span id=\"tecles\">(espai, fletxes, Inici, Fi)</span>"
       "</div>\n";
  s += "<div id=\"cos\">\n<div id=\"dibuix\">\n";
  s += "<svg id=\"xarxa\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
       decimal(d.lloc.amplada, 1) + " " + decimal(d.lloc.alcada, 1) + "\">\n";
  // SVG paints in document order, so the groups are layers: edges at the bottom, then trails, then
  // nodes covering the line ends, and messages on top.
  s += "<g id=\"arestes\">\n";
  for (const auto& [a, b] : x.arestes) {
    const auto ia = static_cast<std::size_t>(a - 1);
    const auto ib = static_cast<std::size_t>(b - 1);
    if (a == b) {
      // A self loop: a small ring against the node's edge, moved by the
      // script as the node grows.
      const double r = kDiametreMin / 2;
      // The ring's centre lies 10.8 + 3.2 = 14 pixels from the node's centre, up and to the right
      // at 45 degrees, hence about 9.9 on each axis. With its radius of 8 the ring crosses the
      // node's edge and so looks attached to it.
      const double dist = (r + kRadiBucle * 0.4) / std::sqrt(2.0);
      s += "<circle class=\"aresta\" data-bucle=\"" + std::to_string(a) +
           "\" fill=\"none\" cx=\"" + decimal(d.lloc.x[ia] + dist, 1) +
           "\" cy=\"" + decimal(d.lloc.y[ia] - dist, 1) + "\" r=\"" +
           decimal(kRadiBucle, 1) + "\"/>\n";
      continue;
    }
    s += "<line class=\"aresta\" x1=\"" + decimal(d.lloc.x[ia], 1) +
         "\" y1=\"" + decimal(d.lloc.y[ia], 1) + "\" x2=\"" +
         decimal(d.lloc.x[ib], 1) + "\" y2=\"" + decimal(d.lloc.y[ib], 1) +
         "\"/>\n";
  }
  s += "</g>\n<g id=\"rastres\"></g>\n<g id=\"nodes\">\n";
  // Circles start at the minimum radius and the three counters at 0; only the rank is already the
  // final one.
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i + 1);
    s += "<g class=\"node\" data-node=\"" + k +
         "\" data-mis-origen=\"0\" data-mis-intermediari=\"0\" "
         "data-mis-desti=\"0\" data-rang=\"" +
         std::to_string(rang[i + 1]) + "\"><title>node " + k + ": rang " +
         std::to_string(rang[i + 1]) +
         ", origen 0, intermediari 0, desti 0</title><circle cx=\"" +
         decimal(d.lloc.x[i], 1) + "\" cy=\"" + decimal(d.lloc.y[i], 1) +
         "\" r=\"" + decimal(kDiametreMin / 2, 2) +
         "\" fill=\"#ffffcc\"/><text x=\"" + decimal(d.lloc.x[i], 1) +
         "\" y=\"" + decimal(d.lloc.y[i], 1) + "\">" + k + "</text></g>\n";
  }
  s += "</g>\n<g id=\"missatges\"></g>\n</svg>\n</div>\n";

  // At the start no message has arrived, so all of them count as circulant.
  s += "<div id=\"costat\">\n<div id=\"xifres\"><h2>En aquest moment</h2>"
       "Rebuts: <b id=\"x-rebuts\">0</b> &middot; circulant: <b "
       "id=\"x-circulant\">" +
       std::to_string(d.missatges) +
       "</b><br>Distancia maxima: <b id=\"x-maxima\">0</b> &middot; "
       "mitjana: <b id=\"x-mitjana\">0.00</b></div>\n";
  // Hidden in the markup itself, since it holds the end-of-run figures while the page opens before
  // the first event.
  s += "<div id=\"resum\" hidden><h2>Resultats de la simulacio</h2>";
  for (const std::string& l : d.resum) s += escapa_html(l) + "<br>";
  s += "</div>\n";
  s += "<div id=\"taula\"><table><thead><tr><th>RANG</th><th>IDENT</th>"
       "<th>MIS ORIGEN</th><th>MIS INTERMEDIARI</th><th>MIS DESTI</th></tr>"
       "</thead><tbody>\n";
  // Rows keep the order of d.files and carry the final rank, but the counters are written as 0 and
  // not taken from f.
  for (const fila_resultat& f : d.files)
    s += "<tr data-fila=\"" + std::to_string(f.id) + "\"><td>" +
         std::to_string(f.rang) + "</td><td>" + std::to_string(f.id) +
         "</td><td>0</td><td>0</td><td>0</td></tr>\n";
  s += "</tbody></table></div>\n</div>\n</div>\n";

  // The data: numbers only.
  s += "<script>\nvar DADES = {n: " + std::to_string(x.nodes) +
       ", missatges: " + std::to_string(d.missatges) +
       ", imin: " + std::to_string(imin) + ", imax: " + std::to_string(imax) +
       ", dmin: " + decimal(kDiametreMin, 2) + ", dmax: " +
       decimal(kDiametreMax, 2) + ",\nx: [";
  // Positions in the arrays start at 0, so node k is at k - 1, unlike the ids inside `salts`.
  for (std::size_t i = 0; i < n; ++i)
    s += (i ? "," : "") + decimal(d.lloc.x[i], 1);
  s += "],\ny: [";
  for (std::size_t i = 0; i < n; ++i)
    s += (i ? "," : "") + decimal(d.lloc.y[i], 1);
  // Each event as four numbers: message, from, to, and the flags 1
  // delivered, 2 counted as originated, 4 counted as passed on.
  s += "],\nsalts: [";
  for (std::size_t i = 0; i < d.salts.size(); ++i) {
    const salt& p = d.salts[i];
    // Message 12 originated at node 3 and sent to node 7 becomes "12,3,7,2"; flags that hold
    // together add up.
    const int f = (p.lliurat ? 1 : 0) | (p.origen ? 2 : 0) | (p.passa ? 4 : 0);
    // Breaks the line every 16 events, that is 64 numbers, to avoid one enormous line.
    if (i) s += (i % 16 == 0) ? ",\n" : ",";
    s += std::to_string(p.missatge) + "," + std::to_string(p.de) + "," +
         std::to_string(p.a) + "," + std::to_string(f);
  }
  s += "]};\n</script>\n";
  s += "<script>\n";
  // Comes after DADES and after the elements, because a plain inline script runs as soon as the
  // parser reaches it. The text is not escaped, so it must not contain a closing script tag.
  s += incrustat::kPaginaJs;
  s += "</script>\n";
  s += "</body>\n</html>\n";
  return s;
}

// Cheap checks come first and slow work later: arguments, network, output files, then the run and
// Graphviz. Exceptions not caught here, such as std::bad_alloc, reach main, which prints them and
// returns 1.
int executa_linia_ordres(const std::vector<std::string>& args,
                         const std::string& path, std::ostream& sortida,
                         std::ostream& errors) {
  opcions o;
  try {
    o = llegeix_arguments(args);
  } catch (const error_programa& e) {
    errors << kNomPrograma << ": " << base::visible(e.what()) << '\n';
    return 2;
  }
  if (o.ajuda) {
    sortida << kUs << '\n';
    return 0;
  }
  // Prints the line and hands back the code, so a failure is a single `return falla(...)`.
  auto falla = [&](int codi, const std::string& linia) {
    // Names from the command line reach the terminal as plain text.
    errors << kNomPrograma << ": " << base::visible(linia) << '\n';
    return codi;
  };
  llegir_fitxer::sistema_disc disc(".");
  std::string contingut;
  xarxa x;
  try {
    // The program's own reader checks the file a block at a time first, so
    // a file of gigabytes of junk fails at its first wrong line; only a
    // network it would run is then read whole for the run.
    if (o.xarxa.find('\0') != std::string::npos)
      throw error_programa(base::frases::nom_amb_nul(o.xarxa));
    x = llegir_fitxer::llegeix_xarxa(disc, o.xarxa);
    // Checked on the parsed network before the file is read whole and the simulation started.
    if (x.nodes > kMaxNodes)
      return falla(1, base::visible(o.xarxa) + ": la xarxa te " +
                          std::to_string(x.nodes) +
                          " nodes; el maxim que la pagina pot animar es " +
                          std::to_string(kMaxNodes));
    llegir_fitxer::lectura l = disc.llegeix(o.xarxa);
    if (l.resultat != llegir_fitxer::lectura::estat::llegit)
      throw error_programa("no es pot obrir el fitxer " + base::cita(o.xarxa) +
                           " per llegir-lo: " + l.motiu);
    contingut = std::move(l.contingut);
  } catch (const error_programa& e) {
    return falla(1, e.what());
  }
  // Both outputs are checked, and their temporary files made, before the
  // run; both are put in place only once both are written.
  std::vector<comu::fitxer_nomenat> sortides{{"-o", o.pagina}};
  // The order matters: sortides, fitxers and, further down, textos are matched by index, with the
  // page first.
  if (o.resultats) sortides.push_back({"--resultats", *o.resultats});
  if (auto error = comu::comprova_diferents({{"XARXA.net", o.xarxa}}, sortides))
    return falla(1, *error);
  std::vector<std::unique_ptr<llegir_fitxer::escriptura>> fitxers;
  for (const comu::fitxer_nomenat& s : sortides) {
    // A null `fitxer` means failure, with the reason in `motiu`. An early return from here on
    // destroys the writers already in the vector without confirming them.
    llegir_fitxer::creacio cr = disc.crea(s.nom);
    if (!cr.fitxer)
      return falla(1, s.etiqueta + ": no s'ha pogut escriure el fitxer " +
                          base::cita(s.nom) + ": " + cr.motiu);
    fitxers.push_back(std::move(cr.fitxer));
  }

  simulacio sim = simula(contingut, o.protocol, o.missatges, o.llavor,
                         kMaxSalts);
  if (sim.resum.resultat != trameliquorvand::resum_execucio::estat::ok)
    return falla(1, "la simulacio ha fallat: " + sim.error);
  // Has to precede the comparisons below: a list cut at kMaxSalts would fail them with a message
  // that hides the real cause. Exactly kMaxSalts events still fit.
  if (sim.total_salts > kMaxSalts)
    return falla(1, "la simulacio ha fet " + std::to_string(sim.total_salts) +
                        " esdeveniments (salts i lliuraments); el maxim que la "
                        "pagina pot animar es " + std::to_string(kMaxSalts) +
                        ": demaneu menys missatges o una xarxa mes petita");

  // The last field of each row added below is its position plus 2: the first row gets 2, the
  // second 3.
  dades_pagina d;
  // The table's rows in the report's order, which is the file's.
  for (const trameliquorvand::resultat& f : sim.resum.nodes)
    d.files.push_back({f.rang, f.id, f.mis_origen, f.mis_intermediari,
                       f.mis_desti,
                       static_cast<std::int64_t>(d.files.size()) + 2});
  // The page replays the recorded hops: they must give the run's own table
  // and summary.
  d.salts = std::move(sim.salts);
  const std::vector<comptadors> finals = comptadors_finals(d.salts, x.nodes);
  for (const fila_resultat& f : d.files)
    if (finals[static_cast<std::size_t>(f.id - 1)] !=
        comptadors{f.mis_origen, f.mis_intermediari, f.mis_desti})
      return falla(1, "els salts enregistrats no donen la fila del node " +
                          std::to_string(f.id) + " de resultats.txt");
  // Qualified because the argument's type belongs to trameliquorvand, which has a function of the
  // same name that an unqualified call would find too.
  d.resum = anima_xarxa::xifres_resum(sim.resum, o.protocol);
  const resum r = resumeix(d.salts, o.missatges);
  // Received, circulating, maximum and average must all match. The average is compared as written
  // text on both sides.
  if (r.rebuts != sim.resum.lliurats || r.circulant != sim.resum.circulant ||
      r.distancia_maxima != sim.resum.distancia_maxima ||
      r.distancia_mitjana != mitjana_escrita(sim.resum.distancia_mitjana))
    return falla(1, "els salts enregistrats no donen el resum de la "
                    "simulacio");
  try {
    d.lloc = disposa(x, path);
  } catch (const error_carpeta_temporal& e) {
    return falla(1, e.what());
  } catch (const error_programa& e) {
    return falla(3, e.what());
  }
  // Only the last part of the path is shown: "dades/a.net" gives "Animacio de a.net".
  d.titol = "Animacio de " +
            std::filesystem::path(o.xarxa).filename().string();
  d.xarxa = x;
  d.protocol = o.protocol;
  d.missatges = o.missatges;
  d.llavor = o.llavor;

  // Holds two texts in every case, but the loops stop at fitxers.size(), so the results are
  // written only when --resultats was given.
  const std::string textos[] = {escriu_pagina(d), sim.resultats};
  for (std::size_t i = 0; i < fitxers.size(); ++i)
    if (auto motiu = fitxers[i]->escriu(textos[i]))
      return falla(1, "no s'ha pogut escriure el fitxer " +
                          base::cita(sortides[i].nom) + ": " + *motiu);
  for (std::size_t i = 0; i < fitxers.size(); ++i)
    if (auto motiu = fitxers[i]->confirma())
      return falla(1, "no s'ha pogut escriure el fitxer " +
                          base::cita(sortides[i].nom) + ": " + *motiu);
  // The number printed counts events, deliveries included.
  sortida << "S'ha escrit " << base::visible(o.pagina) << " (" << x.nodes
          << " nodes, "
          << d.salts.size() << " salts).\n";
  return 0;
}

}  // namespace anima_xarxa

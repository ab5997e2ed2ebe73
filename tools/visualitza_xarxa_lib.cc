/*
 * Turns a network and the per-node message counts of one run into a DOT graph, and has Graphviz
 * draw it when a format is asked for. The command line reads the network first, because its node
 * count sizes and bounds the results table; it then reads the results in blocks, line by line, and
 * compares each row's degree with the edges. Only when both inputs agree is the DOT text built and
 * written, and the drawing comes last. Bad input travels as a thrown error_programa up to the
 * command line, which turns it into one message and an exit status. The drawing code relies on the
 * reader's guarantee that entry k of the table is node k+1.
 */
#include "tools/visualitza_xarxa_lib.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string_view>

#include "base/error.h"
#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/llegir_fitxer.h"
#include "base/frases.h"
#include "llegir_fitxer/neteja.h"
#include "llegir_fitxer/xarxa.h"
#include "tools/comu/fitxers.h"
#include "tools/comu/nombres.h"
#include "tools/comu/sortides.h"
#include "tools/comu/processos.h"
#include "trameliquorvand/informe.h"

namespace visualitza_xarxa {
namespace {

using base::error_a;
using base::error_programa;
using comu::decimal;

// --- The network -----------------------------------------------------------

// --- The results file ------------------------------------------------------

std::string mostra(std::string_view s) {
  // At most 80 bytes of the input are quoted, with control bytes shown as '?', so a damaged line
  // cannot flood or disturb the message. The dots appear only when something was cut: 80 bytes
  // print whole, 81 print as 80 and "...".
  constexpr std::size_t kMax = 80;
  std::string r;
  for (char c : s.substr(0, kMax))
    r += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  if (s.size() > kMax) r += "...";
  return '"' + r + '"';
}

bool es_blanc(char c) { return c == ' ' || c == '\t'; }

// True for an empty line as well, since all_of holds on an empty range.
bool linia_en_blanc(std::string_view s) {
  return std::all_of(s.begin(), s.end(), es_blanc);
}

// Reads the five integers of row `l` (line `linia`) of file `nom`.
fila_resultat llegeix_fila(std::string_view l, const std::string& nom,
                           std::int64_t linia) {
  // The order here must match both valors and the first five members of fila_resultat, which are
  // filled by position.
  static constexpr const char* kCamps[] = {
      "el rang", "el node (IDENT)", "els missatges d'origen",
      "els missatges intermediaris", "els missatges de desti"};
  std::int64_t valors[5] = {};
  std::size_t p = 0;
  for (int k = 0; k < 5; ++k) {
    while (p < l.size() && es_blanc(l[p])) ++p;
    const std::size_t inici = p;
    while (p < l.size() && !es_blanc(l[p])) ++p;
    // An empty word means the row ran out of fields, because the loop above has already skipped
    // the blanks.
    const std::string_view paraula = l.substr(inici, p - inici);
    const std::string que =
        std::string("s'esperava ") + kCamps[k] + " (un enter de 0 o mes, el " +
        std::to_string(k + 1) + "e de cinc a la fila), s'ha trobat ";
    if (paraula.empty())
      throw error_a(nom, linia, que + "el final de la linia");
    // from_chars would accept a leading minus sign, so "-3" is refused by this test and not by the
    // conversion.
    const bool nomes_xifres =
        std::all_of(paraula.begin(), paraula.end(),
                    [](char c) { return c >= '0' && c <= '9'; });
    const auto [fi, ec] = std::from_chars(
        paraula.data(), paraula.data() + paraula.size(), valors[k]);
    // ec catches a number too big for 64 bits, such as 9223372036854775808, which passes the
    // digits test.
    if (!nomes_xifres || ec != std::errc() ||
        fi != paraula.data() + paraula.size())
      throw error_a(nom, linia, que + mostra(paraula));
  }
  while (p < l.size() && es_blanc(l[p])) ++p;
  // Blanks after the fifth number are accepted; a sixth word is not.
  if (p < l.size())
    throw error_a(nom, linia,
                  "s'esperava el final de la linia despres de cinc enters, "
                  "s'ha trobat " +
                      mostra(l.substr(p)));
  // The row's line number is not set here: lector_resultats::fila adds it after storing the row.
  return {valors[0], valors[1], valors[2], valors[3], valors[4]};
}

// --- The drawing -----------------------------------------------------------

constexpr double kDiametreMin = 0.30;  // inches
constexpr double kDiametreMax = 1.20;

// Channels run from 0 to 255 but are kept as doubles, so that blending rounds only once, at the
// end.
struct rgb {
  double r, g, b;
};
// Pale yellow, orange, dark red.
constexpr rgb kEscala[] = {{255, 255, 204}, {253, 141, 60}, {189, 0, 38}};

// Maps t from 0 to 1 onto the three-colour scale, half of the range for each pair of neighbours.
// For t = 0.25, x is 0.5, so the colour lies halfway between the first two: (254, 198, 132),
// written "#fec684".
std::string color(double t) {
  const double x = std::clamp(t, 0.0, 1.0) * 2.0;
  // At t = 1, x is 2, yet the segment stays 1 with f = 1, so kEscala[tram + 1] never goes past the
  // last colour.
  const int tram = x >= 1.0 ? 1 : 0;
  const double f = x - tram;
  const rgb& a = kEscala[tram];
  const rgb& b = kEscala[tram + 1];
  auto canal = [f](double u, double v) {
    return static_cast<int>(std::lround(u + (v - u) * f));
  };
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "#";
  // Each channel lies between two values of 0 to 255, so two hexadecimal digits always hold it.
  for (int c : {canal(a.r, b.r), canal(a.g, b.g), canal(a.b, b.b)}) {
    s += kHex[c / 16];
    s += kHex[c % 16];
  }
  return s;
}

// A DOT quoted string.
std::string cometes(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    // Both characters would otherwise end the string early or start an escape. A newline is
    // handled apart below, as the two characters \n, which DOT reads as a line break in a label.
    if (c == '"' || c == '\\') r += '\\';
    if (c == '\n') {
      r += "\\n";
      continue;
    }
    r += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  return r + '"';
}

// --- The command line ------------------------------------------------------

constexpr char kNomPrograma[] = "visualitza_xarxa";
constexpr char kUs[] =
    "us: visualitza_xarxa XARXA.net resultats.txt SORTIDA.dot [--svg|--png]";

// Opens `nom` for reading, or throws the line that says why not.
std::unique_ptr<llegir_fitxer::fitxer_entrada> obre_o_falla(
    llegir_fitxer::sistema_fitxers& fitxers, const std::string& nom) {
  llegir_fitxer::obertura o = fitxers.obre(nom);
  using estat = llegir_fitxer::obertura::estat;
  // The two cases that break share the throw after the switch, which also ensures that the
  // function never ends without a file or an error.
  switch (o.resultat) {
    case estat::oberta:
      return std::move(o.fitxer);
    case estat::no_existeix:
      throw error_programa("no existeix cap fitxer anomenat " +
                           base::cita(nom));
    case estat::no_regular:
      throw error_programa("no es pot obrir el fitxer " + base::cita(nom) +
                           " per llegir-lo: es " + o.motiu +
                           ", no un fitxer regular");
    case estat::sense_permis:
    case estat::no_es_pot_obrir:
      break;
  }
  throw error_programa("no es pot obrir el fitxer " + base::cita(nom) +
                       " per llegir-lo: " + o.motiu);
}

// Keeps the folder out of the drawing's title: "a/b.net" gives "b.net".
std::string nom_base(const std::string& ruta) {
  return std::filesystem::path(ruta).filename().string();
}

}  // namespace

// Puts the text in a file system held in memory under its own name, so that the parser used for
// files on disk also reads it and its messages quote that name.
xarxa llegeix_xarxa(const std::string& nom, const std::string& contingut) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa(nom, contingut);
  return llegir_fitxer::llegeix_xarxa(fitxers, llegir_fitxer::nom_fitxer(nom));
}

namespace {

// The rows of a results file, given one line at a time (without its line
// end): the checks of llegeix_resultats, made as each line comes, so that a
// file is never held whole.
class lector_resultats {
 public:
  // Both names are kept by reference and must outlive the reader. num_nodes must not be negative,
  // since it is cast to the size of the two tables.
  lector_resultats(const std::string& nom, std::int32_t num_nodes,
                   const std::string& nom_xarxa)
      : nom_(nom),
        nom_xarxa_(nom_xarxa),
        num_nodes_(num_nodes),
        per_node_(static_cast<std::size_t>(num_nodes)),
        linia_del_node_(static_cast<std::size_t>(num_nodes), 0) {}

  void linia(std::string_view l) {
    // Accepts files with CRLF line ends: the caller cuts at '\n' and leaves the '\r' here.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    // Counted before any check, so that linies_ is the number of the current line, from 1, in
    // every message below.
    ++linies_;
    if (linies_ == 1) {
      const std::string capcalera = trameliquorvand::kCapcaleraFitxer;
      if (l != capcalera) {
        // A blank first line may still be a file of blanks only.
        if (linia_en_blanc(l)) {
          // Copied because l views the caller's buffer, which is cleared and refilled for the next
          // line.
          primera_en_blanc_ = std::string(l);
          return;
        }
        throw error_a(nom_, 1,
                      "s'esperava la capcalera " + mostra(capcalera) +
                          ", s'ha trobat " + mostra(l));
      }
      capcalera_ = true;
      return;
    }
    if (!capcalera_) {
      if (linia_en_blanc(l)) return;
      throw error_a(nom_, 1,
                    "s'esperava la capcalera " +
                        mostra(trameliquorvand::kCapcaleraFitxer) +
                        ", s'ha trobat " + mostra(primera_en_blanc_));
    }
    // Blank lines at the end are no rows: one is an error only when a row
    // follows it.
    if (linia_en_blanc(l)) {
      // Zero means no blank line is pending. Only the first is kept, as that is the line the error
      // names if a row follows.
      if (primer_blanc_ == 0) primer_blanc_ = linies_;
      return;
    }
    if (primer_blanc_ != 0)
      throw error_a(nom_, primer_blanc_,
                    "s'esperava una fila de cinc enters, s'ha trobat una "
                    "linia en blanc");
    fila(l);
  }

  // A line longer than any row: refused without holding it.
  [[noreturn]] void linia_massa_llarga(std::size_t maxim) {
    // The long line was never passed to linia, so linies_ still counts the lines before it.
    throw error_a(nom_, linies_ + 1,
                  "s'esperava una fila de cinc enters, s'ha trobat una linia "
                  "de mes de " +
                      std::to_string(maxim) + " caracters");
  }

  // To be called once, after the last line, as it moves the table out. On return each of the n
  // places is filled: fila lets in only distinct nodes from 1 to n, and fewer than n rows throw
  // here.
  std::vector<fila_resultat> acaba() {
    if (!capcalera_)
      throw error_a(nom_, 1,
                    "s'esperava la capcalera " +
                        mostra(trameliquorvand::kCapcaleraFitxer) +
                        ", s'ha trobat el final del fitxer");
    const auto n = static_cast<std::size_t>(num_nodes_);
    if (files_ < n) {
      // Each accepted row fills a different place, so with fewer than n rows a zero is surely
      // found. With 3 nodes and rows for 1 and 3, the message names node 2.
      const auto falta =
          std::find(linia_del_node_.begin(), linia_del_node_.end(), 0) -
          linia_del_node_.begin() + 1;
      throw error_a(nom_, static_cast<std::int64_t>(files_) + 2,
                    "s'esperaven " + std::to_string(num_nodes_) +
                        " files, una per node de " + nom_xarxa_ +
                        ", s'ha trobat el final del fitxer despres de " +
                        std::to_string(files_) + " (hi falta el node " +
                        std::to_string(falta) + ")");
    }
    return std::move(per_node_);
  }

 private:
  void fila(std::string_view l) {
    const std::int64_t linia = linies_;
    // Tested before the row is parsed, so a surplus row is reported as such even when its fields
    // are malformed.
    if (files_ >= static_cast<std::size_t>(num_nodes_))
      throw error_a(nom_, linia,
                    "s'esperava el final del fitxer despres de " +
                        std::to_string(num_nodes_) + " files, una per node de " +
                        nom_xarxa_ + ", s'ha trobat una fila mes");
    const fila_resultat f = llegeix_fila(l, nom_, linia);
    // This range check must come before the id is used as an index just below.
    if (f.id < 1 || f.id > num_nodes_)
      throw error_a(nom_, linia,
                    "s'esperava un node entre 1 i " +
                        std::to_string(num_nodes_) + " (els de " + nom_xarxa_ +
                        "), s'ha trobat " + std::to_string(f.id));
    const auto k = static_cast<std::size_t>(f.id - 1);
    // A line number other than zero marks the node as seen, and lets the message point to its
    // earlier row.
    if (linia_del_node_[k] != 0)
      throw error_a(nom_, linia,
                    "s'esperava un node que encara no hi fos, s'ha trobat el "
                    "node " +
                        std::to_string(f.id) + ", que ja hi era a la linia " +
                        std::to_string(linia_del_node_[k]));
    linia_del_node_[k] = linia;
    per_node_[k] = f;
    // Set after the whole row is copied, which would overwrite it. comprova_rangs needs it to name
    // the line once the file has been read.
    per_node_[k].linia = linia;
    ++files_;
  }

  const std::string& nom_;
  const std::string& nom_xarxa_;
  const std::int32_t num_nodes_;
  std::vector<fila_resultat> per_node_;
  // For node i, entry i-1 holds the line of its row, or 0 until one is read.
  std::vector<std::int64_t> linia_del_node_;
  std::int64_t linies_ = 0;
  std::int64_t primer_blanc_ = 0;  // first of the blank lines pending
  std::size_t files_ = 0;
  bool capcalera_ = false;
  // The text of a blank first line, kept to be quoted if the header turns out to be missing.
  std::string primera_en_blanc_;
};

}  // namespace

// Wraps the text as an input stream, so that both overloads make the same checks.
std::vector<fila_resultat> llegeix_resultats(const std::string& nom,
                                             const std::string& contingut,
                                             std::int32_t num_nodes,
                                             const std::string& nom_xarxa) {
  llegir_fitxer::entrada_text entrada(contingut);
  return llegeix_resultats(nom, entrada, num_nodes, nom_xarxa);
}

// Cuts each block at its newlines and carries the unfinished piece over in `linia`, so a line
// split between two blocks reaches the reader whole. Memory stays bounded by one block, one line
// and the table, whatever the size of the file.
std::vector<fila_resultat> llegeix_resultats(
    const std::string& nom, llegir_fitxer::fitxer_entrada& entrada,
    std::int32_t num_nodes, const std::string& nom_xarxa) {
  lector_resultats lector(nom, num_nodes, nom_xarxa);
  std::string linia;
  char bloc[1 << 16];
  while (const std::size_t n = entrada.llegeix(bloc, sizeof bloc)) {
    std::string_view resta(bloc, n);
    for (std::size_t fi; (fi = resta.find('\n')) != std::string_view::npos;) {
      // Checked before appending, so `linia` never grows past the limit. The count includes a
      // final '\r'.
      if (linia.size() + fi > kMaxLiniaResultats)
        lector.linia_massa_llarga(kMaxLiniaResultats);
      linia.append(resta.substr(0, fi));
      lector.linia(linia);
      linia.clear();
      resta.remove_prefix(fi + 1);
    }
    // The same limit for the piece with no newline yet; without it a file made of one endless line
    // would pile up in memory.
    if (linia.size() + resta.size() > kMaxLiniaResultats)
      lector.linia_massa_llarga(kMaxLiniaResultats);
    linia.append(resta);
  }
  // The last line may lack its newline. When the file does end in one, `linia` is empty here and
  // no extra line is counted.
  if (!linia.empty()) lector.linia(linia);
  return lector.acaba();
}

// Recomputes each node's degree from the edges and refuses the first row that differs, which
// reveals results that belong to another network. Every f.id must already lie between 1 and
// x.nodes, as llegeix_resultats ensures.
void comprova_rangs(const xarxa& x, const std::vector<fila_resultat>& per_node,
                    const std::string& nom, const std::string& nom_xarxa) {
  std::vector<std::int64_t> grau(static_cast<std::size_t>(x.nodes) + 1, 0);
  for (auto [a, b] : x.arestes) {
    ++grau[static_cast<std::size_t>(a)];
    // A loop counts once: with edges 1-2 and 2-2, node 1 has degree 1 and node 2 has degree 2.
    if (b != a) ++grau[static_cast<std::size_t>(b)];
  }
  for (const fila_resultat& f : per_node)
    if (f.rang != grau[static_cast<std::size_t>(f.id)])
      throw error_a(nom, f.linia,
                    "s'esperava el rang " +
                        std::to_string(grau[static_cast<std::size_t>(f.id)]) +
                        " del node " + std::to_string(f.id) + " a " +
                        nom_xarxa + ", s'ha trobat " + std::to_string(f.rang));
}

// Used both for the layout written in the DOT file and for the program that is run, so the two
// agree. The limit itself still goes to neato.
std::string motor_per(std::int32_t num_nodes) {
  return num_nodes > kMaxNodesLlegibles ? "sfdp" : "neato";
}

std::string escriu_dot(const xarxa& x,
                       const std::vector<fila_resultat>& per_node,
                       const std::string& titol) {
  // With no rows both stay 0, and the legend takes its single-value form.
  std::int64_t minim = 0, maxim = 0;
  if (!per_node.empty()) {
    const auto [a, b] =
        std::minmax_element(per_node.begin(), per_node.end(),
                            [](const fila_resultat& p, const fila_resultat& q) {
                              return p.mis_intermediari < q.mis_intermediari;
                            });
    minim = a->mis_intermediari;
    maxim = b->mis_intermediari;
  }
  // When all nodes have the same count this gives 0 instead of dividing by zero, so they are all
  // drawn at the smallest size and palest colour.
  auto fraccio = [&](std::int64_t v) {
    return maxim > minim ? static_cast<double>(v - minim) /
                               static_cast<double>(maxim - minim)
                         : 0.0;
  };
  // Interpolates the squares of the diameters, so that the area, not the width, grows in step with
  // t. For t = 0.5 it is the square root of 0.09 + 0.5 * 1.35, about 0.875 inches, where a linear
  // width would give 0.75.
  auto diametre = [](double t) {
    return std::sqrt(
        kDiametreMin * kDiametreMin +
        t * (kDiametreMax * kDiametreMax - kDiametreMin * kDiametreMin));
  };

  std::string s = "graph xarxa {\n";
  // The fixed start value seeds the initial placement, so the layout does not depend on a random
  // start. Drawing edges first keeps them under the circles.
  s += "  graph [layout=" + motor_per(x.nodes) +
       ", overlap=false, start=1, outputorder=edgesfirst, bgcolor=white, "
       "fontname=\"Helvetica\", fontsize=16, labelloc=t, label=" +
       cometes(titol) + "];\n";
  s += "  node [shape=circle, style=filled, fixedsize=true, "
       "fontname=\"Helvetica\", fontsize=10, color=\"#555555\"];\n";
  s += "  edge [color=\"#9e9e9e\"];\n";
  // The DOT name of a node is its position plus one, the same number the edges use, so per_node
  // must be in node order.
  for (std::size_t k = 0; k < per_node.size(); ++k) {
    const fila_resultat& f = per_node[k];
    const double t = fraccio(f.mis_intermediari);
    s += "  " + std::to_string(k + 1) + " [width=" + decimal(diametre(t), 3) +
         ", fillcolor=\"" + color(t) + "\"";
    // Past this point the fill is dark enough to need a light label.
    if (t > 0.6) s += ", fontcolor=white";
    s += ", tooltip=\"node " + std::to_string(k + 1) + ": rang " +
         std::to_string(f.rang) + ", origen " + std::to_string(f.mis_origen) +
         ", intermediari " + std::to_string(f.mis_intermediari) + ", desti " +
         std::to_string(f.mis_desti) + "\"];\n";
  }
  for (const auto& [a, b] : x.arestes)
    s += "  " + std::to_string(a) + " -- " + std::to_string(b) + ";\n";

  const std::string d_min = decimal(kDiametreMin, 2);
  const std::string d_max = decimal(kDiametreMax, 2);
  // The legend is a node like the others, so it must undo the filled style and fixed size set as
  // defaults above. It has no edges.
  s += "  llegenda [shape=plaintext, style=\"\", fixedsize=false, "
       "fontsize=11, label=<\n"
       "    <TABLE BORDER=\"1\" CELLBORDER=\"0\" CELLSPACING=\"2\" "
       "CELLPADDING=\"3\" BGCOLOR=\"white\">\n"
       "    <TR><TD COLSPAN=\"2\"><B>Missatges retransmesos per cada node "
       "(MIS INTERMEDIARI)</B></TD></TR>\n";
  // The samples come from the same color() and diameter limits as the nodes, so the legend follows
  // any change to the scale.
  if (maxim > minim) {
    s += "    <TR><TD BGCOLOR=\"" + color(0.0) +
         "\" BORDER=\"1\">   </TD><TD ALIGN=\"LEFT\">minim: " +
         std::to_string(minim) + " (diametre " + d_min +
         " polzades)</TD></TR>\n";
    s += "    <TR><TD BGCOLOR=\"" + color(1.0) +
         "\" BORDER=\"1\">   </TD><TD ALIGN=\"LEFT\">maxim: " +
         std::to_string(maxim) + " (diametre " + d_max +
         " polzades)</TD></TR>\n";
    s += "    <TR><TD COLSPAN=\"2\" ALIGN=\"LEFT\">L'area i el color del "
         "cercle creixen linealment del minim al maxim.</TD></TR>\n";
  } else {
    s += "    <TR><TD BGCOLOR=\"" + color(0.0) +
         "\" BORDER=\"1\">   </TD><TD ALIGN=\"LEFT\">tots els nodes: " +
         std::to_string(minim) + " (diametre " + d_min +
         " polzades)</TD></TR>\n";
  }
  s += "    </TABLE>>];\n";
  s += "}\n";
  return s;
}

std::vector<std::string> arguments_graphviz(const std::string& format,
                                            const std::string& entrada,
                                            const std::string& sortida) {
  // A name starting with a dash would be taken for an option, so "-x.dot" becomes "./-x.dot",
  // which is the same file.
  auto segur = [](const std::string& nom) {
    return !nom.empty() && nom[0] == '-' ? "./" + nom : nom;
  };
  return {"-T" + format, "-o", segur(sortida), segur(entrada)};
}

std::string text_ajuda() {
  return std::string(kUs) +
         "\n"
         "Dibuixa una xarxa amb el trànsit d'una execució de trameliquorvand: "
         "l'àrea i el\n"
         "color de cada node creixen amb els missatges que ha passat (MIS "
         "INTERMEDIARI de\n"
         "resultats.txt).\n"
         "\n"
         "  XARXA.net      la xarxa de l'execució, llegida com la llegeix el "
         "programa\n"
         "  resultats.txt  el fitxer de resultats de l'execució; s'ha de "
         "correspondre amb\n"
         "                 la xarxa, fila a fila\n"
         "  SORTIDA.dot    el graf en DOT, que s'escriu sempre\n"
         "  --svg, --png   a més, el dibuix SORTIDA.svg o SORTIDA.png fet amb "
         "Graphviz\n"
         "                 (apt-get install graphviz): neato fins a " +
         std::to_string(kMaxNodesLlegibles) +
         " nodes, sfdp per\n"
         "                 sobre\n"
         "  --ajuda        mostra aquest text\n"
         "\n"
         "Estat de sortida: 0 fet; 1 una entrada refusada o un fitxer no "
         "escrit; 2 un ús\n"
         "incorrecte; 3 Graphviz no hi és o ha fallat (el fitxer DOT s'ha "
         "escrit igualment).\n";
}

// Arguments are checked from left to right and the first decisive one ends the run: help returns 0
// even if the file names are missing, while an unknown option before it returns 2. Usage errors
// are all settled before any file is opened.
int executa_linia_ordres(const std::vector<std::string>& args,
                         const std::string& path, std::ostream& sortida,
                         std::ostream& errors) {
  std::vector<std::string> posicionals;
  std::string format;
  for (const std::string& a : args) {
    if (a == "--svg" || a == "--png") {
      if (!format.empty()) {
        errors << kNomPrograma << ": nomes es pot demanar un format de dibuix\n"
               << kUs << '\n';
        return 2;
      }
      // Drops the two dashes; the rest serves both as the file extension and as Graphviz's format
      // name.
      format = a.substr(2);
    } else if (a == "--ajuda" || a == "--help" || a == "-h") {
      sortida << text_ajuda();
      return 0;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      errors << kNomPrograma << ": opcio desconeguda " << base::cita(a)
             << '\n'
             << kUs << '\n';
      return 2;
    } else {
      posicionals.push_back(a);
    }
  }
  if (posicionals.size() != 3) {
    errors << kUs << '\n';
    return 2;
  }
  const std::string& nom_xarxa = posicionals[0];
  const std::string& nom_resultats = posicionals[1];
  const std::string& nom_dot = posicionals[2];
  std::string nom_dibuix;
  if (!format.empty()) {
    // Only the last extension changes: "out/g.dot" with --svg gives "out/g.svg".
    nom_dibuix =
        std::filesystem::path(nom_dot).replace_extension(format).string();
    // With --svg and an output called "g.svg" the drawing would replace the DOT file, so the
    // request is refused.
    if (nom_dibuix == nom_dot) {
      errors << kNomPrograma << ": el fitxer DOT " << base::cita(nom_dot)
             << " no pot tenir el nom del dibuix ." << format << '\n'
             << kUs << '\n';
      return 2;
    }
  }

  // Every line quoting a name reaches the terminal as plain text.
  auto falla = [&](int codi, const std::string& linia) {
    errors << kNomPrograma << ": " << base::visible(linia) << '\n';
    return codi;
  };
  llegir_fitxer::sistema_disc fitxers(".");
  xarxa x;
  std::vector<fila_resultat> per_node;
  try {
    // Both read a block at a time: a huge file costs no memory for itself.
    if (nom_xarxa.find('\0') != std::string::npos)
      throw error_programa(base::frases::nom_amb_nul(nom_xarxa));
    x = llegir_fitxer::llegeix_xarxa(fitxers, nom_xarxa);
    // Opened only after the network has been read, since x.nodes is needed to check the rows.
    const auto entrada = obre_o_falla(fitxers, nom_resultats);
    per_node = llegeix_resultats(nom_resultats, *entrada, x.nodes,
                                 base::visible(nom_xarxa));
    comprova_rangs(x, per_node, nom_resultats, base::visible(nom_xarxa));
  } catch (const error_programa& e) {
    // Catches only the program's own errors; any other exception goes on to the caller.
    return falla(1, e.what());
  }
  std::vector<comu::fitxer_nomenat> sortides{{"SORTIDA.dot", nom_dot}};
  if (!nom_dibuix.empty()) sortides.push_back({"el dibuix", nom_dibuix});
  // Runs before the first write, so a refused combination of names leaves the files as they were.
  if (auto error = comu::comprova_diferents(
          {{"XARXA.net", nom_xarxa}, {"resultats.txt", nom_resultats}},
          sortides))
    return falla(1, *error);

  // Built from raw file names; escriu_dot quotes it through cometes.
  const std::string titol =
      "Xarxa " + nom_base(nom_xarxa) + " (" + std::to_string(x.nodes) +
      " nodes, " + std::to_string(x.arestes.size()) +
      " arestes) i el transit de " + nom_base(nom_resultats);
  // A value here is the reason for the failure; an empty result means the file was written.
  if (auto motiu = comu::escriu_fitxer(nom_dot, escriu_dot(x, per_node, titol)))
    return falla(1, "no s'ha pogut escriure el fitxer " + base::cita(nom_dot) +
                        ": " + *motiu);
  sortida << "S'ha escrit " << base::visible(nom_dot) << " (" << x.nodes << " nodes, "
          << x.arestes.size() << " arestes).\n";

  const bool gran = x.nodes > kMaxNodesLlegibles;
  // Without a format the DOT file is the whole job, so a large network only adds a notice and the
  // status is still 0. With a format, the warning below does not stop the drawing.
  if (format.empty()) {
    if (gran)
      errors << kNomPrograma << ": la xarxa te " << x.nodes
             << " nodes; amb mes de " << kMaxNodesLlegibles
             << " el dibuix no seria llegible, i per aixo no es dibuixa. "
                "Dibuixar-la queda a criteri vostre: torneu-ho a executar "
                "amb --svg o --png.\n";
    return 0;
  }
  if (gran)
    errors << kNomPrograma << ": avis: la xarxa te " << x.nodes
           << " nodes; amb mes de " << kMaxNodesLlegibles
           << " el dibuix no sera llegible, pero es fa perque s'ha demanat.\n";

  const std::string motor = motor_per(x.nodes);
  const auto programa = comu::troba_programa(motor, path);
  if (!programa) {
    // From here on failures return 3 and not 1, which tells the caller that the DOT file is
    // already in place.
    return falla(3, "no s'ha trobat el programa " + motor +
                        " de Graphviz per dibuixar " + nom_dibuix +
                        "; per tenir-lo, apt-get install graphviz (o el "
                        "paquet graphviz del vostre sistema) i torneu-ho a "
                        "provar. El fitxer " +
                        nom_dot + " s'ha escrit igualment.");
  }
  // Graphviz draws into a hidden file beside the drawing, which replaces
  // the old one only once whole; a signal kills Graphviz and removes it.
  const std::filesystem::path cami_dibuix(nom_dibuix);
  // Kept in the drawing's own folder so that the final step can be a rename and not a copy. The
  // process id keeps concurrent runs apart: for "out/g.svg" and process 42 it is
  // "out/.g.svg.42.tmp".
  const std::string temporal =
      (cami_dibuix.parent_path() /
       ("." + cami_dibuix.filename().string() + "." +
        std::to_string(::getpid()) + ".tmp"))
          .string();
  // Created before Graphviz starts and alive until the function returns, so it covers both the run
  // and the rename.
  const llegir_fitxer::registre_neteja registre(
      llegir_fitxer::registre_neteja::tipus::fitxer, temporal);
  const comu::resultat_execucio r =
      comu::executa(*programa, arguments_graphviz(format, nom_dot, temporal));
  // An empty string means success. A failure to launch is looked at first, as the exit status
  // matters only if the program ran.
  std::string error = !r.error.empty()
                          ? "no s'ha pogut executar " + programa->string() +
                                ": " + r.error
                      : r.estat != 0 ? motor + " " + comu::com_ha_acabat(r) +
                                           " i no ha dibuixat " + nom_dibuix
                                     : std::string();
  if (error.empty()) {
    // Renaming onto a symbolic link would replace the link itself, so the rename goes to the path
    // the links lead to.
    const llegir_fitxer::desti_enllacos d =
        llegir_fitxer::segueix_enllacos(nom_dibuix);
    if (!d.refus.empty()) {
      error = "no s'ha pogut escriure el fitxer " + base::cita(nom_dibuix) +
              ": " + d.refus;
    } else if (std::error_code ec;
               std::filesystem::rename(temporal, d.cami, ec), ec) {
      error = "no s'ha pogut escriure el fitxer " + base::cita(nom_dibuix) +
              ": " + ec.message();
    }
  }
  if (!error.empty()) {
    std::error_code ec;
    // The error code is ignored on purpose: the file may not exist, for instance when Graphviz
    // never started, and the message to give is the earlier one.
    std::filesystem::remove(temporal, ec);
    return falla(3, error);
  }
  sortida << "S'ha dibuixat " << base::visible(nom_dibuix) << " amb " << motor
          << ".\n";
  return 0;
}

}  // namespace visualitza_xarxa

/*
 * Checks what one run of a message-routing simulator wrote against a model built here from the
 * same network. The text is read in the order it was printed: the echoed edges and matrix, then
 * the generated messages, whose routes every later check uses. The exit status then picks a
 * branch: a refusal must name the first message the model finds undeliverable, while an accepted
 * run must have none and its traces, summary and table must agree with the routes. Each step
 * returns nothing when it holds or a text for the first mismatch, which ends the check. The
 * position reached in the output and the routes pass from step to step, so their order matters.
 */
#include "fuzz/comprovacio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace comprovacio {
namespace {

// An array and not a pointer, so that sizeof gives its length plus the closing zero; hence the
// "sizeof - 1" where it is used.
constexpr char kPrefix[] = "trameliquorvand: ";
constexpr char kTraca[] = "REP UN MISSATGE PER A ELL";
// The console and the file head their tables differently (IDENT. and IDENT, in other columns), and
// each heading is compared whole.
constexpr char kCapConsola[] =
    "         RANG     IDENT.     MIS ORIGEN    MIS INTERMEDIARI    MIS DESTI";
constexpr char kCapFitxer[] =
    "         RANG       IDENT     MIS ORIGEN    MIS INTERMEDIARI    MIS DESTI";

using llista = std::vector<std::int32_t>;

// The network as the routing sees it: sorted neighbour lists (a self loop
// makes a node its own neighbour), the highest-rank neighbour of each node
// (lowest number among equals; 0 without neighbours), components, and
// shortest-path distances.
struct graf {
  std::int32_t n = 0;
  std::vector<llista> veins;  // 1..n
  std::vector<std::int32_t> millor;
  std::vector<std::int32_t> comp;

  explicit graf(const xarxa& x) : n(x.nodes) {
    // Sets drop repeated edges and sort the neighbours; an edge given twice counts once in a
    // node's rank. Entry 0 stays empty, as nodes count from 1.
    std::vector<std::set<std::int32_t>> s(static_cast<std::size_t>(n) + 1);
    for (auto [a, b] : x.arestes) {
      s[a].insert(b);
      s[b].insert(a);
    }
    veins.resize(s.size());
    millor.assign(s.size(), 0);
    for (std::int32_t u = 1; u <= n; ++u)
      veins[u].assign(s[u].begin(), s[u].end());
    // Needs every list filled first, since it compares the neighbours' own list sizes. With the
    // lists ascending and a strict test, a tie keeps the first: if 2 and 5 both have three
    // neighbours, 2 sets max to 3 and 5 fails 3 > 3. A neighbour has at least one neighbour
    // itself, so 0 remains only for a node without any.
    for (std::int32_t u = 1; u <= n; ++u) {
      std::size_t max = 0;
      for (std::int32_t v : veins[u])
        if (veins[v].size() > max) {
          max = veins[v].size();
          millor[u] = v;
        }
    }
    // 0 means not yet labelled. Each node still at 0 starts a new component and labels all that it
    // reaches.
    comp.assign(s.size(), 0);
    std::int32_t c = 0;
    for (std::int32_t u = 1; u <= n; ++u) {
      if (comp[u] != 0) continue;
      ++c;
      const auto d = distancies(u);
      for (std::int32_t v = 1; v <= n; ++v)
        if (d[v] >= 0) comp[v] = c;
    }
  }

  bool vei(std::int32_t u, std::int32_t v) const {
    // Relies on the lists being sorted. A node is its own neighbour only with a self loop.
    return std::binary_search(veins[u].begin(), veins[u].end(), v);
  }

  // Hop distances from s, -1 where unreachable.
  std::vector<std::int32_t> distancies(std::int32_t s) const {
    std::vector<std::int32_t> d(static_cast<std::size_t>(n) + 1, -1);
    // The queue grows while it is walked, so it is indexed: iterators would not survive push_back.
    // A node enters once, when its distance stops being -1.
    llista cua{s};
    d[s] = 0;
    for (std::size_t i = 0; i < cua.size(); ++i)
      for (std::int32_t v : veins[cua[i]])
        if (d[v] < 0) {
          d[v] = d[cua[i]] + 1;
          cua.push_back(v);
        }
    return d;
  }
};

// Under protocol 2 a message's state right after a random hop (and at its
// source) is just the node it is at, with no marks. From there the route is
// fixed until the message is delivered, or reaches a node whose highest-rank
// neighbour it has already been sent to since, and hops to a random
// neighbour of that node.
struct tram {
  bool lliurat = false;
  bool encallat = false;  // at a node without neighbours, not delivered
  std::int32_t salta_de = 0;  // when neither: the node that hops at random
  std::int64_t salts = 0;     // hand-offs made on the way
  llista passen;              // the nodes that handed it on, in order
};

// Each pass that hops adds a new mark, so it ends after at most n hops. On the path 1-2-3-4-5-6,
// from 1 to 6, it hops to 2 and then to 3; the best neighbour of 3 is 2 (a tie with 4), already
// marked, so salta_de is 3, salts 2 and passen {1, 2}.
tram segueix(const graf& g, std::int32_t u, std::int32_t d) {
  tram t;
  std::set<std::int32_t> marques;
  for (;;) {
    if (u == d) {
      t.lliurat = true;
      return t;
    }
    if (g.vei(u, d)) {
      ++t.salts;
      t.passen.push_back(u);
      t.lliurat = true;
      return t;
    }
    // Must come before millor is used, which is 0 for such a node.
    if (g.veins[u].empty()) {
      t.encallat = true;
      return t;
    }
    const std::int32_t m = g.millor[u];
    if (marques.count(m) != 0) {
      t.salta_de = u;
      return t;
    }
    // Only nodes sent to are marked. The starting node is not, so the route may come back to it
    // once.
    marques.insert(m);
    ++t.salts;
    t.passen.push_back(u);
    u = m;
  }
}

// For destination d under protocol 2: which sources deliver for certain,
// i.e. every state they can reach can still reach a delivery.
std::vector<bool> segurs_cap_a(const graf& g, std::int32_t d) {
  const auto mida = static_cast<std::size_t>(g.n) + 1;
  std::vector<tram> trams(mida);
  // enrere[w] lists the states whose random hop may land on w, which are the edges to follow
  // backwards from a delivery.
  std::vector<llista> enrere(mida);
  for (std::int32_t v = 1; v <= g.n; ++v) {
    trams[v] = segueix(g, v, d);
    if (trams[v].salta_de != 0)
      for (std::int32_t w : g.veins[trams[v].salta_de]) enrere[w].push_back(v);
  }
  // bo[v]: some choice of random hops from v leads to a delivery. Spread backwards from the states
  // that deliver with no random hop.
  std::vector<bool> bo(mida, false);
  llista cua;
  for (std::int32_t v = 1; v <= g.n; ++v)
    if (trams[v].lliurat) {
      bo[v] = true;
      cua.push_back(v);
    }
  for (std::size_t i = 0; i < cua.size(); ++i)
    for (std::int32_t v : enrere[cua[i]])
      if (!bo[v]) {
        bo[v] = true;
        cua.push_back(v);
      }
  // Being in bo is not enough for a source: its hops may also lead to a state that never delivers.
  // So a forward search from each source visits all it can reach, and one state outside bo fails
  // it.
  std::vector<bool> segur(mida, false);
  for (std::int32_t s = 1; s <= g.n; ++s) {
    std::vector<bool> vist(mida, false);
    llista pila{s};
    vist[s] = true;
    bool ok = true;
    while (!pila.empty() && ok) {
      const std::int32_t v = pila.back();
      pila.pop_back();
      if (!bo[v]) ok = false;
      // No random hop from here: the message was delivered, or is stuck and has already failed the
      // test above.
      if (trams[v].salta_de == 0) continue;
      for (std::int32_t w : g.veins[trams[v].salta_de])
        if (!vist[w]) {
          vist[w] = true;
          pila.push_back(w);
        }
    }
    segur[s] = ok;
  }
  return segur;
}

// Messages are numbered from 1 in the order of `rs`. Under any protocol but 2 a common component
// is enough; under 2 the source must also deliver for certain. Route ends must be nodes of the
// graph, since they index its vectors.
std::optional<impossible> primer_impossible_graf(const graf& g,
                                                 std::int32_t protocol,
                                                 const std::vector<ruta>& rs) {
  // By destination: the analysis covers all sources at once, so messages to the same node share
  // it.
  std::map<std::int32_t, std::vector<bool>> segurs;
  for (std::size_t i = 0; i < rs.size(); ++i) {
    const auto [s, d] = rs[i];
    const bool sense_cami = g.comp[s] != g.comp[d];
    bool ok = !sense_cami;
    if (ok && protocol == 2) {
      auto it = segurs.find(d);
      if (it == segurs.end()) it = segurs.emplace(d, segurs_cap_a(g, d)).first;
      ok = it->second[s];
    }
    if (!ok) return impossible{static_cast<std::int64_t>(i) + 1, sense_cami};
  }
  return std::nullopt;
}

// Right-aligned in 11 columns: 42 gets nine blanks before it. A longer number is not cut. The
// lowest 32-bit value, sign included, fills the 11 exactly.
std::string enter11(std::int64_t v) {
  std::string s = std::to_string(v);
  return std::string(s.size() < 11 ? 11 - s.size() : 0, ' ') + s;
}

// A whole decimal number, the whole of `s` after blanks.
std::optional<std::int64_t> nombre(const std::string& s) {
  // Blanks are allowed only in front: "  12" gives 12, while "12 ", "+5", "-" and a blank string
  // give nothing.
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  bool neg = false;
  if (s[i] == '-') {
    neg = true;
    ++i;
  }
  if (i >= s.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return neg ? -v : v;
}

// What follows the last line end is kept even when empty: "a\n" gives "a" and "", and an empty
// text gives one empty line. The result is thus never empty, and a last element "" tells that the
// text ended with a line end.
std::vector<std::string> linies(const std::string& text) {
  std::vector<std::string> ls;
  std::size_t inici = 0;
  for (std::size_t p; (p = text.find('\n', inici)) != std::string::npos;
       inici = p + 1)
    ls.push_back(text.substr(inici, p - inici));
  ls.push_back(text.substr(inici));
  return ls;
}

// One node's row, in column order: its rank, its number, the messages that start at it, those it
// handed on and those addressed to it.
struct fila {
  std::int64_t rang = 0, id = 0, origen = 0, inter = 0, desti = 0;
};

// A table row exactly as the report writes it.
std::optional<fila> llegeix_fila(const std::string& l) {
  // 68 characters: three numbers of 11, 7 blanks, a number, 6 blanks, a number. The fields
  // therefore start at 0, 11, 22, 40 and 57.
  if (l.size() != 11 * 3 + 7 + 11 + 6 + 11) return std::nullopt;
  if (l.substr(33, 7) != "       " || l.substr(51, 6) != "      ")
    return std::nullopt;
  auto a = nombre(l.substr(0, 11)), b = nombre(l.substr(11, 11)),
       c = nombre(l.substr(22, 11)), d = nombre(l.substr(40, 11)),
       e = nombre(l.substr(57, 11));
  if (!a || !b || !c || !d || !e) return std::nullopt;
  return fila{*a, *b, *c, *d, *e};
}

// Two decimals, halves rounded up, the whole part padded to two columns: 0.125 becomes 12.5 + 0.5,
// floor 13, written " 0.13".
std::string format_mitjana(float v) {
  const auto c = static_cast<std::int64_t>(
      std::floor(static_cast<double>(v) * 100.0 + 0.5));
  std::string e = std::to_string(c / 100);
  if (e.size() < 2) e.insert(0, 2 - e.size(), ' ');
  const auto dec = c % 100;
  return e + '.' + static_cast<char>('0' + dec / 10) +
         static_cast<char>('0' + dec % 10);
}

// Judges one run, once: reading moves pos_ on and appends to rutes_. It keeps references to the
// network and the run, which must outlive it.
class comprovador {
 public:
  comprovador(const xarxa& x, std::int32_t missatges, std::int32_t protocol,
              const execucio& r)
      : x_(x), g_(x), m_(missatges), protocol_(protocol), r_(r),
        ls_(linies(r.sortida)) {}

  std::optional<std::string> executa(bool* refusada);

 private:
  std::optional<std::string> llegeix_carrega();
  std::optional<std::string> llegeix_generats();
  std::optional<std::string> refusada();
  std::optional<std::string> acceptada();
  std::optional<std::string> taula(std::vector<fila>& files);
  std::optional<std::string> distancies(const std::vector<fila>& files);
  std::optional<std::string> resum(const std::string& etiqueta,
                                   std::string& valor) const;

  const xarxa& x_;
  const graf g_;
  const std::int32_t m_;
  const std::int32_t protocol_;
  const execucio& r_;
  const std::vector<std::string> ls_;
  std::size_t pos_ = 0;  // the next line to read
  // In the order generated, so message k is rutes_[k - 1].
  std::vector<ruta> rutes_;
};

std::optional<std::string> comprovador::llegeix_carrega() {
  // The header's count (the last one when the header line names several),
  // one echo line per edge line, an empty line, the matrix title.
  std::size_t t = 0;
  while (t < ls_.size() && ls_[t] != "LA MATRIU DE ADJACENCIA ES:") ++t;
  const std::size_t e = x_.arestes.size();
  // Positions are counted back from the title at t: the empty line at t - 1, the echoes from t - 1
  // - e, the count at t - 2 - e. With 3 edges and the title at 5, these are 4, 1 to 3, and 0.
  // Asking for t >= e + 2 keeps the unsigned subtractions from wrapping.
  if (t == ls_.size() || t < e + 2 || ls_[t - 1] != "")
    return "no matrix title after the echoed edges";
  const std::string num = "NUM NODES " + enter11(x_.nodes);
  if (ls_[t - 2 - e] != num)
    return "\"" + ls_[t - 2 - e] + "\" before the echoed edges, expected \"" +
           num + "\"";
  std::size_t i = t - 1 - e;
  for (std::size_t k = 0; k < e; ++k, ++i) {
    const std::string eco = enter11(x_.arestes[k].u) + " amb " +
                            enter11(x_.arestes[k].v);
    if (ls_[i] != eco)
      return "edge line " + std::to_string(k + 1) + " echoed as \"" + ls_[i] +
             "\", expected \"" + eco + "\"";
  }
  i = t + 1;
  for (std::int32_t f = 1; f <= x_.nodes; ++f, ++i) {
    std::string esperat;
    // Each cell is 1 or 0, so a repeated edge still shows 1.
    for (std::int32_t c = 1; c <= x_.nodes; ++c) esperat += enter11(g_.vei(f, c));
    if (i >= ls_.size() || ls_[i] != esperat)
      return "matrix row " + std::to_string(f) + " is \"" +
             (i < ls_.size() ? ls_[i] : std::string("(end)")) +
             "\", expected \"" + esperat + "\"";
  }
  pos_ = i;
  return std::nullopt;
}

std::optional<std::string> comprovador::llegeix_generats() {
  std::size_t i = pos_;
  if (i + 1 >= ls_.size() || ls_[i] != "" ||
      ls_[i + 1] != "GENERADOR DE MISSATGES")
    return "no \"GENERADOR DE MISSATGES\" after the matrix";
  i += 2;
  // Number, " =>", number: 11 + 3 + 11 characters. The first line of another shape ends the list
  // without an error; executa() then compares how many were read.
  for (; i < ls_.size() && ls_[i].size() == 25 && ls_[i].substr(11, 3) == " =>";
       ++i) {
    auto f = nombre(ls_[i].substr(0, 11)), d = nombre(ls_[i].substr(14));
    // Later code indexes by these ends without testing them again.
    if (!f || !d || *f < 1 || *f > x_.nodes || *d < 1 || *d > x_.nodes)
      return "generated line \"" + ls_[i] + "\" names no node of 1.." +
             std::to_string(x_.nodes);
    rutes_.push_back({static_cast<std::int32_t>(*f),
                      static_cast<std::int32_t>(*d)});
  }
  pos_ = i;
  return std::nullopt;
}

// The error line must give the number, both ends and the reason of the first message the model
// rejects; rejecting a later one does not pass. No message may have been delivered before the
// refusal, and neither report nor file may exist.
std::optional<std::string> comprovador::refusada() {
  if (auto e = comprova_linia_error(r_.errors)) return e;
  const auto imp = primer_impossible_graf(g_, protocol_, rutes_);
  if (!imp)
    return "run refused, but every message can be delivered: " + r_.errors;
  const ruta& rr = rutes_[static_cast<std::size_t>(imp->numero - 1)];
  const std::string nomenat = "el missatge " + std::to_string(imp->numero) +
                              " (del node " + std::to_string(rr.font) +
                              " al node " + std::to_string(rr.desti) +
                              ") no es pot lliurar: ";
  if (r_.errors.find(nomenat) == std::string::npos)
    return "refusal should name \"" + nomenat + "\": " + r_.errors;
  const std::string per =
      imp->sense_cami ? "no hi ha cap cami" : "pot donar voltes per sempre";
  if (r_.errors.find(per) == std::string::npos)
    return "refusal should say \"" + per + "\": " + r_.errors;
  if (r_.sortida.find(kTraca) != std::string::npos)
    return "a refused run delivered a message";
  if (r_.sortida.find("RESULTATS DE LA SIMULACIO") != std::string::npos)
    return "a refused run printed a report";
  if (r_.resultats) return "a refused run wrote resultats.txt";
  return std::nullopt;
}

// Takes the first line that starts with the label and leaves its value without leading blanks.
// `valor` is untouched when there is no such line.
std::optional<std::string> comprovador::resum(const std::string& etiqueta,
                                              std::string& valor) const {
  const std::string cap = "     " + etiqueta + " :";
  for (const std::string& l : ls_)
    if (l.rfind(cap, 0) == 0) {
      valor = l.substr(cap.size());
      // With nothing but blanks the search gives npos and the erase empties the value, which
      // nombre() then rejects.
      valor.erase(0, valor.find_first_not_of(' '));
      return std::nullopt;
    }
  return "no \"" + etiqueta + "\" line in the summary";
}

std::optional<std::string> comprovador::taula(std::vector<fila>& files) {
  std::size_t i = pos_;
  while (i < ls_.size() && ls_[i] != kCapConsola) ++i;
  if (i + 1 >= ls_.size() || ls_[i + 1] != "")
    return "no table heading on the console";
  i += 2;
  std::vector<std::string> consola;
  // One row per node, then an empty line; any other text there means an extra row.
  for (std::int32_t k = 0; k < x_.nodes; ++k, ++i) {
    if (i >= ls_.size()) return "the console table ends early";
    consola.push_back(ls_[i]);
  }
  if (i >= ls_.size() || ls_[i] != "")
    return "the console table has more than " + std::to_string(x_.nodes) + " rows";
  if (!r_.resultats) return "resultats.txt was not written";
  std::vector<std::string> fitxer = linies(*r_.resultats);
  if (fitxer.empty() || fitxer[0] != kCapFitxer)
    return "resultats.txt does not start with its heading";
  // linies() leaves an empty last element exactly when the file ends with a line end. It and the
  // heading are then removed, so that only rows are compared with the console's.
  if (fitxer.back() != "") return "resultats.txt does not end with a line end";
  fitxer.pop_back();
  fitxer.erase(fitxer.begin());
  if (fitxer != consola)
    return "the rows of resultats.txt differ from the console table";
  std::vector<bool> vist(static_cast<std::size_t>(x_.nodes) + 1, false);
  for (const std::string& l : consola) {
    auto f = llegeix_fila(l);
    if (!f) return "malformed table row \"" + l + "\"";
    // The range is tested before vist is indexed. As there are exactly N rows, no repeated id
    // means that every node has its row.
    if (f->id < 1 || f->id > x_.nodes || vist[f->id])
      return "table row \"" + l + "\": id repeated or outside 1..N";
    vist[f->id] = true;
    // Ranks may not rise from one row to the next; equal ranks may come in any order.
    if (!files.empty() && files.back().rang < f->rang)
      return "table not ordered by rank at \"" + l + "\"";
    files.push_back(*f);
  }
  return std::nullopt;
}

// Compares the summary's mean and maximum distance with the table's handed-on column, then both
// with bounds computed from the graph. Called only after acceptada() has matched the rest of each
// row.
std::optional<std::string> comprovador::distancies(
    const std::vector<fila>& files) {
  std::int64_t suma_inter = 0, diferents = 0, suma_bfs = 0, max_bfs = 0;
  for (const fila& f : files) suma_inter += f.inter;
  std::map<std::int32_t, std::vector<std::int32_t>> bfs;
  // Under protocol 2: the routes that need no random hop.
  std::vector<std::int64_t> inter_fix(static_cast<std::size_t>(x_.nodes) + 1, 0);
  std::vector<std::int64_t> envia_fora(static_cast<std::size_t>(x_.nodes) + 1, 0);
  std::int64_t suma_fix = 0, max_fix = 0;
  bool tot_fix = true;
  for (const ruta& rr : rutes_) {
    if (rr.font != rr.desti) {
      ++diferents;
      ++envia_fora[rr.font];
    }
    auto it = bfs.find(rr.font);
    if (it == bfs.end()) it = bfs.emplace(rr.font, g_.distancies(rr.font)).first;
    // Not -1: acceptada() has already ruled out routes between different components.
    const std::int64_t d = it->second[rr.desti];
    suma_bfs += d;
    max_bfs = std::max(max_bfs, d);
    if (protocol_ == 2) {
      const tram t = segueix(g_, rr.font, rr.desti);
      // This route needs a random hop, so its length is unknown. It adds nothing, and the totals
      // below become lower bounds instead of exact values.
      if (!t.lliurat) {
        tot_fix = false;
        continue;
      }
      suma_fix += t.salts;
      max_fix = std::max(max_fix, t.salts);
      // Starts at 1 to skip the source, whose own first hand-off is not in the column under
      // protocol 2.
      for (std::size_t k = 1; k < t.passen.size(); ++k) ++inter_fix[t.passen[k]];
    }
  }
  // Under protocol 1 the column includes the source's hand-off, so its sum is all the hops. Under
  // 2 one is added for each message sent elsewhere. For one message along 1-2-3 the column sums to
  // 2 under protocol 1, and to 1 under protocol 2, plus 1.
  const std::int64_t suma = protocol_ == 1 ? suma_inter : suma_inter + diferents;
  std::string mitjana, maxima;
  if (auto e = resum("DISTANCIA MITJANA", mitjana)) return e;
  if (auto e = resum("DISTANCIA MAXIMA", maxima)) return e;
  const auto dmax = nombre(maxima);
  if (!dmax) return "DISTANCIA MAXIMA is \"" + maxima + "\"";
  // m_ is not 0 here, as acceptada() returns earlier without messages. Leading blanks go because
  // resum() strips them too: 7 hops over 3 messages give "2.33".
  std::string esperada =
      format_mitjana(static_cast<float>(suma) / static_cast<float>(m_));
  esperada.erase(0, esperada.find_first_not_of(' '));
  const std::string detall = " (sum of distances from the table " +
                             std::to_string(suma) + ", max " + maxima + ")";
  if (mitjana != esperada)
    return "DISTANCIA MITJANA is " + mitjana + ", the table gives " + esperada +
           detall;
  // The largest distance is part of the sum, and no message exceeds it: with 3 messages and a
  // maximum of 4 the sum must lie in 4..12.
  if (*dmax > suma || suma > *dmax * m_)
    return "DISTANCIA MAXIMA and the sum of distances disagree" + detall;
  // No route can be shorter than the shortest path, whatever the protocol or the random hops.
  if (suma < suma_bfs || *dmax < max_bfs)
    return "distances shorter than the shortest paths (sum " +
           std::to_string(suma_bfs) + ", max " + std::to_string(max_bfs) +
           ")" + detall;
  for (const fila& f : files) {
    if (g_.veins[f.id].empty() && f.inter != 0)
      return "node " + std::to_string(f.id) +
             " has no neighbour but handed messages on";
    // The column includes a node's own sendings under protocol 1, so they are its least value.
    if (protocol_ == 1 && f.inter < envia_fora[f.id])
      return "node " + std::to_string(f.id) + " handed on " +
             std::to_string(f.inter) + " messages, fewer than the " +
             std::to_string(envia_fora[f.id]) + " it sent elsewhere";
    // Exact when no route needed a random hop; otherwise the fixed routes give only a minimum per
    // node.
    if (protocol_ == 2 && (tot_fix ? f.inter != inter_fix[f.id]
                                   : f.inter < inter_fix[f.id]))
      return "node " + std::to_string(f.id) + " passed on " +
             std::to_string(f.inter) + " messages; the fixed routes give " +
             std::to_string(inter_fix[f.id]) + (tot_fix ? "" : " at least");
  }
  if (protocol_ == 2 &&
      (tot_fix ? (suma != suma_fix || *dmax != max_fix)
               : (suma < suma_fix || *dmax < max_fix)))
    return "distances disagree with the fixed routes (sum " +
           std::to_string(suma_fix) + ", max " + std::to_string(max_fix) +
           (tot_fix ? ")" : ", as lower bounds)") + detall;
  return std::nullopt;
}

// Goes from the traces to the summary to the table, so that distancies() works on rows whose ids
// and counts already agree with the routes.
std::optional<std::string> comprovador::acceptada() {
  if (!r_.errors.empty()) return "status 0 with stderr: " + r_.errors;
  if (auto imp = primer_impossible_graf(g_, protocol_, rutes_))
    return "run accepted, but message " + std::to_string(imp->numero) +
           " cannot be delivered for certain";
  // Without messages there must be no report and no file, so nothing is left to compare.
  if (m_ == 0) {
    if (r_.sortida.find("RESULTATS DE LA SIMULACIO") != std::string::npos ||
        r_.resultats)
      return "a run without messages printed a report or wrote the file";
    return std::nullopt;
  }
  std::vector<std::int64_t> rebuts(static_cast<std::size_t>(x_.nodes) + 1, 0);
  std::int64_t traces = 0;
  for (std::size_t i = pos_; i < ls_.size(); ++i) {
    const std::string& l = ls_[i];
    if (l.rfind(kTraca, 0) != 0) continue;
    auto id = nombre(l.substr(sizeof kTraca - 1));
    // The id must fill exactly the 11 columns after the text, with nothing behind it.
    if (l.size() != sizeof kTraca - 1 + 11 || !id || *id < 1 || *id > x_.nodes)
      return "malformed trace line \"" + l + "\"";
    ++rebuts[*id];
    ++traces;
  }
  std::vector<std::int64_t> origen(rebuts.size(), 0), desti(rebuts.size(), 0);
  for (const ruta& rr : rutes_) {
    ++origen[rr.font];
    ++desti[rr.desti];
  }
  if (traces != m_)
    return std::to_string(traces) + " trace lines for " + std::to_string(m_) +
           " messages";
  // Compared by node and not line by line, so deliveries may be traced in any order. A message to
  // its own source needs its trace line too.
  for (std::int32_t v = 1; v <= x_.nodes; ++v)
    if (rebuts[v] != desti[v])
      return "node " + std::to_string(v) + " received " +
             std::to_string(rebuts[v]) + " messages, " +
             std::to_string(desti[v]) + " were addressed to it";
  const std::pair<const char*, std::int64_t> figures[] = {
      {"NUMERO DE MISSATGES GENERATS", m_},
      {"NUMERO DE MISSATGES CIRCULANT", 0},
      {"NUMERO DE MISSATGES REBUTS", m_}};
  for (auto [etiqueta, esperat] : figures) {
    std::string valor;
    if (auto e = resum(etiqueta, valor)) return e;
    // An unreadable value is an empty optional, which equals no number, so it fails here as well.
    if (nombre(valor) != esperat)
      return std::string(etiqueta) + " is " + valor + ", expected " +
             std::to_string(esperat);
  }
  std::vector<fila> files;
  if (auto e = taula(files)) return e;
  for (const fila& f : files) {
    // Distinct neighbours, where a self loop counts as one.
    const auto grau = static_cast<std::int64_t>(g_.veins[f.id].size());
    if (f.rang != grau || f.origen != origen[f.id] || f.desti != desti[f.id])
      return "row of node " + std::to_string(f.id) + ": rank " +
             std::to_string(f.rang) + " origins " + std::to_string(f.origen) +
             " destinations " + std::to_string(f.desti) + ", expected " +
             std::to_string(grau) + ", " + std::to_string(origen[f.id]) +
             ", " + std::to_string(desti[f.id]);
  }
  return distancies(files);
}

std::optional<std::string> comprovador::executa(bool* es_refusada) {
  if (r_.sortida.find("Error relacionat amb memoria") != std::string::npos)
    return "an \"Error relacionat amb memoria\" line";
  if (auto e = llegeix_carrega()) return e;
  if (auto e = llegeix_generats()) return e;
  // Needed before judging either outcome: the checks that follow take rutes_ to be all the
  // messages.
  if (static_cast<std::int64_t>(rutes_.size()) != m_)
    return std::to_string(rutes_.size()) + " generated lines for " +
           std::to_string(m_) + " messages";
  // Set for any non-zero status, and left as it was when an earlier step has already failed. The
  // caller may pass null.
  if (es_refusada) *es_refusada = r_.estat != 0;
  // Only status 1 is a refusal; any other non-zero status is a failure in itself.
  if (r_.estat == 1) return refusada();
  if (r_.estat != 0) return "exit status " + std::to_string(r_.estat);
  return acceptada();
}

}  // namespace

// Builds the graph anew on each call; the result holds no reference to it.
std::optional<impossible> primer_impossible(const xarxa& x,
                                            std::int32_t protocol,
                                            const std::vector<ruta>& rutes) {
  return primer_impossible_graf(graf(x), protocol, rutes);
}

std::optional<std::string> comprova_linia_error(const std::string& errors) {
  if (errors.rfind(kPrefix, 0) != 0)
    return "stderr does not start with \"" + std::string(kPrefix) +
           "\": " + errors;
  // No longer than the prefix and a line end: there is no message in it.
  if (errors.size() <= sizeof kPrefix - 1 + 1)
    return "empty error line";
  // The only line end must be the last character, so a second line or a missing end fails.
  if (errors.back() != '\n' ||
      errors.find('\n') != errors.size() - 1)
    return "stderr is not exactly one line: " + errors;
  return std::nullopt;
}

std::optional<std::string> comprova(const xarxa& x, std::int32_t missatges,
                                    std::int32_t protocol, const execucio& r,
                                    bool* refusada) {
  return comprovador(x, missatges, protocol, r).executa(refusada);
}

}  // namespace comprovacio

#include "tools/genera_xarxa_lib.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "tools/comu/nombres.h"

namespace generador_xarxes {

namespace {

constexpr std::array<std::string_view, 7> noms_families = {
    "anell", "malla", "estrella", "completa", "regular", "erdos", "barabasi"};

constexpr std::string_view families_esperades =
    "s'esperava anell, malla, estrella, completa, regular, erdos o barabasi";

constexpr std::string_view us =
    "genera_xarxa FAMILIA NODES [PARAMETRE] [--llavor S] [-o FITXER]";

std::string text(std::int64_t n) { return std::to_string(n); }

// Shortest form that reads back as the same value: "2.5", not "2.500000".
std::string text_real(double x) { return comu::exacte(x); }

std::optional<std::int64_t> llegeix_enter(std::string_view s) {
  return comu::enter(s);
}

std::optional<double> llegeix_real(std::string_view s) {
  double valor = 0;
  const auto [fi, err] = std::from_chars(s.data(), s.data() + s.size(), valor);
  if (err != std::errc() || fi != s.data() + s.size() || !std::isfinite(valor))
    return std::nullopt;
  return valor;
}

void comprova_mida(std::int64_t arestes) {
  if (arestes > max_arestes)
    throw error_arguments("NODES", "la xarxa tindria " + text(arestes) +
                                       " arestes; el màxim és " +
                                       text(max_arestes));
}

void comprova_nodes_minims(int nodes, int minim, std::string_view familia) {
  if (nodes < minim)
    throw error_arguments("NODES", "la família " + std::string(familia) +
                                       " necessita com a mínim " + text(minim) +
                                       " nodes; s'ha rebut " + text(nodes));
}

// Every family goes through here so that files are stable and easy to diff:
// each edge as "smaller larger", all edges in increasing order.
xarxa normalitza(int nodes, std::vector<aresta> arestes) {
  for (aresta& a : arestes)
    if (a.u > a.v) std::swap(a.u, a.v);
  std::sort(arestes.begin(), arestes.end());
  return xarxa{nodes, std::move(arestes)};
}

// --- regular -------------------------------------------------------------

std::uint64_t clau(int u, int v, int nodes) {
  if (u > v) std::swap(u, v);
  return static_cast<std::uint64_t>(u) * static_cast<std::uint64_t>(nodes) +
         static_cast<std::uint64_t>(v);
}

// Removes the points at positions i != j by moving the last ones into their
// place; the higher position goes first so that the lower one stays valid.
void treu_punts(std::vector<int>& punts, std::size_t i, std::size_t j) {
  if (i < j) std::swap(i, j);
  punts[i] = punts.back();
  punts.pop_back();
  punts[j] = punts.back();
  punts.pop_back();
}

void treu_punt_de(std::vector<int>& punts, int node) {
  const auto it = std::find(punts.begin(), punts.end(), node);
  *it = punts.back();
  punts.pop_back();
}

// When random draws keep hitting loops or repeated edges, few joinable pairs
// remain: list them all and pick one, weighted by how many point pairs join
// those two nodes (the chance a random draw would have given it). None left
// means this attempt is stuck.
std::optional<std::pair<int, int>> tria_parell_restant(
    const std::vector<int>& punts,
    const std::unordered_set<std::uint64_t>& veins, int nodes,
    generador_aleatori& g) {
  std::vector<int> ordenats = punts;
  std::sort(ordenats.begin(), ordenats.end());
  std::vector<std::pair<int, std::uint64_t>> lliures;  // node, free points
  for (int node : ordenats) {
    if (lliures.empty() || lliures.back().first != node)
      lliures.emplace_back(node, 0);
    ++lliures.back().second;
  }
  auto recorre = [&](auto&& visita) {
    for (std::size_t i = 0; i < lliures.size(); ++i)
      for (std::size_t j = i + 1; j < lliures.size(); ++j)
        if (!veins.contains(clau(lliures[i].first, lliures[j].first, nodes)))
          if (visita(i, j, lliures[i].second * lliures[j].second)) return;
  };
  std::uint64_t total = 0;
  recorre([&](std::size_t, std::size_t, std::uint64_t pes) {
    total += pes;
    return false;
  });
  if (total == 0) return std::nullopt;
  std::uint64_t resta = g.en_rang(total);
  std::pair<int, int> triat{};
  recorre([&](std::size_t i, std::size_t j, std::uint64_t pes) {
    if (resta < pes) {
      triat = {lliures[i].first, lliures[j].first};
      return true;
    }
    resta -= pes;
    return false;
  });
  return triat;
}

// One run of the pairing algorithm (Steger and Wormald): each node owns
// `grau` points; repeatedly join two random free points whose nodes are
// distinct and not yet neighbours. Returns false if it gets stuck, so the
// caller starts again; nodes are numbered from 0 here.
bool intenta_regular(int nodes, int grau, generador_aleatori& g,
                     std::vector<aresta>& arestes) {
  constexpr int intents_a_l_atzar = 32;
  std::vector<int> punts(static_cast<std::size_t>(nodes) * grau);
  for (std::size_t i = 0; i < punts.size(); ++i)
    punts[i] = static_cast<int>(i / grau);
  std::unordered_set<std::uint64_t> veins;
  veins.reserve(punts.size() / 2);
  arestes.clear();
  auto uneix = [&](int u, int v) {
    veins.insert(clau(u, v, nodes));
    arestes.push_back({u, v});
  };
  while (!punts.empty()) {
    bool unit = false;
    for (int t = 0; t < intents_a_l_atzar && !unit; ++t) {
      const std::size_t i = g.en_rang(punts.size());
      std::size_t j = g.en_rang(punts.size() - 1);
      if (j >= i) ++j;
      const int u = punts[i];
      const int v = punts[j];
      if (u != v && !veins.contains(clau(u, v, nodes))) {
        uneix(u, v);
        treu_punts(punts, i, j);
        unit = true;
      }
    }
    if (unit) continue;
    const auto parell = tria_parell_restant(punts, veins, nodes, g);
    if (!parell) return false;
    uneix(parell->first, parell->second);
    treu_punt_de(punts, parell->first);
    treu_punt_de(punts, parell->second);
  }
  return true;
}

// Edges missing from `arestes` (0-based) among all node pairs.
std::vector<aresta> complementari(int nodes,
                                  const std::vector<aresta>& arestes) {
  std::unordered_set<std::uint64_t> presents;
  presents.reserve(arestes.size());
  for (const aresta& a : arestes) presents.insert(clau(a.u, a.v, nodes));
  std::vector<aresta> resultat;
  for (int u = 0; u < nodes; ++u)
    for (int v = u + 1; v < nodes; ++v)
      if (!presents.contains(clau(u, v, nodes))) resultat.push_back({u, v});
  return resultat;
}

std::vector<aresta> a_base_u(std::vector<aresta> arestes) {
  for (aresta& a : arestes) {
    ++a.u;
    ++a.v;
  }
  return arestes;
}

// --- command line ----------------------------------------------------------

std::uint64_t llegeix_llavor(std::string_view s) {
  const std::optional<std::uint64_t> valor = comu::natural(s);
  if (!valor)
    throw error_arguments("--llavor", "'" + std::string(s) +
                                          "' no és vàlida; s'esperava un enter "
                                          "entre 0 i 18446744073709551615");
  return *valor;
}

int llegeix_nodes(std::string_view s) {
  const auto n = llegeix_enter(s);
  if (!n || *n < 1 || *n > max_nodes)
    throw error_arguments("NODES", "'" + std::string(s) +
                                       "' no és vàlid; s'esperava un enter "
                                       "entre 1 i " +
                                       text(max_nodes));
  return static_cast<int>(*n);
}

bool es_opcio(std::string_view a) {
  // "-5" is a (bad) number, not an option, so it gets the number's message.
  return a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9');
}

const std::string& parametre_requerit(const ordre& o, std::string_view que) {
  if (!o.parametre)
    throw error_arguments("PARAMETRE", "falta; la família " + o.familia +
                                           " necessita " + std::string(que));
  return *o.parametre;
}

int parametre_enter(const std::string& s, std::string_view que) {
  const auto n = llegeix_enter(s);
  if (!n || *n < std::numeric_limits<int>::min() ||
      *n > std::numeric_limits<int>::max())
    throw error_arguments("PARAMETRE", "'" + s + "' no és vàlid; s'esperava " +
                                           std::string(que) + " (un enter)");
  return static_cast<int>(*n);
}

double parametre_real(const std::string& s, std::string_view que) {
  const auto x = llegeix_real(s);
  if (!x)
    throw error_arguments("PARAMETRE", "'" + s + "' no és vàlid; s'esperava " +
                                           std::string(que) + " (un nombre)");
  return *x;
}

int columnes_quadrat(int nodes) {
  int costat = static_cast<int>(std::sqrt(static_cast<double>(nodes)));
  while (costat * costat > nodes) --costat;
  while ((costat + 1) * (costat + 1) <= nodes) ++costat;
  if (costat * costat != nodes)
    throw error_arguments("PARAMETRE", "falta; " + text(nodes) +
                                           " no és un quadrat, s'esperava el "
                                           "nombre de columnes de la malla");
  return costat;
}

}  // namespace

error_arguments::error_arguments(std::string argument,
                                 const std::string& explicacio)
    : std::runtime_error(argument + ": " + explicacio),
      argument_(std::move(argument)) {}

// --- random numbers ---------------------------------------------------------

std::uint64_t generador_aleatori::en_rang(std::uint64_t n) {
  // Values below 2^64 mod n would make the low residues more likely: draw
  // again (fewer than one draw in two, however large n is).
  const std::uint64_t descartats = (0 - n) % n;
  for (;;) {
    const std::uint64_t r = seguent();
    if (r >= descartats) return r % n;
  }
}

double generador_aleatori::uniforme_obert() {
  // 52 random bits plus one half: exact in a double, never 0 nor 1.
  return (static_cast<double>(seguent() >> 12) + 0.5) * 0x1p-52;
}

double logaritme_natural(double x) {
  // x = m * 2^e with m in [sqrt(1/2), sqrt(2)), then ln m = 2 atanh(s) with
  // s = (m - 1) / (m + 1), |s| < 0.172, whose odd series reaches double
  // precision within 12 terms.
  int exponent = 0;
  double m = std::frexp(x, &exponent);
  if (m < 0.70710678118654752440) {
    m *= 2;
    --exponent;
  }
  const double s = (m - 1) / (m + 1);
  const double s2 = s * s;
  double serie = 0;
  for (int k = 11; k >= 0; --k) serie = serie * s2 + 1.0 / (2 * k + 1);
  return 2 * s * serie + exponent * 0.69314718055994530942;
}

// --- families ---------------------------------------------------------------

xarxa genera_anell(int nodes) {
  comprova_nodes_minims(nodes, 3, "anell");
  std::vector<aresta> arestes;
  arestes.reserve(nodes);
  for (int k = 1; k < nodes; ++k) arestes.push_back({k, k + 1});
  arestes.push_back({1, nodes});
  return normalitza(nodes, std::move(arestes));
}

xarxa genera_malla(int nodes, int columnes) {
  comprova_nodes_minims(nodes, 2, "malla");
  if (columnes < 1 || columnes > nodes || nodes % columnes != 0)
    throw error_arguments("PARAMETRE",
                          "s'esperava el nombre de columnes, un divisor de " +
                              text(nodes) + "; s'ha rebut " + text(columnes));
  const int files = nodes / columnes;
  auto node = [columnes](int f, int c) { return f * columnes + c + 1; };
  std::vector<aresta> arestes;
  for (int f = 0; f < files; ++f)
    for (int c = 0; c < columnes; ++c) {
      if (c + 1 < columnes) arestes.push_back({node(f, c), node(f, c + 1)});
      if (f + 1 < files) arestes.push_back({node(f, c), node(f + 1, c)});
    }
  return normalitza(nodes, std::move(arestes));
}

xarxa genera_estrella(int nodes, int centre) {
  comprova_nodes_minims(nodes, 2, "estrella");
  if (centre < 1 || centre > nodes)
    throw error_arguments(
        "PARAMETRE", "s'esperava el node central, entre 1 i " + text(nodes) +
                         "; s'ha rebut " + text(centre));
  std::vector<aresta> arestes;
  arestes.reserve(nodes - 1);
  for (int k = 1; k <= nodes; ++k)
    if (k != centre) arestes.push_back({centre, k});
  return normalitza(nodes, std::move(arestes));
}

xarxa genera_completa(int nodes) {
  comprova_nodes_minims(nodes, 2, "completa");
  comprova_mida(static_cast<std::int64_t>(nodes) * (nodes - 1) / 2);
  std::vector<aresta> arestes;
  arestes.reserve(static_cast<std::size_t>(nodes) * (nodes - 1) / 2);
  for (int u = 1; u <= nodes; ++u)
    for (int v = u + 1; v <= nodes; ++v) arestes.push_back({u, v});
  return xarxa{nodes, std::move(arestes)};
}

xarxa genera_regular(int nodes, int grau, std::uint64_t llavor) {
  comprova_nodes_minims(nodes, 2, "regular");
  if (grau < 1 || grau > nodes - 1)
    throw error_arguments("PARAMETRE", "s'esperava el grau k, entre 1 i " +
                                           text(nodes - 1) + "; s'ha rebut " +
                                           text(grau));
  if (static_cast<std::int64_t>(nodes) * grau % 2 != 0)
    throw error_arguments("PARAMETRE", "NODES×k ha de ser parell; " +
                                           text(nodes) + "×" + text(grau) +
                                           " no ho és");
  comprova_mida(static_cast<std::int64_t>(nodes) * grau / 2);
  // Pairing gets stuck more often the denser the graph; above half the
  // possible degree, build the sparser complement and take its complement.
  const bool per_complement = 2 * grau > nodes - 1;
  const int grau_construit = per_complement ? nodes - 1 - grau : grau;
  generador_aleatori g(llavor);
  std::vector<aresta> arestes;
  constexpr int max_intents = 1000;
  bool fet = grau_construit == 0;
  for (int intent = 0; intent < max_intents && !fet; ++intent)
    fet = intenta_regular(nodes, grau_construit, g, arestes);
  if (!fet)
    throw std::runtime_error(
        "no s'ha pogut construir el graf regular després de " +
        text(max_intents) + " intents");
  if (per_complement) arestes = complementari(nodes, arestes);
  return normalitza(nodes, a_base_u(std::move(arestes)));
}

xarxa genera_erdos(int nodes, double grau_mitja, std::uint64_t llavor) {
  comprova_nodes_minims(nodes, 2, "erdos");
  if (!(grau_mitja >= 0 && grau_mitja <= nodes - 1))
    throw error_arguments("PARAMETRE", "s'esperava el grau mitjà, entre 0 i " +
                                           text(nodes - 1) + "; s'ha rebut " +
                                           text_real(grau_mitja));
  comprova_mida(static_cast<std::int64_t>(std::ceil(nodes * grau_mitja / 2)));
  const double p = grau_mitja / (nodes - 1);
  if (p >= 1) return genera_completa(nodes);
  std::vector<aresta> arestes;
  if (p <= 0) return xarxa{nodes, std::move(arestes)};
  // Batagelj and Brandes: jump straight to the next edge over the list of
  // pairs (w, v), w < v, with a geometric gap, so the cost follows the edge
  // count instead of the n^2 pairs.
  const double log_q = logaritme_natural(1 - p);
  // p below half an ulp of 1 leaves 1 - p == 1: far under one expected edge
  // for any allowed size, and the gap below would divide by zero.
  if (!(log_q < 0)) return xarxa{nodes, std::move(arestes)};
  const double parells = static_cast<double>(nodes) * nodes;
  generador_aleatori g(llavor);
  std::int64_t v = 1;
  std::int64_t w = -1;
  while (v < nodes) {
    const double salt =
        std::floor(logaritme_natural(g.uniforme_obert()) / log_q);
    if (salt >= parells) break;  // beyond the last pair
    w += 1 + static_cast<std::int64_t>(salt);
    while (w >= v && v < nodes) {
      w -= v;
      ++v;
    }
    if (v < nodes)
      arestes.push_back({static_cast<int>(w) + 1, static_cast<int>(v) + 1});
  }
  return normalitza(nodes, std::move(arestes));
}

xarxa_per_nodes genera_barabasi_per_nodes(int nodes, int arestes_per_node,
                                          std::uint64_t llavor) {
  comprova_nodes_minims(nodes, 2, "barabasi");
  const int m = arestes_per_node;
  if (m < 1 || m >= nodes)
    throw error_arguments(
        "PARAMETRE", "s'esperava m, les arestes de cada node nou, entre 1 i " +
                         text(nodes - 1) + "; s'ha rebut " + text(m));
  const std::int64_t inicials = static_cast<std::int64_t>(m) * (m + 1) / 2;
  comprova_mida(inicials + static_cast<std::int64_t>(nodes - m - 1) * m);
  // Start from a complete graph on m + 1 nodes so every node already has
  // degree m; each new node then links to m distinct older nodes chosen with
  // probability proportional to degree: a uniform pick from the list of edge
  // ends, where a node appears once per edge it has. Edge k is ends 2k and
  // 2k + 1 of that list, so it is the only copy of the edges: 8 bytes an
  // edge while they are drawn.
  std::vector<std::int32_t> extrems;
  extrems.reserve(static_cast<std::size_t>(
      2 * (inicials + static_cast<std::int64_t>(nodes - m - 1) * m)));
  auto uneix = [&](int u, int v) {
    extrems.push_back(u);
    extrems.push_back(v);
  };
  for (int u = 0; u <= m; ++u)
    for (int v = u + 1; v <= m; ++v) uneix(u, v);
  generador_aleatori g(llavor);
  {
    std::vector<int> triat_per(nodes, -1);  // last new node that picked it
    std::vector<int> triats;
    for (int nou = m + 1; nou < nodes; ++nou) {
      triats.clear();
      while (static_cast<int>(triats.size()) < m) {
        const int w = extrems[g.en_rang(extrems.size())];
        if (triat_per[w] == nou) continue;
        triat_per[w] = nou;
        triats.push_back(w);
      }
      for (int w : triats) uneix(nou, w);
    }
  }
  // By smaller end, in the file's order: the edges of one smaller end were
  // made with their larger ends ascending (the first graph's by v, then
  // each new node after the last), so one counting pass sorts them.
  xarxa_per_nodes x;
  x.nodes = nodes;
  x.inici.assign(static_cast<std::size_t>(nodes) + 1, 0);
  for (std::size_t k = 0; k < extrems.size(); k += 2)
    ++x.inici[static_cast<std::size_t>(
        std::min(extrems[k], extrems[k + 1])) + 1];
  for (std::size_t u = 1; u < x.inici.size(); ++u) x.inici[u] += x.inici[u - 1];
  x.majors.resize(extrems.size() / 2);
  {
    std::vector<std::int64_t> pos(x.inici.begin(), x.inici.end() - 1);
    for (std::size_t k = 0; k < extrems.size(); k += 2) {
      const auto [u, v] = std::minmax(extrems[k], extrems[k + 1]);
      x.majors[static_cast<std::size_t>(pos[static_cast<std::size_t>(u)]++)] =
          v + 1;
    }
  }
  return x;
}

xarxa genera_barabasi(int nodes, int arestes_per_node, std::uint64_t llavor) {
  const xarxa_per_nodes p =
      genera_barabasi_per_nodes(nodes, arestes_per_node, llavor);
  xarxa x{nodes, {}};
  x.arestes.reserve(p.majors.size());
  for (int u = 1; u <= nodes; ++u)
    for (std::int64_t k = p.inici[static_cast<std::size_t>(u - 1)];
         k < p.inici[static_cast<std::size_t>(u)]; ++k)
      x.arestes.push_back({u, p.majors[static_cast<std::size_t>(k)]});
  return x;
}

// --- writing ---------------------------------------------------------

namespace {

// The file's text a block at a time: the bytes of escriu_xarxa.
class escriptor_blocs {
 public:
  explicit escriptor_blocs(const std::function<bool(std::string_view)>& bloc)
      : bloc_(bloc) {
    memoria_.reserve(kBloc + 64);
  }
  void nombre(std::int32_t n) {
    char xifres[16];
    const auto r = std::to_chars(xifres, xifres + sizeof xifres, n);
    memoria_.append(xifres, r.ptr);
  }
  void text(std::string_view t) { memoria_ += t; }
  void text(char c) { memoria_ += c; }
  // False once `bloc` has refused one: the writing stops.
  bool potser_buida() {
    if (memoria_.size() < kBloc) return true;
    return buida();
  }
  bool buida() {
    if (!memoria_.empty() && !bloc_(memoria_)) return false;
    memoria_.clear();
    return true;
  }
  bool capcalera(int nodes) {
    text("*Vertices ");
    nombre(nodes);
    text('\n');
    for (std::int32_t k = 1; k <= nodes; ++k) {
      nombre(k);
      text(" \"");
      nombre(k);
      text("\"\n");
      if (!potser_buida()) return false;
    }
    text("*Edges\n");
    return true;
  }
  bool aresta(std::int32_t u, std::int32_t v) {
    nombre(u);
    text(' ');
    nombre(v);
    text('\n');
    return potser_buida();
  }

 private:
  static constexpr std::size_t kBloc = 1 << 16;
  const std::function<bool(std::string_view)>& bloc_;
  std::string memoria_;
};

}  // namespace

void escriu_per_blocs(const xarxa_per_nodes& x,
                      const std::function<bool(std::string_view)>& bloc) {
  escriptor_blocs e(bloc);
  if (!e.capcalera(x.nodes)) return;
  for (int u = 1; u <= x.nodes; ++u)
    for (std::int64_t k = x.inici[static_cast<std::size_t>(u - 1)];
         k < x.inici[static_cast<std::size_t>(u)]; ++k)
      if (!e.aresta(u, x.majors[static_cast<std::size_t>(k)])) return;
  e.buida();
}

void escriu_per_blocs(const xarxa& x,
                      const std::function<bool(std::string_view)>& bloc) {
  escriptor_blocs e(bloc);
  if (!e.capcalera(x.nodes)) return;
  for (const aresta& a : x.arestes)
    if (!e.aresta(a.u, a.v)) return;
  e.buida();
}

// --- command line
// -------------------------------------------------------------

ordre analitza_arguments(const std::vector<std::string_view>& arguments) {
  ordre o;
  std::vector<std::string_view> posicionals;
  bool llavor_donada = false;
  bool sortida_donada = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view a = arguments[i];
    if (a == "-h" || a == "--ajuda") {
      o.ajuda = true;
      return o;
    }
    if (a == "--llavor" || a == "-o") {
      const std::string nom(a);
      bool& donada = a == "-o" ? sortida_donada : llavor_donada;
      if (donada)
        throw error_arguments(nom, "repetida; s'accepta una sola vegada");
      if (i + 1 >= arguments.size())
        throw error_arguments(nom, a == "-o"
                                       ? "falta el nom del fitxer de sortida"
                                       : "falta el valor de la llavor");
      donada = true;
      const std::string_view valor = arguments[++i];
      if (a == "--llavor") {
        o.llavor = llegeix_llavor(valor);
      } else {
        if (valor.empty())
          throw error_arguments(nom, "el nom del fitxer és buit");
        o.fitxer_sortida = std::string(valor);
      }
      continue;
    }
    if (es_opcio(a))
      throw error_arguments(std::string(a),
                            "opció desconeguda; s'esperava "
                            "--llavor S, -o FITXER o --ajuda");
    posicionals.push_back(a);
  }
  if (posicionals.empty())
    throw error_arguments("FAMILIA",
                          "falta; " + std::string(families_esperades));
  o.familia = std::string(posicionals[0]);
  if (std::find(noms_families.begin(), noms_families.end(), o.familia) ==
      noms_families.end())
    throw error_arguments("FAMILIA", "'" + o.familia + "' no és cap família; " +
                                         std::string(families_esperades));
  if (posicionals.size() < 2)
    throw error_arguments("NODES", "falta; s'esperava el nombre de nodes");
  o.nodes = llegeix_nodes(posicionals[1]);
  if (posicionals.size() >= 3) o.parametre = std::string(posicionals[2]);
  if (posicionals.size() > 3)
    throw error_arguments(std::string(posicionals[3]),
                          "argument de més; l'ús és " + std::string(us));
  return o;
}

namespace {

int parametre_barabasi(const ordre& o) {
  return parametre_enter(
      parametre_requerit(o, "m, les arestes de cada node nou"),
      "m, les arestes de cada node nou");
}

}  // namespace

xarxa_per_nodes genera_barabasi_per_nodes(const ordre& o) {
  return genera_barabasi_per_nodes(o.nodes, parametre_barabasi(o), o.llavor);
}

xarxa genera(const ordre& o) {
  const std::string& f = o.familia;
  if (f == "anell" || f == "completa") {
    if (o.parametre)
      throw error_arguments("PARAMETRE", "la família " + f +
                                             " no en fa servir; s'ha rebut '" +
                                             *o.parametre + "'");
    return f == "anell" ? genera_anell(o.nodes) : genera_completa(o.nodes);
  }
  if (f == "malla")
    return genera_malla(
        o.nodes, o.parametre
                     ? parametre_enter(*o.parametre, "el nombre de columnes")
                     : columnes_quadrat(o.nodes));
  if (f == "estrella")
    return genera_estrella(
        o.nodes,
        o.parametre ? parametre_enter(*o.parametre, "el node central") : 1);
  if (f == "regular")
    return genera_regular(
        o.nodes,
        parametre_enter(parametre_requerit(o, "el grau k"), "el grau k"),
        o.llavor);
  if (f == "erdos")
    return genera_erdos(
        o.nodes,
        parametre_real(parametre_requerit(o, "el grau mitjà"), "el grau mitjà"),
        o.llavor);
  if (f == "barabasi")
    return genera_barabasi(o.nodes, parametre_barabasi(o), o.llavor);
  throw error_arguments("FAMILIA", "'" + f + "' no és cap família; " +
                                       std::string(families_esperades));
}

std::string text_ajuda() {
  return "Ús: " + std::string(us) +
         "\n"
         "Escriu una xarxa en el format que llegeix trameliquorvand.\n"
         "\n"
         "Famílies i PARAMETRE:\n"
         "  anell      cicle de NODES nodes (NODES >= 3); sense paràmetre\n"
         "  malla      graella files×columnes; PARAMETRE = columnes (divisor "
         "de\n"
         "             NODES); per defecte, quadrada (NODES ha de ser un "
         "quadrat)\n"
         "  estrella   un centre unit a tots els altres; PARAMETRE = centre "
         "(1)\n"
         "  completa   tots els parells units; sense paràmetre\n"
         "  regular    aleatòria simple de grau k; PARAMETRE = k (NODES×k "
         "parell)\n"
         "  erdos      Erdos-Renyi G(n,p); PARAMETRE = grau mitjà d, real, "
         "amb\n"
         "             p = d/(NODES-1)\n"
         "  barabasi   Barabasi-Albert connexa; PARAMETRE = m, arestes de "
         "cada\n"
         "             node nou (1 <= m < NODES)\n"
         "\n"
         "Opcions:\n"
         "  --llavor S  llavor del generador aleatori (per defecte 1); els\n"
         "              mateixos arguments i llavor donen el mateix fitxer\n"
         "  -o FITXER   fitxer de sortida (per defecte, la sortida estàndard)\n"
         "  --ajuda     mostra aquest text\n";
}

}  // namespace generador_xarxes

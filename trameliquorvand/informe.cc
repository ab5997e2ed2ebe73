#include "trameliquorvand/informe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/frases.h"
#include "trameliquorvand/encaminament.h"

namespace trameliquorvand {
namespace {

using base::afegeix_enter;

constexpr char kRatlla1[] =
    "   ---------------------------------------------------------";
constexpr char kTitol1[] =
    "   -------------- RESULTATS DE LA SIMULACIO-----------------";
constexpr char kGenerats[] = "     NUMERO DE MISSATGES GENERATS :         ";
constexpr char kCirculant[] = "     NUMERO DE MISSATGES CIRCULANT :        ";
constexpr char kRebuts[] = "     NUMERO DE MISSATGES REBUTS :           ";
constexpr char kMaxima[] = "     DISTANCIA MAXIMA :                     ";
constexpr char kPrem1[] =
    "  PREM UNA TECLA I PREM ENTER PER A MOSTRAR ELS RESULTATS INDIVIDUALS "
    "DE CADA NODE .... ";
constexpr char kRatlla2[] =
    "        -----------------------------------------------------------------";
constexpr char kTitol2[] =
    "        ------------ RESULTATS INDIVIDUALS DE LA SIMULACIO --------------";
constexpr char kCapConsola[] =
    "         RANG     IDENT.     MIS ORIGEN    MIS INTERMEDIARI    MIS DESTI";
constexpr char kPrem2[] =
    "PREM UNA TECLA I PREM ENTER PER A FINALITZAR EL PROGRAMA I CREAR L'ARXIU "
    "AMB ELS RESULTATS ";

void afegeix_files(std::string& s, std::span<const resultat> files) {
  for (const resultat& r : files) {
    afegeix_enter(s, r.rang);
    afegeix_enter(s, r.id);
    afegeix_enter(s, r.mis_origen);
    s += "       ";
    afegeix_enter(s, r.mis_intermediari);
    s += "      ";
    afegeix_enter(s, r.mis_desti);
    s += '\n';
  }
}

void intercanvi(resultat& x, resultat& y) {
  const resultat aux = x;
  x = y;
  y = aux;
}

// Writes the report so far and flushes it, then waits for the key.
void espera_tecla(std::ostream& sortida, std::string& pendent,
                  const std::function<void()>& tecla) {
  sortida << pendent;
  sortida.flush();
  pendent.clear();
  if (tecla) tecla();
}

std::string pagina_resum(const resum_execucio& r, std::int32_t protocol) {
  std::string s(20, '\n');
  ((s += kRatlla1) += '\n');
  ((s += kTitol1) += '\n');
  ((s += kRatlla1) += "\n\n");
  s += kGenerats;
  afegeix_enter(s, r.generats);
  s += "\n\n";
  s += kCirculant;
  afegeix_enter(s, r.circulant);
  s += "\n\n";
  s += kRebuts;
  afegeix_enter(s, r.lliurats);
  s += "\n\n";
  s += kMaxima;
  afegeix_enter(s, r.distancia_maxima);
  s += "\n\n";
  s += descripcio(protocol).etiqueta_mitjana;
  s += format_mitjana(r.distancia_mitjana);
  s.append(8, '\n');
  s += kPrem1;
  return s;
}

}  // namespace

std::string format_mitjana(float valor) {
  // float * 100 needs at most 31 significant bits, so the double product and
  // the added half are exact; only the floor decides.
  const auto centesimes = static_cast<std::int64_t>(
      std::floor(static_cast<double>(valor) * 100.0 + 0.5));
  std::string enter = std::to_string(centesimes / 100);
  if (enter.size() < 2) enter.insert(0, 2 - enter.size(), ' ');
  const auto dec = static_cast<int>(centesimes % 100);
  return enter + '.' + static_cast<char>('0' + dec / 10) +
         static_cast<char>('0' + dec % 10);
}

void ordena_per_rang(taula_resultats& taula, std::int32_t num_nodes) {
  if (num_nodes <= 0) return;
  // The selection sort's own swaps, each pick found in a tournament tree
  // instead of a scan of the rows left: O(N log N) for the N picks. A leaf
  // is a position; an inner node holds the pick of its two children, the
  // higher rank or, between equal ranks, the lower position, which is the
  // row the scan would stop at. Positions already placed drop out.
  const auto n = static_cast<std::size_t>(num_nodes);
  std::size_t fulles = 1;
  while (fulles < n) fulles *= 2;
  // A leaf's key: its rank, with the sign bit flipped so that unsigned
  // order is the ranks' order, above its position reversed, so that the
  // larger of two keys is the pick: the tree compares keys alone, without
  // a look at the rows. 0: a placed position, or none.
  auto clau = [](std::int32_t rang, std::size_t pos) {
    const std::uint64_t r = static_cast<std::uint32_t>(rang) ^ 0x80000000u;
    return (r << 32) | (0xFFFFFFFFu - static_cast<std::uint64_t>(pos));
  };
  std::vector<std::uint64_t> arbre(2 * fulles, 0);
  for (std::size_t k = 0; k < n; ++k)
    arbre[fulles + k] = clau(taula(static_cast<std::int32_t>(k + 1)).rang, k);
  for (std::size_t v = fulles; v-- > 1;)
    arbre[v] = std::max(arbre[2 * v], arbre[2 * v + 1]);
  // Leaf k changed: its ancestors again, up to the first that keeps its
  // pick (those above it then keep theirs).
  auto refes = [&](std::size_t k) {
    for (std::size_t v = (fulles + k) / 2; v >= 1; v /= 2) {
      const std::uint64_t t = std::max(arbre[2 * v], arbre[2 * v + 1]);
      if (arbre[v] == t) break;
      arbre[v] = t;
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t pmax = 0xFFFFFFFFu - (arbre[1] & 0xFFFFFFFFu);
    resultat& fila_i = taula(static_cast<std::int32_t>(i + 1));
    if (pmax != i) {
      resultat& fila_max = taula(static_cast<std::int32_t>(pmax + 1));
      intercanvi(fila_i, fila_max);
      // The row that was at i is at pmax now.
      arbre[fulles + pmax] = clau(fila_max.rang, pmax);
      refes(pmax);
    }
    arbre[fulles + i] = 0;
    refes(i);
  }
}

std::string text_resultats(std::span<const resultat> files) {
  std::string s = kCapcaleraFitxer;
  s += '\n';
  afegeix_files(s, files);
  return s;
}

std::optional<std::string> crear_fitxer(
    std::span<const resultat> files, llegir_fitxer::sistema_fitxers& fitxers) {
  if (auto motiu = fitxers.escriu(kFitxerResultats, text_resultats(files)))
    return base::frases::no_es_pot_escriure(kFitxerResultats, *motiu);
  return std::nullopt;
}

std::vector<xifra_resum> xifres_resum(const resum_execucio& r,
                                      std::int32_t protocol) {
  auto net = [](std::string_view l) {
    l = l.substr(0, l.find(':'));
    while (!l.empty() && l.front() == ' ') l.remove_prefix(1);
    while (!l.empty() && l.back() == ' ') l.remove_suffix(1);
    return std::string(l);
  };
  std::vector<xifra_resum> x;
  const std::pair<const char*, std::int64_t> enters[] = {
      {kGenerats, r.generats},
      {kCirculant, r.circulant},
      {kRebuts, r.lliurats},
      {kMaxima, r.distancia_maxima}};
  for (const auto& [etiqueta, valor] : enters)
    x.push_back({net(etiqueta), std::to_string(valor)});
  std::string mitjana = format_mitjana(r.distancia_mitjana);
  mitjana.erase(0, mitjana.find_first_not_of(' '));
  x.push_back({net(descripcio(protocol).etiqueta_mitjana), std::move(mitjana)});
  return x;
}

void escriu_informe(const resum_execucio& r, std::int32_t protocol,
                    std::ostream& sortida,
                    const std::function<void()>& tecla) {
  std::string s = pagina_resum(r, protocol);
  espera_tecla(sortida, s, tecla);
  s.assign(20, '\n');
  ((s += kRatlla2) += '\n');
  ((s += kTitol2) += '\n');
  ((s += kRatlla2) += "\n\n");
  ((s += kCapConsola) += "\n\n");
  afegeix_files(s, r.nodes);
  s.append(5, '\n');
  s += kPrem2;
  espera_tecla(sortida, s, tecla);
}

}  // namespace trameliquorvand

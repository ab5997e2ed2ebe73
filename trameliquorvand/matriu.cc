#include "trameliquorvand/matriu.h"

#include <stdexcept>
#include <string>

#include "llegir_fitxer/format.h"

namespace trameliquorvand {

tt::tt(std::int32_t num_nodes)
    : n_(num_nodes),
      dades_(static_cast<std::size_t>(num_nodes) *
             static_cast<std::size_t>(num_nodes)),
      uns_(static_cast<std::size_t>(num_nodes)) {}

void tt::posa(std::int32_t fila, std::int32_t columna, std::int32_t v) {
  if (columna < 1 || columna > n_)
    throw std::out_of_range("columna fora de la matriu");
  if (fila < 1 || fila > n_) throw std::out_of_range("fila fora de la matriu");
  std::int32_t& e = dades_[index(fila, columna)];
  uns_[fila - 1] += (v == 1) - (e == 1);
  e = v;
}

ptt set_mat(ptt e1, std::int32_t e2, std::int32_t e3, std::int32_t e4) {
  if (e1 == nullptr) throw std::out_of_range("no hi ha matriu");
  e1->posa(e2, e3, e4);
  return e1;
}

void escriure_matriu(std::int32_t num_nodes, const tt& m,
                     std::ostream& sortida) {
  sortida << "\nLA MATRIU DE ADJACENCIA ES:\n";
  if (num_nodes > m.num_nodes())
    throw std::out_of_range("la matriu te menys files que nodes");
  // A row is built whole and written at once: the matrix of a large network
  // is gigabytes of text, and per-field stream calls would dominate.
  std::string fila;
  fila.reserve(static_cast<std::size_t>(num_nodes) * 11 + 1);
  for (std::int32_t r = 1; r <= num_nodes; ++r) {
    fila.clear();
    for (std::int32_t v : m.fila(r).first(static_cast<std::size_t>(num_nodes)))
      llegir_fitxer::afegeix_enter(fila, v);
    fila.push_back('\n');
    sortida.write(fila.data(), static_cast<std::streamsize>(fila.size()));
  }
}

}  // namespace trameliquorvand

#include "trameliquorvand/matriu.h"

#include <stdexcept>
#include <string>

#include "base/format.h"

namespace trameliquorvand {
namespace {

constexpr char kCamp0[] = "          0";
constexpr char kCamp1[] = "          1";

}  // namespace

tt::tt(std::int32_t num_nodes)
    : n_(num_nodes),
      dades_(static_cast<std::size_t>(num_nodes) *
             static_cast<std::size_t>(num_nodes)),
      uns_(static_cast<std::size_t>(num_nodes)) {}

void tt::fora_de_la_matriu(const char* que) {
  throw std::out_of_range(std::string(que) + " fora de la matriu");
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
    for (std::int32_t v : m.fila(r).first(static_cast<std::size_t>(num_nodes))) {
      // Almost every element is 0 or 1: copy their fields ready-made.
      if (v == 0 || v == 1)
        fila.append(v == 0 ? kCamp0 : kCamp1, base::kAmpleEnter);
      else
        base::afegeix_enter(fila, v);
    }
    fila.push_back('\n');
    sortida.write(fila.data(), static_cast<std::streamsize>(fila.size()));
  }
}

}  // namespace trameliquorvand

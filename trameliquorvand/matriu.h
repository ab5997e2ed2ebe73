// The adjacency matrix: rows and columns 1..N, 1 where an edge joins two
// nodes. It also keeps how many 1s each row holds, so a node's rank is read
// without scanning its row.
//
// Thread safety: written only by the driver while loading; read-only (and so
// safe to share) once the first agent exists.
#ifndef TRAMELIQUORVAND_MATRIU_H_
#define TRAMELIQUORVAND_MATRIU_H_

#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <vector>

namespace trameliquorvand {

class tt {
 public:
  // An N by N matrix of zeros. Throws std::bad_alloc when it does not fit.
  // REQUIRES: num_nodes >= 0.
  explicit tt(std::int32_t num_nodes);

  std::int32_t num_nodes() const { return n_; }

  // REQUIRES: 1 <= fila, columna <= num_nodes().
  std::int32_t operator()(std::int32_t fila, std::int32_t columna) const {
    return dades_[index(fila, columna)];
  }
  // The row as a span of N values; element k - 1 is column k.
  std::span<const std::int32_t> fila(std::int32_t fila) const {
    return {dades_.data() + index(fila, 1), static_cast<std::size_t>(n_)};
  }
  // How many elements of the row hold 1.
  std::int32_t uns(std::int32_t fila) const { return uns_[fila - 1]; }

  // Stores v; throws std::out_of_range for a column, then a row, outside
  // 1..N, storing nothing. Inline: the load stores N * N values through it.
  void posa(std::int32_t fila, std::int32_t columna, std::int32_t v) {
    if (columna < 1 || columna > n_) fora_de_la_matriu("columna");
    if (fila < 1 || fila > n_) fora_de_la_matriu("fila");
    std::int32_t& e = dades_[index(fila, columna)];
    uns_[fila - 1] += (v == 1) - (e == 1);
    e = v;
  }

 private:
  [[noreturn]] static void fora_de_la_matriu(const char* que);

  std::size_t index(std::int32_t fila, std::int32_t columna) const {
    return static_cast<std::size_t>(fila - 1) * static_cast<std::size_t>(n_) +
           static_cast<std::size_t>(columna - 1);
  }

  std::int32_t n_;
  std::vector<std::int32_t> dades_;  // row after row
  std::vector<std::int32_t> uns_;
};

using ptt = tt*;

// The store operation the network reader is given: throws std::out_of_range
// for a null handle or a position outside the matrix, storing nothing.
inline ptt set_mat(ptt e1, std::int32_t e2, std::int32_t e3, std::int32_t e4) {
  if (e1 == nullptr) throw std::out_of_range("no hi ha matriu");
  e1->posa(e2, e3, e4);
  return e1;
}

// Prints an empty line, the title and the N rows in 11-character fields.
void escriure_matriu(std::int32_t num_nodes, const tt& matriu_adjacencia,
                     std::ostream& sortida);

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_MATRIU_H_

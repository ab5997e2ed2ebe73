// The adjacency matrix: rows and columns 1..N, 1 where an edge joins two
// nodes. It is held as adjacency lists (compressed sparse rows: one offset per
// row into one array of neighbours, each row ascending, a self loop once), so
// it costs memory for its N rows and its edges, never N * N.
//
// Stores are collected as they come (the reader stores every edge twice) and
// become the lists at tanca(); a matrix is read only once it is closed.
//
// Thread safety: written only by the driver while loading; read-only (and so
// safe to share) once closed, before the first agent exists.
#ifndef TRAMELIQUORVAND_MATRIU_H_
#define TRAMELIQUORVAND_MATRIU_H_

#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <vector>

#include "base/pagines_grans.h"

namespace trameliquorvand {

// The adjacency matrix (the program's name for it is tt): held as sorted
// adjacency lists, read as a matrix of 0 and 1.
class tt {
 public:
  // An N by N matrix of zeros, closed. Throws std::bad_alloc when its N row
  // offsets do not fit.
  // REQUIRES: num_nodes >= 0.
  explicit tt(std::int32_t num_nodes);

  std::int32_t num_nodes() const { return n_; }

  // The closed matrix of the lists: row r holds graus[r - 1] neighbours,
  // which follow the rows before it in `veins` (a closed matrix's rows one
  // after the other, as another process sent them). Throws std::bad_alloc
  // when the offsets do not fit.
  // REQUIRES: each row ascending, its columns in 1..graus.size(), the
  // degrees summing to veins.size().
  static tt de_llistes(const std::vector<std::int32_t>& graus,
                       base::vector_gran<std::int32_t> veins);

  // The element at (fila, columna): 1 or 0.
  // REQUIRES: closed; 1 <= fila, columna <= num_nodes().
  std::int32_t operator()(std::int32_t fila, std::int32_t columna) const;

  // The columns holding 1 in the row, ascending.
  // REQUIRES: closed; 1 <= fila <= num_nodes().
  std::span<const std::int32_t> veins(std::int32_t fila) const {
    comprova_tancada();
    const auto i = static_cast<std::size_t>(fila);
    const std::int64_t a = inici(i - 1);
    return {veins_.data() + a, static_cast<std::size_t>(inici(i) - a)};
  }
  // Hints for a reader of the row soon: its offset is fetched
  // (anticipa_fila); its first columns, once the offset has come
  // (anticipa_veins).
  // REQUIRES: closed; 1 <= fila <= num_nodes().
  void anticipa_fila(std::int32_t fila) const noexcept {
    const auto i = static_cast<std::size_t>(fila) - 1;
    if (inici_.empty())
      __builtin_prefetch(inici32_.data() + i);
    else
      __builtin_prefetch(inici_.data() + i);
  }
  void anticipa_veins(std::int32_t fila) const noexcept {
    __builtin_prefetch(veins_.data() + inici(static_cast<std::size_t>(fila) - 1));
  }
  // How many elements of the row hold 1.
  std::int32_t uns(std::int32_t fila) const {
    return static_cast<std::int32_t>(veins(fila).size());
  }
  // How many elements of the whole matrix hold 1.
  std::int64_t total_uns() const {
    comprova_tancada();
    return static_cast<std::int64_t>(veins_.size());
  }

  // Stores v (0 or 1) at (fila, columna), opening the matrix if it was
  // closed; a later store to the same element wins. Throws std::out_of_range
  // for a column, then a row, outside 1..N and std::invalid_argument for
  // another value, storing nothing; std::bad_alloc leaves the stores made
  // before it.
  void posa(std::int32_t fila, std::int32_t columna, std::int32_t v) {
    if (columna < 1 || columna > n_) fora_de_la_matriu("columna");
    if (fila < 1 || fila > n_) fora_de_la_matriu("fila");
    if (v != 0 && v != 1) valor_no_binari(v);
    // A zero stored where nothing was ever stored changes nothing.
    if (v == 0 && pendents_.empty() && veins_.empty()) return;
    pendents_.push_back({fila, v == 1 ? columna : -columna});
  }

  // Turns the stores made since the last close into the lists, in time
  // linear in N and in the stores. Throws std::bad_alloc, leaving the matrix
  // open and unchanged, when the lists do not fit.
  void tanca();
  bool tancada() const { return pendents_.empty(); }

 private:
  // A store waiting for tanca(): the column negated for a 0.
  struct pendent {
    std::int32_t fila;
    std::int32_t columna;
  };

  [[noreturn]] static void fora_de_la_matriu(const char* que);
  [[noreturn]] static void valor_no_binari(std::int32_t v);
  void comprova_tancada() const {
    if (!pendents_.empty())
      throw std::logic_error("la matriu s'ha llegit abans de tancar-la");
  }

  // Where row i begins in veins_ (row i + 1 of the matrix), 0 <= i <= N.
  std::int64_t inici(std::size_t i) const {
    return inici_.empty() ? inici32_[i] : inici_[i];
  }

  std::int32_t n_;
  // The N + 1 offsets into veins_: 4 bytes each while the edges fit, in
  // inici32_, else 8 in inici_; the other is empty.
  // Read at random by every agent's hops: on large pages (pagines_grans.h).
  base::vector_gran<std::uint32_t> inici32_;
  base::vector_gran<std::int64_t> inici_;
  base::vector_gran<std::int32_t> veins_;  // row after row, each ascending
  // In the order stored. Its blocks, as the lists', are mapped on their own
  // and go back to the system when freed: from the heap, the load's freed
  // stores stayed beside the lists made after them (20 MB more at the peak
  // of a 10^6-node network).
  base::vector_gran<pendent> pendents_;
};

using ptt = tt*;

// The store operation the network reader is given, under the reader's
// names: set_mat(matrix, row, column, value). Throws std::out_of_range for a
// null handle or a position outside the matrix, storing nothing.
inline ptt set_mat(ptt e1, std::int32_t e2, std::int32_t e3, std::int32_t e4) {
  if (e1 == nullptr) throw std::out_of_range("no hi ha matriu");
  e1->posa(e2, e3, e4);
  return e1;
}

// Prints an empty line, the title and the N rows in 11-character fields.
// Each row is a preformatted row of zeros in which the row's neighbours are
// turned to 1 and back, so printing costs O(N) memory and runs at the speed
// of the stream.
// REQUIRES: matriu_adjacencia is closed.
void escriure_matriu(std::int32_t num_nodes, const tt& matriu_adjacencia,
                     std::ostream& sortida);

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_MATRIU_H_

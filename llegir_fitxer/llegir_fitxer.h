// The network file reader, generic in the matrix handle `item` and in the
// operation that stores one value into it. It reads the node count from the
// header, skips the node lines and the title line, and stores 1 at both
// (font, desti) and (desti, font) for every edge line, echoing as it reads.
//
// Thread safety: none; it runs on the driver's thread before any agent.
#ifndef LLEGIR_FITXER_LLEGIR_FITXER_H_
#define LLEGIR_FITXER_LLEGIR_FITXER_H_

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/format.h"
#include "base/frases.h"
#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/lector.h"

namespace llegir_fitxer {

// The path as typed: a field of 30 characters padded with blanks.
struct ruta {
  std::array<char, 30> text;
  bool tallada = false;  // the typed path did not fit the field

  ruta() { text.fill(' '); }
  // The file name: the field without its trailing blanks.
  std::string nom() const;
};

// A network file's name, of any length, as the reader opens it and names it
// in its errors: the dialogue's path, or a path a program passes in.
struct nom_fitxer {
  std::string nom;
  bool tallada = false;  // the typed path did not fit the dialogue's field

  nom_fitxer(std::string n, bool t = false) : nom(std::move(n)), tallada(t) {}
  nom_fitxer(const ruta& r) : nom(r.nom()), tallada(r.tallada) {}  // NOLINT
};

// The network file named by r, open, with its identity. Throws the error
// line for a NUL in the name, a missing file, permission denied, a file that
// is not regular and any other refusal, each in its own words.
struct xarxa_oberta {
  cursor_text cursor;
  identitat id;
};
xarxa_oberta obre_xarxa(sistema_fitxers& fitxers, const nom_fitxer& r);

// Reads the header line of c: every blank on it is followed by a read of the
// node count, echoed as a "NUM NODES " line. Throws when the header holds no
// count or a count below 1.
std::int32_t llegeix_capcalera(cursor_text& c, const std::string& nom,
                               std::ostream& sortida);

// Skips the N node lines and the title line that follow the header.
void salta_nodes_i_titol(cursor_text& c, const std::string& nom,
                         std::int32_t num_nodes);

// set_mat(m, fila, columna, valor) stores valor and gives m back; it throws
// std::out_of_range for a null handle or a position outside the matrix.
//
// The file is read twice, each time from its start, a block at a time: the
// memory the reader holds does not grow with the file. The second read
// refuses a file that is no longer what the first one read (another
// identity, another count, node lines that were missing and now are there)
// before it echoes a single edge.
template <class item, item (*set_mat)(item, std::int32_t, std::int32_t,
                                      std::int32_t)>
class llegir_fitxer {
 public:
  llegir_fitxer(sistema_fitxers& fitxers, std::ostream& sortida)
      : fitxers_(fitxers), sortida_(sortida) {}

  // The node count from the header. When `te_linies` is given, it says
  // whether the node lines and the title line the count announces follow:
  // a file without them fails the full read before its first edge, so the
  // caller need not allocate a matrix of the announced size for it.
  std::int32_t llegir_num_nodes(const nom_fitxer& r,
                                bool* te_linies = nullptr) {
    xarxa_oberta x = obre_xarxa(fitxers_, r);
    const std::int32_t num_nodes =
        llegeix_capcalera(x.cursor, r.nom, sortida_);
    primera_ = primera_lectura{x.id, num_nodes, std::nullopt};
    if (te_linies != nullptr) {
      try {
        salta_nodes_i_titol(x.cursor, r.nom, num_nodes);
        *te_linies = true;
      } catch (const error_programa&) {
        *te_linies = false;
      }
      primera_->te_linies = *te_linies;
    }
    return num_nodes;
  }

  item inicialitzar_matriu(std::int32_t num_nodes, item m) {
    for (std::int32_t i = 1; i <= num_nodes; ++i)
      for (std::int32_t j = 1; j <= num_nodes; ++j) m = set_mat(m, i, j, 0);
    return m;
  }

  std::int32_t llegir(item& m, const nom_fitxer& r) {
    const std::string& nom = r.nom;
    xarxa_oberta x = obre_xarxa(fitxers_, r);
    cursor_text& c = x.cursor;
    const std::int32_t num_nodes = llegeix_capcalera(c, nom, sortida_);
    if (primera_ && primera_->num_nodes != num_nodes)
      throw error_programa(
          base::frases::fitxer_canviat(nom, primera_->num_nodes, num_nodes));
    salta_nodes_i_titol(c, nom, num_nodes);
    if (primera_ && primera_->te_linies == false)
      throw error_programa(
          base::frases::fitxer_canviat_linies(nom, num_nodes));
    // Checked last, so that a change the reads can name is named.
    if (primera_ && primera_->id != x.id)
      throw error_programa(base::frases::fitxer_canviat(nom));
    // Trailing blank or empty lines, and a last line without its line end,
    // end the list normally.
    while (!c.salta_espais()) {
      const std::int32_t font =
          llegeix_enter(c, nom, "el primer node d'una aresta");
      // A second node missing at the end of the file belongs to this line.
      const std::int64_t linia_font = c.linia();
      escriu_enter(sortida_, font);
      sortida_ << " amb ";
      const std::int32_t desti =
          llegeix_enter(c, nom, "el segon node d'una aresta", linia_font);
      const std::int64_t linia_desti = c.linia();
      escriu_enter(sortida_, desti);
      sortida_ << '\n';
      try {
        m = set_mat(m, font, desti, 1);
        m = set_mat(m, desti, font, 1);
      } catch (const std::out_of_range&) {
        // The store tests the column (desti) first, then the row (font).
        const bool desti_fora = desti < 1 || desti > num_nodes;
        throw error_a(nom, desti_fora ? linia_desti : linia_font,
                      base::frases::node_fora_de_rang(
                          num_nodes, desti_fora ? desti : font));
      }
      c.salta_linia();
    }
    return num_nodes;
  }

 private:
  // What the first read found, for the second to compare.
  struct primera_lectura {
    identitat id;
    std::int32_t num_nodes = 0;
    std::optional<bool> te_linies;  // when the first read looked
  };

  sistema_fitxers& fitxers_;
  std::ostream& sortida_;
  std::optional<primera_lectura> primera_;
};

}  // namespace llegir_fitxer

#endif  // LLEGIR_FITXER_LLEGIR_FITXER_H_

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
#include <ostream>
#include <stdexcept>
#include <string>

#include "base/error.h"
#include "base/format.h"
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

// Opens the file named by r, or throws the error line for a missing or
// unreadable file.
std::string obre_xarxa(sistema_fitxers& fitxers, const ruta& r);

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
  std::int32_t llegir_num_nodes(const ruta& r, bool* te_linies = nullptr) {
    const std::string text = obre_xarxa(fitxers_, r);
    cursor_text c(text);
    const std::int32_t num_nodes = llegeix_capcalera(c, r.nom(), sortida_);
    if (te_linies != nullptr) {
      try {
        salta_nodes_i_titol(c, r.nom(), num_nodes);
        *te_linies = true;
      } catch (const error_programa&) {
        *te_linies = false;
      }
    }
    return num_nodes;
  }

  item inicialitzar_matriu(std::int32_t num_nodes, item m) {
    for (std::int32_t i = 1; i <= num_nodes; ++i)
      for (std::int32_t j = 1; j <= num_nodes; ++j) m = set_mat(m, i, j, 0);
    return m;
  }

  std::int32_t llegir(item& m, const ruta& r) {
    const std::string nom = r.nom();
    const std::string text = obre_xarxa(fitxers_, r);
    cursor_text c(text);
    const std::int32_t num_nodes = llegeix_capcalera(c, nom, sortida_);
    salta_nodes_i_titol(c, nom, num_nodes);
    // Trailing blank or empty lines, and a last line without its line end,
    // end the list normally.
    while (!c.nomes_espais()) {
      const std::int32_t font =
          llegeix_enter(c, nom, "el primer node d'una aresta");
      escriu_enter(sortida_, font);
      sortida_ << " amb ";
      const std::int32_t desti =
          llegeix_enter(c, nom, "el segon node d'una aresta");
      const std::int64_t linia = c.linia();
      escriu_enter(sortida_, desti);
      sortida_ << '\n';
      try {
        m = set_mat(m, font, desti, 1);
        m = set_mat(m, desti, font, 1);
      } catch (const std::out_of_range&) {
        const std::int32_t fora =
            desti < 1 || desti > num_nodes ? desti : font;
        throw error_a(nom, linia,
                      "s'esperava un node entre 1 i " +
                          std::to_string(num_nodes) + ", s'ha trobat " +
                          std::to_string(fora));
      }
      c.salta_linia();
    }
    return num_nodes;
  }

 private:
  sistema_fitxers& fitxers_;
  std::ostream& sortida_;
};

}  // namespace llegir_fitxer

#endif  // LLEGIR_FITXER_LLEGIR_FITXER_H_

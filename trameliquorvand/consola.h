// The operator's side of the console: integer reads, character reads that skip
// line ends, and the path read one character at a time until its ".net" ends.
// Line numbers are counted so an error can say where the input went wrong.
//
// Thread safety: none. Only the driver reads: the dialogue, then the report's
// two key waits, which it makes once every agent has ended.
#ifndef TRAMELIQUORVAND_CONSOLA_H_
#define TRAMELIQUORVAND_CONSOLA_H_

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "base/frases.h"
#include "llegir_fitxer/llegir_fitxer.h"

namespace trameliquorvand {

inline constexpr char kNomEntrada[] = "entrada estandard";

class entrada_consola {
 public:
  explicit entrada_consola(std::istream& in) : in_(in) {}

  // An optionally signed decimal integer after any blanks and line ends.
  // Throws base::error_programa naming `que` at the end of the input
  // or where the text is no 32-bit integer.
  std::int32_t llegir_enter(std::string_view que);

  // The next character that is not a line end; nothing at the end of input.
  std::optional<char> llegir_caracter();

  // Reads the path: characters are stored until the first 't' read after a
  // '.', 'n', 'e' sequence of the counter rule, or until 30 are stored.
  // Throws at the end of the input.
  llegir_fitxer::ruta llegir_ruta();

  // For llegeix_enter.
  int peek();
  void avança();
  std::int64_t linia() const { return linia_; }
  const char* nom_final() const { return base::frases::kFinalDeLEntrada; }

 private:
  char caracter_de_ruta();

  std::istream& in_;
  std::int64_t linia_ = 1;
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_CONSOLA_H_

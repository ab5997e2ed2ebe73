#include "trameliquorvand/consola.h"

#include "llegir_fitxer/lector.h"

namespace trameliquorvand {

int entrada_consola::peek() {
  const auto c = in_.peek();
  return c == std::istream::traits_type::eof() ? -1
                                               : static_cast<unsigned char>(c);
}

void entrada_consola::avança() {
  if (in_.get() == '\n') ++linia_;
}

std::int32_t entrada_consola::llegir_enter(std::string_view que) {
  return llegir_fitxer::llegeix_enter(*this, kNomEntrada, que);
}

std::optional<char> entrada_consola::llegir_caracter() {
  for (;;) {
    const int c = peek();
    if (c < 0) return std::nullopt;
    avança();
    if (c == '\n') continue;
    // A carriage return belongs to the line end that follows it.
    if (c == '\r' && peek() == '\n') continue;
    return static_cast<char>(c);
  }
}

char entrada_consola::caracter_de_ruta() {
  if (auto c = llegir_caracter()) return *c;
  throw base::error_a(kNomEntrada, linia_, base::frases::ruta_sense_final());
}

llegir_fitxer::ruta entrada_consola::llegir_ruta() {
  llegir_fitxer::ruta r;
  std::size_t k = 0;  // the next position to fill, from 0
  int ci = 0;         // progress of the ".net" counter
  bool pp = false;
  char c = caracter_de_ruta();
  while (!pp && k < r.text.size()) {
    r.text[k++] = c;
    c = caracter_de_ruta();
    if (c == '.') ++ci;
    if (c == 'n' && ci == 1) ++ci;
    if (c == 'e' && ci == 2) ++ci;
    if (ci == 3 && c == 't') {
      // A stopping 't' with the field full has nowhere to go: the path is
      // then cut, and the 't' is taken from the input all the same.
      if (k < r.text.size())
        r.text[k] = c;
      else
        r.tallada = true;
      pp = true;
    }
  }
  if (!pp) r.tallada = true;
  return r;
}

}  // namespace trameliquorvand

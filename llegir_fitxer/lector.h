// Reading integers the way both the console and the network file are read:
// blanks, tabs and line ends are skipped, then an optionally signed decimal
// integer. A carriage return before a line feed belongs to the line end.
// cursor_text walks a text held in memory and counts its lines.
//
// Thread safety: none; a cursor belongs to one reader.
#ifndef LLEGIR_FITXER_LECTOR_H_
#define LLEGIR_FITXER_LECTOR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/format.h"

namespace llegir_fitxer {

// The reader reports its faults as the program's errors.
using base::cita;
using base::error_a;
using base::error_programa;
using base::escriu_enter;

inline bool es_espai(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads an integer of 32 bits from a source with peek() (the next character,
// or -1 at the end), avança() and linia(). On failure throws an
// error_programa naming `nom`, the line, what stood there and `que`, what was
// expected. The source is left just after the digits.
template <class font>
std::int32_t llegeix_enter(font& f, const std::string& nom,
                           std::string_view que) {
  while (es_espai(f.peek())) f.avança();
  const std::int64_t linia = f.linia();
  std::string vist;
  auto falla = [&](std::string_view trobat) {
    return error_a(nom, linia,
                   "s'esperava " + std::string(que) + ", s'ha trobat " +
                       std::string(trobat));
  };
  if (f.peek() < 0) throw falla("el final de " + f.nom_final());
  bool negatiu = false;
  if (f.peek() == '+' || f.peek() == '-') {
    negatiu = f.peek() == '-';
    vist.push_back(static_cast<char>(f.peek()));
    f.avança();
  }
  std::int64_t valor = 0;
  bool te_xifres = false;
  while (f.peek() >= '0' && f.peek() <= '9') {
    vist.push_back(static_cast<char>(f.peek()));
    valor = valor * 10 + (f.peek() - '0');
    te_xifres = true;
    f.avança();
    if (valor > std::int64_t{1} << 31) {
      while (f.peek() >= '0' && f.peek() <= '9') {
        vist.push_back(static_cast<char>(f.peek()));
        f.avança();
      }
      throw falla(cita(vist) + ", que no cap en un enter de 32 bits");
    }
  }
  if (!te_xifres) {
    while (f.peek() >= 0 && !es_espai(f.peek()) && vist.size() < 24) {
      vist.push_back(static_cast<char>(f.peek()));
      f.avança();
    }
    throw falla(vist.empty() ? std::string("el final de ") + f.nom_final()
                             : cita(vist));
  }
  if (negatiu) valor = -valor;
  if (valor > INT32_MAX || valor < INT32_MIN)
    throw falla(cita(vist) + ", que no cap en un enter de 32 bits");
  return static_cast<std::int32_t>(valor);
}

// A text held in memory, read front to back.
class cursor_text {
 public:
  explicit cursor_text(std::string_view text) : text_(text) {}

  int peek() const {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
  }
  void avança() {
    if (pos_ < text_.size() && text_[pos_++] == '\n') ++linia_;
  }
  std::int64_t linia() const { return linia_; }
  std::string nom_final() const { return "fitxer"; }

  bool al_final() const { return pos_ >= text_.size(); }
  // At a line end: a line feed, a carriage return before one, or the end.
  bool a_final_de_linia() const;
  // Moves past the next line feed, or to the end when the line has none.
  // Returns false, moving nothing, when already at the end of the text.
  bool salta_linia();
  // True when nothing but blanks, tabs and line ends is left.
  bool nomes_espais() const;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::int64_t linia_ = 1;
};

}  // namespace llegir_fitxer

#endif  // LLEGIR_FITXER_LECTOR_H_

// Reading integers the way both the console and the network file are read:
// blanks, tabs and line ends are skipped, then an optionally signed decimal
// integer. A carriage return before a line feed belongs to the line end.
// cursor_text walks a text front to back, held in memory or read from an
// open file a block at a time, and counts its lines.
//
// Thread safety: none; a cursor belongs to one reader.
#ifndef LLEGIR_FITXER_LECTOR_H_
#define LLEGIR_FITXER_LECTOR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/format.h"
#include "base/frases.h"
#include "llegir_fitxer/fitxers.h"

namespace llegir_fitxer {

// The reader reports its faults as the program's errors.
using base::cita;
using base::error_a;
using base::error_programa;
using base::escriu_enter;

inline bool es_espai(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// How much of a wrong value an error line quotes.
inline constexpr std::size_t kMaxVist = 24;

// Reads an integer of 32 bits from a source with peek() (the next character,
// or -1 at the end), avança(), linia() and nom_final() (what the end is
// called). On failure throws an error_programa naming `nom`, the line, what
// stood there and `que`, what was expected. The line is the one of the wrong
// text; at the end of the source it is `linia_al_final` when given (a file
// names the line the missing number belongs to), otherwise the last line.
// The source is left just after the digits. Holds at most kMaxVist
// characters of what it reads, however long the text.
template <class font>
std::int32_t llegeix_enter(font& f, const std::string& nom,
                           std::string_view que,
                           std::int64_t linia_al_final = -1) {
  while (es_espai(f.peek())) f.avança();
  const std::int64_t linia =
      f.peek() < 0 && linia_al_final >= 0 ? linia_al_final : f.linia();
  std::string vist;
  auto falla = [&](std::string_view trobat) {
    return error_a(nom, linia, base::frases::esperava(que, trobat));
  };
  auto guarda = [&vist](int c) {
    if (vist.size() < kMaxVist) vist.push_back(static_cast<char>(c));
  };
  if (f.peek() < 0) throw falla(f.nom_final());
  bool negatiu = false;
  if (f.peek() == '+' || f.peek() == '-') {
    negatiu = f.peek() == '-';
    vist.push_back(static_cast<char>(f.peek()));
    f.avança();
  }
  std::int64_t valor = 0;
  bool te_xifres = false;
  while (f.peek() >= '0' && f.peek() <= '9') {
    guarda(f.peek());
    valor = valor * 10 + (f.peek() - '0');
    te_xifres = true;
    f.avança();
    if (valor > std::int64_t{1} << 31) {
      while (f.peek() >= '0' && f.peek() <= '9') {
        guarda(f.peek());
        f.avança();
      }
      throw falla(base::frases::no_cap_en_32_bits(vist));
    }
  }
  if (!te_xifres) {
    while (f.peek() >= 0 && !es_espai(f.peek()) && vist.size() < kMaxVist) {
      guarda(f.peek());
      f.avança();
    }
    throw falla(vist.empty() ? std::string(f.nom_final()) : cita(vist));
  }
  if (negatiu) valor = -valor;
  if (valor > INT32_MAX || valor < INT32_MIN)
    throw falla(base::frases::no_cap_en_32_bits(vist));
  return static_cast<std::int32_t>(valor);
}

// A text read front to back: one held in memory, or an open file read a
// block of kBloc bytes at a time, so a file of any size is walked in the
// same small memory.
class cursor_text {
 public:
  static constexpr std::size_t kBloc = 1 << 16;

  // REQUIRES: `text` outlives the cursor.
  explicit cursor_text(std::string_view text)
      : dades_(text.data()), fi_(text.size()) {}
  explicit cursor_text(std::unique_ptr<fitxer_entrada> fitxer)
      : fitxer_(std::move(fitxer)), bufer_(new char[kBloc]),
        dades_(bufer_.get()) {}

  int peek() {
    if (pos_ == fi_ && !omple()) return -1;
    return static_cast<unsigned char>(dades_[pos_]);
  }
  void avança() {
    if (pos_ == fi_ && !omple()) return;
    if (dades_[pos_++] == '\n') ++linia_;
  }
  std::int64_t linia() const { return linia_; }
  const char* nom_final() const { return base::frases::kFinalDelFitxer; }

  bool al_final() { return peek() < 0; }
  // At a line end: a line feed, a carriage return before one, or the end.
  bool a_final_de_linia();
  // Moves past the next line feed, or to the end when the line has none.
  // Returns false, moving nothing, when already at the end of the text.
  bool salta_linia();
  // Skips blanks, tabs and line ends; true when they reach the end.
  bool salta_espais();
  // Moves up to the next blank, line feed or carriage return, or to the
  // end: what a header line holds between its blanks, passed over fast.
  void salta_fins_a_blanc();

 private:
  // Makes at least one more byte past pos_ available, keeping the unread
  // ones; false at the end of the text.
  bool omple();

  std::unique_ptr<fitxer_entrada> fitxer_;  // null for a text in memory
  std::unique_ptr<char[]> bufer_;
  const char* dades_;
  std::size_t pos_ = 0;
  std::size_t fi_ = 0;  // the bytes at dades_[pos_, fi_) are unread
  std::int64_t linia_ = 1;
};

}  // namespace llegir_fitxer

#endif  // LLEGIR_FITXER_LECTOR_H_

#include "llegir_fitxer/lector.h"

#include <cstring>

namespace llegir_fitxer {

bool cursor_text::omple() {
  if (fitxer_ == nullptr) return false;
  // At most one byte is kept: the reader looks two bytes ahead at most.
  const std::size_t resta = fi_ - pos_;
  std::memmove(bufer_.get(), bufer_.get() + pos_, resta);
  pos_ = 0;
  fi_ = resta;
  const std::size_t n = fitxer_->llegeix(bufer_.get() + fi_, kBloc - fi_);
  fi_ += n;
  return n > 0;
}

bool cursor_text::a_final_de_linia() {
  const int c = peek();
  if (c < 0 || c == '\n') return true;
  if (c != '\r') return false;
  if (pos_ + 1 == fi_ && !omple()) return false;
  return dades_[pos_ + 1] == '\n';
}

bool cursor_text::salta_linia() {
  if (al_final()) return false;
  for (;;) {
    if (pos_ == fi_ && !omple()) return true;
    const void* salt = std::memchr(dades_ + pos_, '\n', fi_ - pos_);
    if (salt != nullptr) {
      pos_ = static_cast<std::size_t>(static_cast<const char*>(salt) - dades_) + 1;
      ++linia_;
      return true;
    }
    pos_ = fi_;
  }
}

bool cursor_text::salta_espais() {
  while (es_espai(peek())) avança();
  return al_final();
}

void cursor_text::salta_fins_a_blanc() {
  for (;;) {
    if (pos_ == fi_ && !omple()) return;
    // Locals, not members: the bytes read could alias them otherwise, and
    // each step would store and load them again.
    const char* p = dades_ + pos_;
    const char* const fi = dades_ + fi_;
    while (p < fi && *p != ' ' && *p != '\n' && *p != '\r') ++p;
    pos_ = static_cast<std::size_t>(p - dades_);
    if (p < fi) return;
  }
}

}  // namespace llegir_fitxer

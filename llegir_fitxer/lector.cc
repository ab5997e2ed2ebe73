#include "llegir_fitxer/lector.h"

namespace llegir_fitxer {

bool cursor_text::a_final_de_linia() const {
  if (pos_ >= text_.size() || text_[pos_] == '\n') return true;
  return text_[pos_] == '\r' && pos_ + 1 < text_.size() &&
         text_[pos_ + 1] == '\n';
}

bool cursor_text::salta_linia() {
  if (al_final()) return false;
  while (pos_ < text_.size()) {
    if (text_[pos_++] == '\n') {
      ++linia_;
      break;
    }
  }
  return true;
}

bool cursor_text::nomes_espais() const {
  for (std::size_t i = pos_; i < text_.size(); ++i)
    if (!es_espai(static_cast<unsigned char>(text_[i]))) return false;
  return true;
}

}  // namespace llegir_fitxer

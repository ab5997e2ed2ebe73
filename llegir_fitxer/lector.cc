#include "llegir_fitxer/lector.h"

namespace llegir_fitxer {

error_programa error_a(const std::string& font, std::int64_t linia,
                       const std::string& descripcio) {
  return error_programa(visible(font) + ", linia " + std::to_string(linia) +
                        ": " + descripcio);
}

std::string visible(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      s += "\\r";
    } else if (c == '\n') {
      s += "\\n";
    } else if (c == '\t') {
      s += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      s += "\\x";
      s += kHex[u >> 4];
      s += kHex[u & 15];
    } else {
      s += c;
    }
  }
  return s;
}

std::string cita(std::string_view text) { return '"' + visible(text) + '"'; }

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

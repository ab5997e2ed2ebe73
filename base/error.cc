#include "base/error.h"

#include <string>

namespace base {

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
    } else if (u < 0x20 || u >= 0x7f) {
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

}  // namespace base

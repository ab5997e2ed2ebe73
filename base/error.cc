/*
 * Turns outside text into something that fits on one error line, and builds the lines that name a
 * place in an input. visible() escapes byte by byte, while visible_utf8() keeps each sequence
 * caracter_utf8() accepts and passes the other bytes to visible() singly. The functions share no
 * mutable state.
 */
#include "base/error.h"

#include <cstdint>
#include <string>

namespace base {

error_programa error_a(const std::string& font, std::int64_t linia,
                       const std::string& descripcio) {
  // Only `font` is escaped here; `descripcio` goes in as given, so outside text in it must already
  // be visible.
  return error_programa(visible(font) + ", linia " + std::to_string(linia) +
                        ": " + descripcio);
}

std::string visible(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(text.size());
  for (const char c : text) {
    // Without the cast, a signed char from 0x80 up would be negative and index outside kHex; 0xc3
    // gives digits 12 and 3, "\xc3".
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

namespace {

// The length of the well-formed UTF-8 sequence of a character from U+00A0
// on at the start of `t`, or 0: overlong forms, surrogates, code points past
// U+10FFFF and the C1 controls (U+0080 to U+009F) are not taken.
std::size_t caracter_utf8(std::string_view t) {
  const auto b = [&t](std::size_t i) { return static_cast<unsigned char>(t[i]); };
  const auto seguent = [&](std::size_t i) {
    return i < t.size() && (b(i) & 0xc0) == 0x80;
  };
  const unsigned char c = b(0);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2, cp = c & 0x1fu;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3, cp = c & 0x0fu;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4, cp = c & 0x07u;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (!seguent(i)) return 0;
    cp = (cp << 6) | (b(i) & 0x3fu);
  }
  // Indexed by n: e0 80 80 decodes to 0, below 0x800, and is refused as overlong.
  const std::uint32_t minim[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < minim[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) ||
      cp < 0xa0)
    return 0;
  return n;
}

}  // namespace

std::string visible_utf8(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  while (!text.empty()) {
    const std::size_t n = static_cast<unsigned char>(text[0]) >= 0x80
                              ? caracter_utf8(text)
                              : 0;
    if (n > 0) {
      s.append(text.substr(0, n));
      text.remove_prefix(n);
    } else {
      s += visible(text.substr(0, 1));
      // Dropping one byte lets the next be tried as a start.
      text.remove_prefix(1);
    }
  }
  return s;
}

std::string cita(std::string_view text) { return '"' + visible(text) + '"'; }

}  // namespace base

// The one kind of error the program reports to the operator: a single line
// that names the input at fault, where, what was found and what was expected.
//
// Thread safety: an immutable value; safe to share once thrown.
#ifndef BASE_ERROR_H_
#define BASE_ERROR_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

class error_programa : public std::runtime_error {
 public:
  // The whole line, without the program's name in front of it.
  explicit error_programa(const std::string& linia)
      : std::runtime_error(linia) {}
};

// "<font>, linia <n>: <descripcio>", with `font` made visible.
error_programa error_a(const std::string& font, std::int64_t linia,
                       const std::string& descripcio);

// The text with every byte that is not printable ASCII written as \r, \n,
// \t or \xNN (control characters, DEL and every byte from 0x80, so UTF-8
// too), so that an error line quoting outside input stays one line of plain
// text whatever the terminal.
std::string visible(std::string_view text);

// As visible(), but a well-formed UTF-8 sequence of a printable character is
// kept as it is: for lines whose own words carry accents (the tools' texts),
// where only control characters (C0, DEL and C1), bytes that are not
// well-formed UTF-8 and the line ends must not reach the terminal raw.
std::string visible_utf8(std::string_view text);

// visible(text) between double quotes.
std::string cita(std::string_view text);

}  // namespace base

#endif  // BASE_ERROR_H_

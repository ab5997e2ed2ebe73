// The program's number format: an integer right-aligned in a field of 11
// characters, padded with blanks on the left; wider values widen the field.
//
// Thread safety: pure functions.
#ifndef BASE_FORMAT_H_
#define BASE_FORMAT_H_

#include <charconv>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace base {

inline constexpr int kAmpleEnter = 11;

// Writes v into buf, which has room for at least 21 characters; returns the
// number written (11, or more for values of more than 11 characters).
inline std::size_t format_enter(char* buf, std::int64_t v) {
  char xifres[21];
  auto [fi, ec] = std::to_chars(xifres, xifres + sizeof xifres, v);
  (void)ec;  // 21 characters hold every 64-bit value
  const auto n = static_cast<std::size_t>(fi - xifres);
  const std::size_t farciment = n < kAmpleEnter ? kAmpleEnter - n : 0;
  std::memset(buf, ' ', farciment);
  std::memcpy(buf + farciment, xifres, n);
  return farciment + n;
}

inline void escriu_enter(std::ostream& out, std::int64_t v) {
  char buf[24];
  out.write(buf, static_cast<std::streamsize>(format_enter(buf, v)));
}

inline void afegeix_enter(std::string& s, std::int64_t v) {
  char buf[24];
  s.append(buf, format_enter(buf, v));
}

}  // namespace base

#endif  // BASE_FORMAT_H_

/*
 * Converts numbers with from_chars and to_chars, which ignore the locale and allocate nothing.
 */
#include "tools/comu/nombres.h"

#include <charconv>
#include <system_error>

namespace comu {
namespace {

template <typename T>
std::optional<T> tot(std::string_view s) {
  T v = 0;
  const auto [fi, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character it cannot use, so success alone is not enough: "1x"
  // gives 1 with `fi` at the x, and is refused for not reaching the end.
  if (s.empty() || ec != std::errc() || fi != s.data() + s.size())
    return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::int64_t> enter(std::string_view s) {
  return tot<std::int64_t>(s);
}

std::optional<std::uint64_t> natural(std::string_view s) {
  return tot<std::uint64_t>(s);
}

std::string decimal(double v, int xifres) {
  char buf[400];
  const auto [fi, ec] =
      std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, xifres);
  if (ec != std::errc()) return "?";
  return std::string(buf, fi);
}

std::string exacte(double v) {
  char buf[64];
  const auto [fi, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "?";
  return std::string(buf, fi);
}

}  // namespace comu

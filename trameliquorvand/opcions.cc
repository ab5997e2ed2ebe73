/*
 * Reads the arguments from left to right and returns at the first fault, so a line with several
 * faults gives one message. Both spellings end in one text, which a strict decimal parser turns
 * into the seed.
 */
#include "trameliquorvand/opcions.h"

#include <charconv>

#include "base/error.h"

namespace trameliquorvand {
namespace {

constexpr std::string_view kLlavor = "--llavor";

std::optional<std::uint64_t> enter_sense_signe(std::string_view s) {
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  std::uint64_t v = 0;
  const auto [fi, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Overflow shows in ec and trailing text in fi: "7x" parses as 7 but stops at the x, short of
  // the end.
  if (ec != std::errc() || fi != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::variant<opcions_programa, std::string> analitza_opcions(
    const std::vector<std::string_view>& arguments) {
  opcions_programa o;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view a = arguments[i];
    std::optional<std::string_view> valor;
    if (a == kLlavor) {
      if (i + 1 == arguments.size())
        return std::string(kLlavor) +
               ": s'esperava la llavor, un enter de 0 a 18446744073709551615, "
               "que falta";
      // Takes the value too, so the loop never reads it as an option.
      valor = arguments[++i];
    } else if (a.starts_with(std::string(kLlavor) + "=")) {
      valor = a.substr(kLlavor.size() + 1);
    } else {
      return "opcio desconeguda " + base::cita(a) +
             ": s'esperava --llavor S (l'unica opcio del programa)";
    }
    // Tested before parsing, so a second seed is reported as repeated even if it is no number.
    if (o.llavor)
      return std::string(kLlavor) + ": s'esperava una sola llavor, s'ha "
                                    "trobat una segona, " + base::cita(*valor);
    o.llavor = enter_sense_signe(*valor);
    if (!o.llavor)
      return std::string(kLlavor) +
             ": s'esperava un enter de 0 a 18446744073709551615, s'ha trobat " +
             base::cita(*valor);
  }
  return o;
}

}  // namespace trameliquorvand

// The console program's command line. It takes one option, `--llavor S`
// (or `--llavor=S`), which seeds the random source with S instead of the
// time of day, so that a session can be repeated: the same seed draws the
// same messages (and, with one worker, the same routes). Nothing else on the
// line is accepted; the dialogue and every text are the same either way.
//
// Thread safety: pure functions.
#ifndef TRAMELIQUORVAND_OPCIONS_H_
#define TRAMELIQUORVAND_OPCIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace trameliquorvand {

struct opcions_programa {
  std::optional<std::uint64_t> llavor;  // empty: seeded by the time of day
};

// The options after the program's name, or the error line (without the
// program's name) for the first one at fault.
std::variant<opcions_programa, std::string> analitza_opcions(
    const std::vector<std::string_view>& arguments);

// The exit status for a command line that is refused.
inline constexpr int kEstatOpcioDolenta = 2;

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_OPCIONS_H_

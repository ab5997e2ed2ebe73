// Numbers in the tools' texts: read whole from an argument, written
// locale-free for CSV files, plots, DOT input and pages. Every tool reads
// and writes its numbers here, so that one rule holds for all of them.
//
// Thread safety: pure functions.
#ifndef TOOLS_COMU_NOMBRES_H_
#define TOOLS_COMU_NOMBRES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace comu {

// The integer that is the whole of `s` (a '-' in front, then decimal
// digits; no blanks, no '+'); empty when `s` is anything else or does not
// fit.
std::optional<std::int64_t> enter(std::string_view s);

// The same for a non-negative integer of 64 bits (a seed): digits only.
std::optional<std::uint64_t> natural(std::string_view s);

// v with exactly `xifres` decimals, a point and no exponent, whatever the
// locale; "?" when it does not fit in 400 characters (never for the values
// the tools write). REQUIRES: 0 <= xifres <= 60.
std::string decimal(double v, int xifres);

// The shortest text that reads back as v ("2.5", not "2.500000"; "1e+20").
std::string exacte(double v);

}  // namespace comu

#endif  // TOOLS_COMU_NOMBRES_H_

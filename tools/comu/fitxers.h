// Whole files written from memory, for the tools' outputs: through a
// temporary file beside the file, flushed and renamed over it
// (llegir_fitxer::sistema_disc::crea), so a failure or a signal leaves the
// old file as it was. What is not a regular file (a FIFO, a device, a
// folder) and another user's link in a shared sticky folder are refused.
//
// Thread safety: any number of threads at once, on different files.
#ifndef TOOLS_COMU_FITXERS_H_
#define TOOLS_COMU_FITXERS_H_

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace comu {

// Writes `text` to `p`, byte for byte, replacing what was there. Gives the
// system's reason when it could not, nothing when every byte is in place.
std::optional<std::string> escriu_fitxer(const std::filesystem::path& p,
                                         const std::string& text);

// The same for a text made a block at a time: `escriu` hands each block to
// the function it is given, which returns false once the writing failed.
std::optional<std::string> escriu_fitxer_per_blocs(
    const std::filesystem::path& p,
    const std::function<void(const std::function<bool(std::string_view)>&)>&
        escriu);

}  // namespace comu

#endif  // TOOLS_COMU_FITXERS_H_

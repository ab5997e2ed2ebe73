// Whole files written from memory, for the tools' outputs.
//
// Thread safety: any number of threads at once, on different files.
#ifndef TOOLS_COMU_FITXERS_H_
#define TOOLS_COMU_FITXERS_H_

#include <filesystem>
#include <string>

namespace comu {

// Writes `text` to `p`, byte for byte, replacing what was there. Gives
// whether every byte was written and the file closed.
bool escriu_fitxer(const std::filesystem::path& p, const std::string& text);

}  // namespace comu

#endif  // TOOLS_COMU_FITXERS_H_

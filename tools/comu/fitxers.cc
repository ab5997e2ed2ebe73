#include "tools/comu/fitxers.h"

#include <fstream>

namespace comu {

bool escriu_fitxer(const std::filesystem::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
  f.close();
  return static_cast<bool>(f);
}

}  // namespace comu

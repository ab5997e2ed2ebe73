/*
 * Makes a uniquely named folder with mkdtemp and turns a failure into a one-line
 * base::error_programa. The destructor deletes the folder and what it holds.
 */
#include "tools/comu/carpeta_temporal.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

#include "base/error.h"

namespace comu {

carpeta_temporal::carpeta_temporal(const std::string& prefix,
                                   const std::string& per_a) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec)
    throw base::error_programa("no hi ha cap carpeta temporal" +
                               (per_a.empty() ? "" : " " + per_a) +
                               " (TMPDIR): " + ec.message());
  // mkdtemp needs the six X at the end and writes over them in place, so `plantilla` holds the
  // real name afterwards.
  std::string plantilla = (base / (prefix + "XXXXXX")).string();
  if (mkdtemp(plantilla.data()) == nullptr)
    throw base::error_programa(
        "no s'ha pogut crear una carpeta temporal a " + base.string() + ": " +
        std::error_code(errno, std::generic_category()).message());
  cami_ = plantilla;
}

carpeta_temporal::~carpeta_temporal() {
  std::error_code ec;
  std::filesystem::remove_all(cami_, ec);
}

}  // namespace comu

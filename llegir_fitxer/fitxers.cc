#include "llegir_fitxer/fitxers.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace llegir_fitxer {
namespace {

std::string motiu_errno(int num) {
  return num != 0 ? std::generic_category().message(num)
                  : std::string("error d'entrada o sortida");
}

}  // namespace

lectura sistema_disc::llegeix(const std::string& nom) {
  const std::filesystem::path cami = carpeta_ / nom;
  std::error_code ec;
  const auto estat = std::filesystem::status(cami, ec);
  if (!std::filesystem::exists(estat))
    return {lectura::estat::no_existeix, {}, {}};
  if (std::filesystem::is_directory(estat))
    return {lectura::estat::no_es_pot_obrir, {}, "es una carpeta"};
  errno = 0;
  std::ifstream f(cami, std::ios::binary);
  if (!f) return {lectura::estat::no_es_pot_obrir, {}, motiu_errno(errno)};
  std::ostringstream text;
  text << f.rdbuf();
  if (f.bad()) return {lectura::estat::no_es_pot_obrir, {}, motiu_errno(errno)};
  return {lectura::estat::llegit, std::move(text).str(), {}};
}

std::optional<std::string> sistema_disc::escriu(const std::string& nom,
                                                const std::string& contingut) {
  errno = 0;
  std::ofstream f(carpeta_ / nom, std::ios::binary | std::ios::trunc);
  if (!f) return motiu_errno(errno);
  f.write(contingut.data(), static_cast<std::streamsize>(contingut.size()));
  f.close();
  if (!f) return motiu_errno(errno);
  return std::nullopt;
}

void sistema_memoria::posa(const std::string& nom, std::string contingut) {
  base::bloqueig l(mutex_);
  fitxers_[nom] = std::move(contingut);
}

void sistema_memoria::fes_fallar_escriptura(const std::string& nom,
                                            std::string motiu) {
  base::bloqueig l(mutex_);
  falles_[nom] = std::move(motiu);
}

std::optional<std::string> sistema_memoria::contingut(
    const std::string& nom) const {
  base::bloqueig l(mutex_);
  auto it = fitxers_.find(nom);
  if (it == fitxers_.end()) return std::nullopt;
  return it->second;
}

lectura sistema_memoria::llegeix(const std::string& nom) {
  base::bloqueig l(mutex_);
  auto it = fitxers_.find(nom);
  if (it == fitxers_.end()) return {lectura::estat::no_existeix, {}, {}};
  return {lectura::estat::llegit, it->second, {}};
}

std::optional<std::string> sistema_memoria::escriu(
    const std::string& nom, const std::string& contingut) {
  base::bloqueig l(mutex_);
  if (auto it = falles_.find(nom); it != falles_.end()) return it->second;
  fitxers_[nom] = contingut;
  return std::nullopt;
}

}  // namespace llegir_fitxer

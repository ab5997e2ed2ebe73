// A folder of its own for each test of the tools: made empty under the
// system's temporary folder, named after the process and the running test
// so that tests run side by side never share one, and removed with
// everything in it at the end. For GoogleTest tests only.
//
// Thread safety: one test's thread.
#ifndef TOOLS_CARPETA_PROVA_H_
#define TOOLS_CARPETA_PROVA_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace prova_eines {

class carpeta_temporal {
 public:
  // REQUIRES: a GoogleTest test is running.
  carpeta_temporal() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string nom = "eines_" + std::to_string(::getpid()) + "_" +
                      info->test_suite_name() + "_" + info->name();
    for (char& c : nom) c = c == '/' ? '_' : c;
    cami_ = std::filesystem::temp_directory_path() / nom;
    std::filesystem::remove_all(cami_);
    std::filesystem::create_directories(cami_);
  }
  ~carpeta_temporal() {
    std::error_code ec;
    std::filesystem::remove_all(cami_, ec);
  }

  carpeta_temporal(const carpeta_temporal&) = delete;
  carpeta_temporal& operator=(const carpeta_temporal&) = delete;

  const std::filesystem::path& cami() const { return cami_; }
  // The path of `nom` inside the folder.
  std::string ruta(const std::string& nom) const {
    return (cami_ / nom).string();
  }
  std::string operator/(const std::string& nom) const { return ruta(nom); }
  // Writes `contingut` to `nom` inside the folder; returns its path.
  std::string posa(const std::string& nom, const std::string& contingut) const {
    std::ofstream(cami_ / nom, std::ios::binary) << contingut;
    return ruta(nom);
  }

 private:
  std::filesystem::path cami_;
};

}  // namespace prova_eines

#endif  // TOOLS_CARPETA_PROVA_H_

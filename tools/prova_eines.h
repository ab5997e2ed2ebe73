// What the tools' tests share: a folder of its own for each test (made
// empty under the system's temporary folder, named after the process and
// the running test so that tests run side by side never share one, and
// removed with everything in it at the end), a network file's text, a
// whole file read back, and the PATH the tests look programs up in. For
// GoogleTest tests only.
//
// Thread safety: one test's thread.
#ifndef TOOLS_PROVA_EINES_H_
#define TOOLS_PROVA_EINES_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/comu/carpeta_temporal.h"
#include "tools/comu/processos.h"

namespace prova_eines {

// A network file of n nodes with the given edge lines.
inline std::string xarxa_de(int n, const std::string& arestes) {
  std::string s = "*Vertices " + std::to_string(n) + "\n";
  for (int i = 1; i <= n; ++i)
    s += std::to_string(i) + " \"" + std::to_string(i) + "\"\n";
  return s + "*Edges\n" + arestes;
}

// The whole of the file at p; empty when it cannot be read.
inline std::string llegeix(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The process's PATH; empty when it has none.
inline std::string path_del_sistema() {
  const char* p = std::getenv("PATH");
  return p != nullptr ? p : "";
}

// Whether `programa` is in a folder of the process's PATH (the tests that
// need Graphviz, gnuplot or a browser skip without it).
inline bool te_programa(const std::string& programa) {
  return comu::troba_programa(programa, path_del_sistema()).has_value();
}

// comu::carpeta_temporal named after the process and the running test, so
// that a folder left by a crashed test says whose it was.
class carpeta_temporal {
 public:
  // REQUIRES: a GoogleTest test is running.
  carpeta_temporal() : carpeta_(nom()) {}

  const std::filesystem::path& cami() const { return carpeta_.cami(); }
  // The path of `nom` inside the folder.
  std::string ruta(const std::string& nom) const {
    return (cami() / nom).string();
  }
  std::string operator/(const std::string& nom) const { return ruta(nom); }
  // Writes `contingut` to `nom` inside the folder; returns its path.
  std::string posa(const std::string& nom, const std::string& contingut) const {
    std::ofstream(cami() / nom, std::ios::binary) << contingut;
    return ruta(nom);
  }

 private:
  static std::string nom() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string n = "eines_" + std::to_string(::getpid()) + "_" +
                    info->test_suite_name() + "_" + info->name() + "_";
    for (char& c : n) c = c == '/' ? '_' : c;
    return n;
  }

  comu::carpeta_temporal carpeta_;
};

}  // namespace prova_eines

#endif  // TOOLS_PROVA_EINES_H_

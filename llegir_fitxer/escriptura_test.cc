// Writing outputs whole on a real disk (sistema_disc::crea), and the
// clean-up a signal runs (neteja.h): what is left, and what is not, when a
// write fails, is abandoned or is cut short by SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/neteja.h"

namespace llegir_fitxer {
namespace {

namespace fs = std::filesystem;

class carpeta {
 public:
  carpeta() {
    std::string p = (fs::temp_directory_path() / "escriptura_XXXXXX").string();
    if (::mkdtemp(p.data()) == nullptr) std::abort();
    cami_ = p;
  }
  ~carpeta() {
    std::error_code ec;
    fs::remove_all(cami_, ec);
  }
  fs::path operator/(const std::string& n) const { return cami_ / n; }
  const fs::path& cami() const { return cami_; }
  std::set<std::string> noms() const {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(cami_))
      r.insert(e.path().filename().string());
    return r;
  }

 private:
  fs::path cami_;
};

std::string llegeix(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void posa(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

TEST(Crea, NomesConfirmaReemplacaElFitxer) {
  carpeta d;
  sistema_disc disc(d.cami());
  posa(d / "f.csv", "ANTIC\n");
  {
    creacio c = disc.crea("f.csv");
    ASSERT_TRUE(c.fitxer) << c.motiu;
    EXPECT_FALSE(c.fitxer->escriu("fila 1\n"));
    EXPECT_EQ(llegeix(d / "f.csv"), "ANTIC\n");  // not yet
    // Abandoned: the old file stays, no temporary is left.
  }
  EXPECT_EQ(llegeix(d / "f.csv"), "ANTIC\n");
  EXPECT_EQ(d.noms(), (std::set<std::string>{"f.csv"}));
  creacio c = disc.crea("f.csv");
  ASSERT_TRUE(c.fitxer);
  EXPECT_FALSE(c.fitxer->escriu("fila 1\n"));
  EXPECT_FALSE(c.fitxer->escriu("fila 2\n"));
  EXPECT_FALSE(c.fitxer->confirma());
  EXPECT_EQ(llegeix(d / "f.csv"), "fila 1\nfila 2\n");
  EXPECT_EQ(d.noms(), (std::set<std::string>{"f.csv"}));
}

TEST(Crea, RefusaElQueNoEsUnFitxerRegularAbansDEscriure) {
  carpeta d;
  sistema_disc disc(d.cami());
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
  fs::create_directory(d / "carpeta");
  fs::create_symlink("/dev/null", d / "nul");
  const struct {
    const char* nom;
    const char* motiu;
  } casos[] = {
      {"fifo", "es una canonada (FIFO), no un fitxer regular"},
      {"carpeta", "es una carpeta, no un fitxer regular"},
      {"nul", "es un dispositiu de caracters, no un fitxer regular"},
      {"no_hi_es/f.csv", "No such file or directory"},
  };
  for (const auto& c : casos) {
    const creacio r = disc.crea(c.nom);
    EXPECT_FALSE(r.fitxer) << c.nom;
    EXPECT_EQ(r.motiu, c.motiu) << c.nom;
  }
  EXPECT_EQ(d.noms(), (std::set<std::string>{"carpeta", "fifo", "nul"}));
}

// A file-size limit cuts the temporary, never the file: the old one stays.
TEST(Crea, UnLimitDeMidaDeixaElFitxerAnterior) {
  carpeta d;
  posa(d / "f.csv", "ANTIC\n");
  const pid_t fill = ::fork();
  ASSERT_GE(fill, 0);
  if (fill == 0) {
    ignora_limit_de_mida();
    const rlimit l{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &l) != 0) ::_exit(10);
    const int codi = [&] {
      sistema_disc disc(d.cami());
      creacio c = disc.crea("f.csv");
      if (!c.fitxer) return 11;
      const std::string bloc(1000, 'x');
      std::optional<std::string> e;
      for (int i = 0; i < 10 && !e; ++i) e = c.fitxer->escriu(bloc);
      if (e != "File too large") return 12;
      if (c.fitxer->confirma() != "File too large") return 13;
      return 0;
    }();
    ::_exit(codi);
  }
  int estat = 0;
  ASSERT_EQ(::waitpid(fill, &estat, 0), fill);
  EXPECT_TRUE(WIFEXITED(estat) && WEXITSTATUS(estat) == 0) << estat;
  EXPECT_EQ(llegeix(d / "f.csv"), "ANTIC\n");
  EXPECT_EQ(d.noms(), (std::set<std::string>{"f.csv"}));
}

// SIGTERM while an output is half written: the temporary file, a
// registered temporary folder and a registered child go; the process ends
// by the signal. The file being replaced stays as it was.
TEST(Neteja, UnSenyalEsborraElsTemporalsIAturaElsFills) {
  carpeta d;
  posa(d / "f.csv", "ANTIC\n");
  int canonada[2];
  ASSERT_EQ(::pipe(canonada), 0);
  const pid_t fill = ::fork();
  ASSERT_GE(fill, 0);
  if (fill == 0) {
    ::close(canonada[0]);
    instal_la_neteja();
    sistema_disc disc(d.cami());
    creacio c = disc.crea("f.csv");
    if (!c.fitxer || c.fitxer->escriu("mitja fila")) ::_exit(10);
    fs::create_directory(d / "tmp");
    registre_neteja carpeta_tmp(registre_neteja::tipus::carpeta,
                                (d / "tmp").string());
    registre_neteja dins(registre_neteja::tipus::fitxer,
                         (d / "tmp" / "dot").string());
    posa(d / "tmp" / "dot", "graph {}");
    const pid_t net = ::fork();
    if (net == 0) {
      ::pause();
      ::_exit(0);
    }
    registre_neteja proces(net);
    const std::string pid = std::to_string(net) + "\n";
    if (::write(canonada[1], pid.data(), pid.size()) < 0) ::_exit(11);
    ::raise(SIGTERM);
    ::_exit(12);  // never reached
  }
  ::close(canonada[1]);
  char buf[32] = {};
  const ssize_t n = ::read(canonada[0], buf, sizeof buf - 1);
  ::close(canonada[0]);
  int estat = 0;
  ASSERT_EQ(::waitpid(fill, &estat, 0), fill);
  ASSERT_GT(n, 0);
  EXPECT_TRUE(WIFSIGNALED(estat) && WTERMSIG(estat) == SIGTERM) << estat;
  const pid_t net = std::atoi(buf);
  EXPECT_NE(::kill(net, 0), 0);  // killed and reaped
  EXPECT_EQ(llegeix(d / "f.csv"), "ANTIC\n");
  EXPECT_EQ(d.noms(), (std::set<std::string>{"f.csv"}));
}

// Closed standard streams are opened onto /dev/null, so the next file
// opened does not become standard output.
TEST(Neteja, ElsDescriptorsEstandardTancatsSObrenANul) {
  const pid_t fill = ::fork();
  ASSERT_GE(fill, 0);
  if (fill == 0) {
    ::close(0);
    ::close(1);
    obre_descriptors_estandard();
    struct stat a, nul;
    if (::fstat(0, &a) != 0 || ::stat("/dev/null", &nul) != 0) ::_exit(10);
    if (a.st_rdev != nul.st_rdev) ::_exit(11);
    if (::fstat(1, &a) != 0 || a.st_rdev != nul.st_rdev) ::_exit(12);
    const int f = ::open("/dev/null", O_RDONLY);
    ::_exit(f > 2 ? 0 : 13);
  }
  int estat = 0;
  ASSERT_EQ(::waitpid(fill, &estat, 0), fill);
  EXPECT_TRUE(WIFEXITED(estat) && WEXITSTATUS(estat) == 0) << estat;
}

}  // namespace
}  // namespace llegir_fitxer

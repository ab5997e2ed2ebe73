// The program as a user runs it: the built executable, on a real disk, with
// special files for the network, folders and files the user may not touch,
// a file-size limit and a standard output whose reader goes away. Each run
// must end in one error line and exit status 1 (or, for the closed pipe, the
// quiet SIGPIPE end), never a wait; a failed results write must leave the
// earlier resultats.txt byte for byte and no temporary file.
//
// Runs that need the permission checks run as the user "nobody" (uid 65534)
// when the tests run as root, who would pass every check.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "trameliquorvand/prova/execucio.h"

#ifndef TRAMELIQUORVAND_EXE
#error "TRAMELIQUORVAND_EXE must name the built program"
#endif

namespace trameliquorvand {
namespace {

namespace fs = std::filesystem;

constexpr char kPrefix[] = "trameliquorvand: ";
constexpr uid_t kNingu = 65534;  // nobody

// A ring of 100 nodes: its matrix alone is 110 kB of output, its results
// file 6,974 bytes.
std::string anell100() {
  std::vector<std::pair<int, int>> arestes;
  for (int k = 1; k <= 100; ++k) arestes.push_back({k, k % 100 + 1});
  return prova::xarxa(100, arestes);
}

void escriu_fitxer(const fs::path& cami, const std::string& text) {
  std::ofstream f(cami, std::ios::binary);
  f << text;
  ASSERT_TRUE(f.good()) << cami;
}

std::string llegeix_fitxer(const fs::path& cami) {
  std::ifstream f(cami, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::set<std::string> noms_a(const fs::path& carpeta) {
  std::set<std::string> noms;
  for (const auto& e : fs::directory_iterator(carpeta))
    noms.insert(e.path().filename().string());
  return noms;
}

// Gives every folder under `cami` back its owner's permissions, so that
// it can be listed and emptied.
void obre_permisos(const fs::path& cami) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(cami, ec))) return;
  ::chmod(cami.c_str(), 0700);
  for (const auto& e : fs::directory_iterator(cami, ec)) obre_permisos(e.path());
}

// A folder of its own under the system's temporary folder, which every user
// may enter; removed with what it holds.
class carpeta_temporal {
 public:
  carpeta_temporal() {
    std::string plantilla = (fs::temp_directory_path() / "tlv_XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) std::abort();
    cami_ = plantilla;
    ::chmod(cami_.c_str(), 0755);
  }
  ~carpeta_temporal() {
    obre_permisos(cami_);
    std::error_code ec;
    fs::remove_all(cami_, ec);
  }
  carpeta_temporal(const carpeta_temporal&) = delete;
  carpeta_temporal& operator=(const carpeta_temporal&) = delete;
  const fs::path& cami() const { return cami_; }
  fs::path operator/(const std::string& nom) const { return cami_ / nom; }

 private:
  fs::path cami_;
};

struct opcions {
  bool com_a_ningu = false;         // as "nobody" when run by root
  rlim_t limit_mida = RLIM_INFINITY;  // ulimit -f, in bytes
  bool sortida_nul = false;         // standard output to /dev/null
  bool tanca_sortida = false;       // the reader of stdout goes away
  bool sortida_plena = false;       // standard output to /dev/full
  bool sense_sortida = false;       // descriptor 1 closed
  std::vector<std::string> arguments = {};  // after the program's name
};

struct execucio {
  int estat = -1;  // the shell's $?: the exit status, or 128 + the signal
  std::string sortida;
  std::string errors;
};

// Runs the program in `carpeta` with `entrada` as its standard input; its
// standard streams are files in another folder, opened before the limit and
// the change of user. The parent's SIGPIPE is ignored for the child, as
// some shells and test runners leave it, so the program must set its own. A
// run that has not ended after 20 s is stopped by SIGALRM (status 142).
execucio executa_programa(const fs::path& carpeta, const std::string& entrada,
                          const opcions& o = {}) {
  const carpeta_temporal fluxos;
  const fs::path fitxer_entrada = fluxos / "entrada";
  const fs::path fitxer_sortida = fluxos / "sortida";
  const fs::path fitxer_errors = fluxos / "errors";
  escriu_fitxer(fitxer_entrada, entrada);
  int canonada[2] = {-1, -1};
  if (o.tanca_sortida && ::pipe(canonada) != 0) std::abort();
  const pid_t fill = ::fork();
  if (fill < 0) std::abort();
  if (fill == 0) {
    const int in = ::open(fitxer_entrada.c_str(), O_RDONLY);
    const int out =
        o.tanca_sortida   ? canonada[1]
        : o.sortida_nul   ? ::open("/dev/null", O_WRONLY)
        : o.sortida_plena ? ::open("/dev/full", O_WRONLY)
                        : ::open(fitxer_sortida.c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err =
        ::open(fitxer_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (o.tanca_sortida) ::close(canonada[0]);
    if (o.sense_sortida) ::close(1);
    if (o.com_a_ningu && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNingu) != 0 ||
          ::setuid(kNingu) != 0)
        ::_exit(122);
    }
    if (::chdir(carpeta.c_str()) != 0) ::_exit(121);
    ::umask(022);
    const rlimit limit{o.limit_mida, o.limit_mida};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(123);
    ::signal(SIGPIPE, SIG_IGN);
    ::alarm(20);
    std::vector<char*> argv{const_cast<char*>(TRAMELIQUORVAND_EXE)};
    for (const std::string& a : o.arguments)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(TRAMELIQUORVAND_EXE, argv.data());
    ::_exit(124);
  }
  execucio r;
  if (o.tanca_sortida) {
    ::close(canonada[1]);
    // Like `| head -1`: one read, then the reader is gone.
    char bloc[512];
    const ssize_t n = ::read(canonada[0], bloc, sizeof bloc);
    if (n > 0) r.sortida.assign(bloc, static_cast<std::size_t>(n));
    ::close(canonada[0]);
  }
  int estat = 0;
  while (::waitpid(fill, &estat, 0) < 0 && errno == EINTR) {
  }
  r.estat = WIFEXITED(estat) ? WEXITSTATUS(estat) : 128 + WTERMSIG(estat);
  if (!o.tanca_sortida && !o.sortida_nul && !o.sortida_plena)
    r.sortida = llegeix_fitxer(fitxer_sortida);
  r.errors = llegeix_fitxer(fitxer_errors);
  return r;
}

// --llavor seeds the session: the same seed draws the same messages, the
// ones an in-process run with that seed draws, whatever the time of day;
// on a star under the highest-rank rule the routes, and so resultats.txt,
// are the same too. A bad option is one line and status 2, before the
// banner.
TEST(Programa, LaLlavorRepeteixLaSessioIUnaOpcioDolentaEsRefusa) {
  const carpeta_temporal c;
  const std::string estrella =
      prova::xarxa(6, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}});
  escriu_fitxer(c / "e.net", estrella);
  auto generats = [](const std::string& sortida) {
    const auto p = sortida.find("GENERADOR DE MISSATGES");
    const auto q = sortida.find("REP UN MISSATGE");
    return p == std::string::npos ? std::string() : sortida.substr(p, q - p);
  };
  opcions o;
  o.arguments = {"--llavor", "12345"};
  const execucio a = executa_programa(c.cami(), "25\n2\ne.net\na\nb\n", o);
  ASSERT_EQ(a.estat, 0) << a.errors;
  const std::string fitxer_a = llegeix_fitxer(c / "resultats.txt");
  const execucio b = executa_programa(c.cami(), "25\n2\ne.net\na\nb\n", o);
  ASSERT_EQ(b.estat, 0) << b.errors;
  EXPECT_FALSE(generats(a.sortida).empty());
  EXPECT_EQ(generats(a.sortida), generats(b.sortida));
  EXPECT_EQ(fitxer_a, llegeix_fitxer(c / "resultats.txt"));
  const auto r = prova::executa_xarxa(estrella, 25, 2, 12345);
  EXPECT_EQ(generats(a.sortida), generats(r.sortida));

  o.arguments = {"--llavor", "dotze"};
  const execucio d = executa_programa(c.cami(), "25\n2\ne.net\na\nb\n", o);
  EXPECT_EQ(d.estat, 2);
  EXPECT_EQ(d.sortida, "");
  EXPECT_EQ(d.errors,
            std::string(kPrefix) +
                "--llavor: s'esperava un enter de 0 a 18446744073709551615, "
                "s'ha trobat \"dotze\"\n");
}

// The network path is refused, naming what it is, before anything is read;
// none of these may wait or read for ever.
TEST(Programa, UnaRutaQueNoEsUnFitxerRegularEsRefusadaSenseLlegirLa) {
  const struct {
    const char* nom;
    void (*prepara)(const fs::path& cami);
    const char* linia;  // after the program's name
  } casos[] = {
      {"a folder", [](const fs::path& c) { fs::create_directory(c); },
       "\"x.net\" es una carpeta, no un fitxer regular"},
      {"a FIFO nobody writes",
       [](const fs::path& c) { ASSERT_EQ(::mkfifo(c.c_str(), 0644), 0); },
       "\"x.net\" es una canonada (FIFO), no un fitxer regular"},
      {"a link to /dev/zero",
       [](const fs::path& c) { fs::create_symlink("/dev/zero", c); },
       "\"x.net\" es un dispositiu de caracters, no un fitxer regular"},
      {"a link to /dev/urandom",
       [](const fs::path& c) { fs::create_symlink("/dev/urandom", c); },
       "\"x.net\" es un dispositiu de caracters, no un fitxer regular"},
      {"a socket",
       [](const fs::path& c) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         std::strncpy(a.sun_path, c.c_str(), sizeof a.sun_path - 1);
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0)
             << std::strerror(errno);
         ::close(s);
       },
       "\"x.net\" es un socol, no un fitxer regular"},
      {"a link to nothing",
       [](const fs::path& c) { fs::create_symlink("no_hi_es.net", c); },
       "no existeix cap fitxer anomenat \"x.net\""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nom);
    carpeta_temporal d;
    c.prepara(d / "x.net");
    const execucio r = executa_programa(d.cami(), "2\n1\nx.net\n");
    EXPECT_EQ(r.estat, 1);
    EXPECT_EQ(r.errors, std::string(kPrefix) + c.linia +
                            ": s'esperava la ruta d'un fitxer de xarxa\n");
    EXPECT_EQ(r.sortida.find("NUM NODES"), std::string::npos);
  }
}

TEST(Programa, UnEnllacAUnFitxerRegularEsLlegeix) {
  carpeta_temporal d;
  escriu_fitxer(d / "de_veritat.net", prova::xarxa(2, {{1, 2}}));
  fs::create_symlink("de_veritat.net", d / "x.net");
  const execucio r = executa_programa(d.cami(), "1\n1\nx.net\na\nb\n");
  EXPECT_EQ(r.estat, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  EXPECT_NE(r.sortida.find("REP UN MISSATGE PER A ELL"), std::string::npos);
}

// Permission denied is its own cause, with the system's reason, for the
// network; for the results file, a folder that takes no new file still lets
// a writable resultats.txt be rewritten in place, and a resultats.txt the
// user may not write is not replaced. The program runs in the case's folder.
TEST(Programa, SensePermisCadaCausaTeLaSevaLinia) {
  const struct {
    const char* nom;
    void (*prepara)(const fs::path& d);
    const char* ruta;
    int estat;
    const char* error;      // the line after the program's name, or ""
    const char* resultats;  // how resultats.txt must begin after
  } casos[] = {
      {"a folder the user may not enter",
       [](const fs::path& d) {
         fs::create_directory(d / "tancada");
         escriu_fitxer(d / "tancada" / "x.net", prova::xarxa(2, {{1, 2}}));
         ::chmod((d / "tancada").c_str(), 0);
       },
       "tancada/x.net", 1,
       "no hi ha permis per llegir el fitxer \"tancada/x.net\": Permission "
       "denied",
       nullptr},
      {"a file the user may not read",
       [](const fs::path& d) {
         escriu_fitxer(d / "x.net", prova::xarxa(2, {{1, 2}}));
         ::chmod((d / "x.net").c_str(), 0200);
       },
       "x.net", 1,
       "no hi ha permis per llegir el fitxer \"x.net\": Permission denied",
       nullptr},
      {"a folder that takes no new file, resultats.txt writable",
       [](const fs::path& d) {
         escriu_fitxer(d / "x.net", prova::xarxa(2, {{1, 2}}));
         escriu_fitxer(d / "resultats.txt", "ABANS\n");
         ::chmod((d / "resultats.txt").c_str(), 0666);
         ::chmod(d.c_str(), 0555);
       },
       "x.net", 0, "",
       "         RANG       IDENT     MIS ORIGEN    MIS INTERMEDIARI    MIS "
       "DESTI\n"},
      {"a folder that takes no new file, no resultats.txt",
       [](const fs::path& d) {
         escriu_fitxer(d / "x.net", prova::xarxa(2, {{1, 2}}));
         ::chmod(d.c_str(), 0555);
       },
       "x.net", 1,
       "no s'ha pogut escriure el fitxer resultats.txt: Permission denied",
       nullptr},
      {"resultats.txt the user may not write",
       [](const fs::path& d) {
         escriu_fitxer(d / "x.net", prova::xarxa(2, {{1, 2}}));
         escriu_fitxer(d / "resultats.txt", "ABANS\n");
         ::chmod((d / "resultats.txt").c_str(), 0444);
         ::chmod(d.c_str(), 0777);
       },
       "x.net", 1,
       "no s'ha pogut escriure el fitxer resultats.txt: Permission denied",
       "ABANS\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nom);
    carpeta_temporal d;
    c.prepara(d.cami());
    const execucio r =
        executa_programa(d.cami(), "1\n1\n" + std::string(c.ruta) + "\na\nb\n",
                         {.com_a_ningu = true});
    EXPECT_EQ(r.estat, c.estat) << r.errors;
    EXPECT_EQ(r.errors,
              *c.error ? std::string(kPrefix) + c.error + "\n" : std::string());
    if (c.resultats != nullptr) {
      obre_permisos(d.cami());
      const std::string despres = llegeix_fitxer(d / "resultats.txt");
      EXPECT_EQ(despres.rfind(c.resultats, 0), 0u) << despres;
      EXPECT_EQ(noms_a(d.cami()),
                (std::set<std::string>{"resultats.txt", "x.net"}));
    }
  }
}

// A results file past the file-size limit: the write fails with its own
// error (SIGXFSZ is ignored), reported as one line after the complete
// report, and the earlier resultats.txt stays byte for byte, with no
// temporary file beside it.
TEST(Programa, UnLimitDeMidaDeixaElFitxerDeResultatsAnterior) {
  carpeta_temporal d;
  escriu_fitxer(d / "x.net", anell100());
  const std::string abans = "resultats d'una execucio anterior\n";
  escriu_fitxer(d / "resultats.txt", abans);
  // The network (1,478 bytes) is read, the results (6,974) are not written.
  const execucio r = executa_programa(d.cami(), "20\n1\nx.net\na\nb\n",
                                      {.limit_mida = 4096, .sortida_nul = true});
  EXPECT_EQ(r.estat, 1);
  EXPECT_EQ(r.errors, std::string(kPrefix) +
                          "no s'ha pogut escriure el fitxer resultats.txt: "
                          "File too large\n");
  EXPECT_EQ(llegeix_fitxer(d / "resultats.txt"), abans);
  EXPECT_EQ(noms_a(d.cami()), (std::set<std::string>{"resultats.txt", "x.net"}));

  // Without the limit the same run replaces it.
  const execucio bona =
      executa_programa(d.cami(), "20\n1\nx.net\na\nb\n", {.sortida_nul = true});
  EXPECT_EQ(bona.estat, 0) << bona.errors;
  EXPECT_EQ(llegeix_fitxer(d / "resultats.txt").size(), 73u + 1 + 100 * 69);
  EXPECT_EQ(noms_a(d.cami()), (std::set<std::string>{"resultats.txt", "x.net"}));
}

// A results file that is a symbolic link: its target is replaced, the link
// stays.
TEST(Programa, UnEnllacDeResultatsEscriuElSeuDesti) {
  carpeta_temporal d;
  escriu_fitxer(d / "x.net", prova::xarxa(2, {{1, 2}}));
  fs::create_directory(d / "altra");
  escriu_fitxer(d / "altra" / "r.txt", "ABANS\n");
  fs::create_symlink("altra/r.txt", d / "resultats.txt");
  const execucio r =
      executa_programa(d.cami(), "1\n1\nx.net\na\nb\n", {.sortida_nul = true});
  EXPECT_EQ(r.estat, 0) << r.errors;
  EXPECT_TRUE(fs::is_symlink(d / "resultats.txt"));
  EXPECT_EQ(llegeix_fitxer(d / "altra" / "r.txt").rfind("         RANG", 0), 0u);
  EXPECT_EQ(noms_a(d / "altra"), (std::set<std::string>{"r.txt"}));
}

// What a results file replaced keeps, and what is not replaced at all.
TEST(Programa, ElFitxerDeResultatsConservaElQueNoEsReemplaca) {
  const struct {
    const char* nom;
    void (*prepara)(const fs::path& resultats);
    int estat;
    const char* error;  // the line after the program's name, or ""
    void (*comprova)(const fs::path& resultats);
  } casos[] = {
      // Group write, which the umask (022) would take from a new file.
      {"an earlier file keeps its permissions",
       [](const fs::path& r) {
         escriu_fitxer(r, "ABANS\n");
         ::chmod(r.c_str(), 0664);
       },
       0, "",
       [](const fs::path& r) {
         EXPECT_EQ(fs::status(r).permissions(),
                   fs::perms::owner_read | fs::perms::owner_write |
                       fs::perms::group_read | fs::perms::group_write |
                       fs::perms::others_read);
       }},
      {"a first file gets 0666 less the umask", [](const fs::path&) {}, 0, "",
       [](const fs::path& r) {
         EXPECT_EQ(fs::status(r).permissions(),
                   fs::perms::owner_read | fs::perms::owner_write |
                       fs::perms::group_read | fs::perms::others_read);
       }},
      {"a folder of that name",
       [](const fs::path& r) {
         fs::create_directory(r);
         escriu_fitxer(r / "dins", "x");
       },
       1, "no s'ha pogut escriure el fitxer resultats.txt: Is a directory",
       [](const fs::path& r) {
         EXPECT_EQ(llegeix_fitxer(r / "dins"), "x");
       }},
      {"a link to /dev/null",
       [](const fs::path& r) { fs::create_symlink("/dev/null", r); }, 0, "",
       [](const fs::path& r) {
         EXPECT_TRUE(fs::is_symlink(r));
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nom);
    carpeta_temporal d;
    escriu_fitxer(d / "x.net", prova::xarxa(2, {{1, 2}}));
    c.prepara(d / "resultats.txt");
    const execucio r = executa_programa(d.cami(), "1\n1\nx.net\na\nb\n",
                                        {.sortida_nul = true});
    EXPECT_EQ(r.estat, c.estat) << r.errors;
    EXPECT_EQ(r.errors,
              *c.error ? std::string(kPrefix) + c.error + "\n" : std::string());
    c.comprova(d / "resultats.txt");
    EXPECT_EQ(noms_a(d.cami()), (std::set<std::string>{"resultats.txt", "x.net"}));
  }
}

// The reader of standard output goes away (`| head -1`): the program ends
// quietly by SIGPIPE, status 141, even though its parent ignored the
// signal, and writes no results file.
TEST(Programa, UnaSortidaTancadaAcabaAmbSigpipe) {
  carpeta_temporal d;
  escriu_fitxer(d / "x.net", anell100());
  const execucio r = executa_programa(d.cami(), "20\n1\nx.net\na\nb\n",
                                      {.tanca_sortida = true});
  EXPECT_EQ(r.estat, 128 + SIGPIPE);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.sortida.rfind("        ----", 0), 0u) << r.sortida;
  EXPECT_FALSE(fs::exists(d / "resultats.txt"));
}

// A results file that is another user's link in a shared sticky folder
// (/tmp) is not followed, as the system would not follow it there: the
// link's target stays as it was. The folder owner's links and links
// elsewhere are followed as before.
TEST(Programa, UnEnllacAlieEnUnaCarpetaCompartidaNoEsSegueix) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own a link as nobody";
  const struct {
    const char* nom;
    mode_t carpeta;
    uid_t amo_enllac;
    bool segueix;
  } casos[] = {
      {"nobody's link in a sticky folder everyone writes", 01777, kNingu,
       false},
      {"the folder owner's link there", 01777, 0, true},
      {"nobody's link in a sticky folder only its owner writes", 01755, kNingu,
       true},
      {"nobody's link in a folder everyone writes, not sticky", 0777, kNingu,
       true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nom);
    carpeta_temporal d;
    fs::create_directory(d / "comu");
    ASSERT_EQ(::chmod((d / "comu").c_str(), c.carpeta), 0);
    escriu_fitxer(d / "comu" / "x.net", prova::xarxa(2, {{1, 2}}));
    escriu_fitxer(d / "secret", "SECRET\n");
    fs::create_symlink("../secret", d / "comu" / "resultats.txt");
    ASSERT_EQ(::lchown((d / "comu" / "resultats.txt").c_str(), c.amo_enllac,
                       c.amo_enllac),
              0);
    const execucio r = executa_programa(d / "comu", "1\n1\nx.net\na\nb\n",
                                        {.sortida_nul = true});
    if (c.segueix) {
      EXPECT_EQ(r.estat, 0) << r.errors;
      EXPECT_EQ(llegeix_fitxer(d / "secret").rfind("         RANG", 0), 0u);
    } else {
      EXPECT_EQ(r.estat, 1);
      EXPECT_EQ(r.errors,
                std::string(kPrefix) +
                    "no s'ha pogut escriure el fitxer resultats.txt: es un "
                    "enllac simbolic d'un altre usuari en una carpeta "
                    "compartida (amb el bit sticky i que tothom pot "
                    "escriure), i no se segueix\n");
      EXPECT_EQ(llegeix_fitxer(d / "secret"), "SECRET\n");
    }
    EXPECT_TRUE(fs::is_symlink(d / "comu" / "resultats.txt"));
    EXPECT_EQ(noms_a(d / "comu"),
              (std::set<std::string>{"resultats.txt", "x.net"}));
  }
}

// Standard output that cannot be written (a full disk): the run fails
// before the results file is touched. A closed standard output is opened
// onto /dev/null, so the results file cannot take its number.
TEST(Programa, LaSortidaEstandardEsComprovaAbansDelFitxer) {
  carpeta_temporal d;
  escriu_fitxer(d / "x.net", anell100());
  const std::string abans = "resultats d'una execucio anterior\n";
  escriu_fitxer(d / "resultats.txt", abans);
  const execucio plena = executa_programa(d.cami(), "20\n1\nx.net\na\nb\n",
                                          {.sortida_plena = true});
  EXPECT_EQ(plena.estat, 1);
  EXPECT_EQ(plena.errors.rfind(kPrefix, 0), 0u) << plena.errors;
  EXPECT_EQ(llegeix_fitxer(d / "resultats.txt"), abans);

  const execucio tancada = executa_programa(
      d.cami(), "20\n1\nx.net\na\nb\n", {.sense_sortida = true});
  EXPECT_EQ(tancada.estat, 0) << tancada.errors;
  EXPECT_EQ(llegeix_fitxer(d / "resultats.txt").rfind("         RANG", 0), 0u);
  EXPECT_EQ(noms_a(d.cami()), (std::set<std::string>{"resultats.txt", "x.net"}));
}

}  // namespace
}  // namespace trameliquorvand

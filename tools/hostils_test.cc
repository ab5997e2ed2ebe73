// The tools as a user runs them: the built executables, on a real disk,
// with outputs that are inputs under another spelling, FIFOs, a full
// standard output or a closed one, a file-size limit, a signal in the
// middle, names that are formulas or not UTF-8, and a sweep too large to
// make. One table of cases per tool; each run must end in its status, with
// one error line where it fails, and leave the files the case names as
// they were, with no temporary file beside them.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/comu/processos.h"
#include "tools/prova_eines.h"

#if !defined(EXPERIMENTA_EXE) || !defined(VISUALITZA_EXE) || \
    !defined(GENERA_EXE) || !defined(ANIMA_EXE)
#error "the tools' executables must be named"
#endif

namespace {

namespace fs = std::filesystem;
using prova_eines::llegeix;

// A ring of four nodes and four edges. executa_casos puts it in each case's folder as m.net and
// compares it again afterwards, so it is both the input and the witness that no output overwrote
// it.
const std::string kXarxa = prova_eines::xarxa_de(4, "1 2\n2 3\n3 4\n4 1\n");

// How one run is set up; the defaults are a captured standard output, no size limit, an empty PATH
// and no signal.
struct opcions {
  // plena connects standard output to /dev/full, where writes fail with ENOSPC; tancada starts the
  // tool with descriptor 1 closed.
  enum class sortida { fitxer, plena, tancada } out = sortida::fitxer;
  rlim_t limit_mida = RLIM_INFINITY;
  std::string path = {};  // PATH for the tool; empty: none
  // Sent SIGTERM once this file (relative to the folder) exists; empty:
  // left to end.
  std::string atura_quan_hi_ha = {};
  bool atura_quan_temporal = false;  // ...or once a hidden .tmp file exists
};

// sortida is filled only when standard output went to a file; for the other two modes it stays
// empty.
struct execucio {
  int estat = -1;  // the exit status, or 128 + the signal
  std::string sortida, errors;
};

// Looks in subfolders too, since a temporary file may be made beside an output in any of them. The
// size test excludes a file called just ".tmp".
bool hi_ha_temporal(const fs::path& d) {
  for (const auto& e : fs::recursive_directory_iterator(d)) {
    const std::string n = e.path().filename().string();
    if (n.size() > 4 && n[0] == '.' && n.ends_with(".tmp")) return true;
  }
  return false;
}

// Runs exe in carpeta as a child process and waits for it. PATH and TMPDIR point inside carpeta,
// so the tool finds only the programs a case puts there. The alarm set before execv survives it,
// so a tool that hangs dies after 60 seconds with status 128 + SIGALRM.
execucio executa(const char* exe, const fs::path& carpeta,
                 const std::vector<std::string>& args, const opcions& o = {}) {
  // The captured streams live in a folder of their own, so they do not show up among the files the
  // case inspects.
  const prova_eines::carpeta_temporal fluxos;
  const std::string fo = fluxos / "sortida", fe = fluxos / "errors";
  const pid_t fill = ::fork();
  if (fill < 0) std::abort();
  if (fill == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int err = ::open(fe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int out =
        o.out == opcions::sortida::plena ? ::open("/dev/full", O_WRONLY)
                                         : ::open(fo.c_str(),
                                                  O_WRONLY | O_CREAT | O_TRUNC,
                                                  0666);
    // Failures between fork and execv use statuses of their own (120, 121, 123, 124), which no
    // case expects. _exit is needed because exit would run the parent's exit handlers and flush
    // its copied buffers a second time.
    if (in < 0 || out < 0 || err < 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // This has to come after dup2, which would open descriptor 1 again. The tool then starts with
    // 1 free, and the first file it opens may receive that number.
    if (o.out == opcions::sortida::tancada) ::close(1);
    // Drops the originals just duplicated and whatever the test runner had open below 64, so the
    // tool begins with the standard descriptors alone.
    for (int fd = 3; fd < 64; ++fd) ::close(fd);
    // From here on relative names mean files in the case folder. That includes exe itself, so a
    // relative path to the executable would be looked up there.
    if (::chdir(carpeta.c_str()) != 0) ::_exit(121);
    // Soft and hard limit together, inherited through execv. By default a write past the limit
    // kills the process with SIGXFSZ; the cases instead expect status 1 and the text of EFBIG,
    // "File too large".
    const rlimit l{o.limit_mida, o.limit_mida};
    if (::setrlimit(RLIMIT_FSIZE, &l) != 0) ::_exit(123);
    ::setenv("PATH", o.path.empty() ? "" : (carpeta / o.path).c_str(), 1);
    ::setenv("TMPDIR", (carpeta / "tmp").c_str(), 1);
    ::alarm(60);
    // execv wants an array of char* closed by a null pointer. The pointers refer to args, which
    // stays alive until the process image is replaced.
    std::vector<char*> argv{const_cast<char*>(exe)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(exe, argv.data());
    ::_exit(124);
  }
  if (!o.atura_quan_hi_ha.empty() || o.atura_quan_temporal) {
    // Polls for the moment to stop it; bounded by the child's own alarm.
    for (int i = 0; i < 6000; ++i) {
      // Nonzero means the child has already ended and its status is discarded here. The waitpid
      // below then fails with ECHILD and leaves estat at 0, so a case that expects 128 + SIGTERM
      // fails instead of passing by accident.
      if (::waitpid(fill, nullptr, WNOHANG) != 0) break;
      if ((!o.atura_quan_hi_ha.empty() &&
           fs::exists(carpeta / o.atura_quan_hi_ha)) ||
          (o.atura_quan_temporal && hi_ha_temporal(carpeta))) {
        ::kill(fill, SIGTERM);
        // One signal is enough; how long the tool takes to obey is left to the blocking wait
        // below.
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  int estat = 0;
  // Retries only when a signal interrupted the wait.
  while (::waitpid(fill, &estat, 0) < 0 && errno == EINTR) {
  }
  execucio r;
  // Same convention as the shell: a tool ended by SIGTERM (15) gives 143, which cannot be confused
  // with the small statuses the tools return.
  r.estat = WIFEXITED(estat) ? WEXITSTATUS(estat) : 128 + WTERMSIG(estat);
  if (o.out == opcions::sortida::fitxer) r.sortida = llegeix(fo);
  r.errors = llegeix(fe);
  return r;
}

// A program named `nom` in folder `bin` that writes its pid into `pid` (in
// the folder it is run from... or wherever the path says) and then sleeps:
// a Graphviz or gnuplot that takes its time.
void programa_lent(const fs::path& bin, const std::string& nom,
                   const fs::path& pid) {
  fs::create_directories(bin);
  // The tool under test runs with a PATH that holds only the case's folder, so the script must
  // call mv and sleep by absolute path, found here in the system's PATH.
  const std::string sistema = prova_eines::path_del_sistema();
  const auto mv = comu::troba_programa("mv", sistema);
  const auto sleep = comu::troba_programa("sleep", sistema);
  // In a helper, a failed ASSERT returns from this function only; the caller goes on.
  ASSERT_TRUE(mv && sleep);
  // The pid is written under another name and then renamed, so when the awaited file appears it is
  // already complete. exec makes sleep take over the shell's pid, so the recorded number is that
  // of the process which must be stopped.
  std::ofstream(bin / nom) << "#!/bin/sh\necho $$ > " << pid.string()
                           << ".escrivint\n" << mv->string() << " "
                           << pid.string() << ".escrivint " << pid.string()
                           << "\nexec " << sleep->string() << " 30\n";
  fs::permissions(bin / nom, fs::perms::owner_all);
}

bool viu(const fs::path& pid) {
  const pid_t p = std::atoi(llegeix(pid).c_str());
  // Signal 0 delivers nothing and only asks whether the process exists. The test p > 0 is
  // essential: text without a number gives 0, and kill(0, 0) addresses the caller's own process
  // group and would succeed.
  return p > 0 && ::kill(p, 0) == 0;
}

// One row of a table. prepara fills the folder before the run and comprova looks at it afterwards;
// either may be left empty.
struct cas {
  const char* nom;
  std::function<void(const fs::path&)> prepara;
  std::vector<std::string> arguments;
  opcions o;
  int estat;
  std::string errors;  // what the one error line holds; "" for none
  std::function<void(const fs::path&, const execucio&)> comprova;
};

// Runs each case in a fresh folder and applies the checks common to all tools: status, shape of
// the error output, network intact and no temporary files. The case's own checks come last.
void executa_casos(const char* exe, const std::string& programa,
                   const std::vector<cas>& casos) {
  for (const cas& c : casos) {
    SCOPED_TRACE(c.nom);
    const prova_eines::carpeta_temporal d;
    std::ofstream(d.cami() / "m.net") << kXarxa;
    fs::create_directory(d.cami() / "tmp");
    // Runs after m.net and tmp exist, so a case can link to the network or remove the temporary
    // folder.
    if (c.prepara) c.prepara(d.cami());
    const execucio r = executa(exe, d.cami(), c.arguments, c.o);
    EXPECT_EQ(r.estat, c.estat) << r.errors;
    if (c.errors.empty()) {
      // A tool ended by a signal may have written to its error output or not, so that is left
      // unchecked.
      if (c.estat < 128) {
        EXPECT_EQ(r.errors, "");
      }
    } else {
      EXPECT_EQ(r.errors.rfind(programa + ": ", 0), 0u) << r.errors;
      EXPECT_NE(r.errors.find(c.errors), std::string::npos) << r.errors;
      // The first newline must also be the last character, which means exactly one line, properly
      // ended.
      EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
    }
    EXPECT_EQ(llegeix(d.cami() / "m.net"), kXarxa);
    EXPECT_FALSE(hi_ha_temporal(d.cami()));
    // One case removes this folder on purpose, so its absence is accepted.
    if (fs::exists(d.cami() / "tmp")) {
      EXPECT_TRUE(fs::is_empty(d.cami() / "tmp"));  // no folder left there
    }
    if (c.comprova) c.comprova(d.cami(), r);
  }
}

void posa(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Stands for an earlier output; finding it again shows that a refused run did not touch the file.
const std::string kAntic = "ANTIC\n";

TEST(Hostils, Experimenta) {
  // Builds a check that the named file still holds kAntic. The pointer is captured, not the text,
  // so pass a string literal.
  auto antic = [](const char* nom) {
    return [nom](const fs::path& d, const execucio&) {
      EXPECT_EQ(llegeix(d / nom), kAntic) << nom;
    };
  };
  std::string moltes;
  // Produces "1,2,...,4000". With one protocol, one network and 1000000 repetitions that asks for
  // 4000 * 1000000 = 4000000000 runs, more than a signed 32-bit integer can count.
  for (int k = 1; k <= 4000; ++k) moltes += (k > 1 ? "," : "") + std::to_string(k);
  const std::vector<cas> casos = {
      {"--csv names the network", {}, {"--csv", "m.net", "m.net"}, {}, 1,
       "--csv: \"m.net\" es el mateix fitxer que XARXA.net", {}},
      {"--csv-nodes is --csv spelt otherwise",
       [](const fs::path& d) { posa(d / "r.csv", kAntic); },
       {"--csv", "r.csv", "--csv-nodes", "./r.csv", "m.net"}, {}, 1,
       "--csv-nodes: \"./r.csv\" es el mateix fitxer que --csv",
       antic("r.csv")},
      {"--csv-nodes is a link to the network",
       [](const fs::path& d) { fs::create_symlink("m.net", d / "n.csv"); },
       {"--csv-nodes", "n.csv", "m.net"}, {}, 1,
       "es el mateix fitxer que XARXA.net", {}},
      {"--csv is a FIFO",
       [](const fs::path& d) { ::mkfifo((d / "f.csv").c_str(), 0600); },
       {"--csv", "f.csv", "m.net"}, {}, 1,
       "--csv: no es pot crear el fitxer \"f.csv\": es una canonada (FIFO), "
       "no un fitxer regular", {}},
      {"--csv in a missing folder", {}, {"--csv", "no/r.csv", "m.net"}, {}, 1,
       "no es pot crear el fitxer \"no/r.csv\": No such file or directory", {}},
      {"standard output is a full disk", {},
       {"--repeticions", "1", "m.net"}, {.out = opcions::sortida::plena}, 1,
       "no s'ha pogut escriure el resum a la sortida estandard", {}},
      {"standard output closed: the CSV does not take its place", {},
       {"--repeticions", "1", "--csv", "r.csv", "m.net"},
       {.out = opcions::sortida::tancada}, 0, "",
       [](const fs::path& d, const execucio&) {
         // With descriptor 1 free, the CSV could be given that number and the printed summary
         // would land in it. The header must come first and no piece of the summary may appear.
         const std::string csv = llegeix(d / "r.csv");
         EXPECT_EQ(csv.rfind("xarxa,nodes,", 0), 0u) << csv;
         EXPECT_EQ(csv.find("Configuracio"), std::string::npos) << csv;
         EXPECT_EQ(csv.find("onfigura"), std::string::npos) << csv;
       }},
      // The CSVs are written row by row into the files themselves, so that
      // a stopped sweep keeps its rows (and --continua goes on from them).
      {"a file-size limit stops the CSV with its reason",
       [](const fs::path& d) { posa(d / "r.csv", kAntic); },
       {"--repeticions", "200", "--csv-nodes", "r.csv", "m.net"},
       {.limit_mida = 4096}, 1, "\"r.csv\": File too large",
       [](const fs::path& d, const execucio&) {
         // The old content is gone and the header is there: this file is written in place, so what
         // fitted under the limit remains.
         const std::string csv = llegeix(d / "r.csv");
         EXPECT_EQ(csv.rfind("xarxa,protocol,missatges,llavor,node,", 0), 0u)
             << csv.substr(0, 80);
         EXPECT_LE(csv.size(), 4096u);
       }},
      {"SIGTERM mid-sweep leaves whole rows", {},
       {"--repeticions", "1000000", "--fils", "1", "--csv", "r.csv", "m.net"},
       {.atura_quan_hi_ha = "r.csv"}, 128 + SIGTERM, "",
       [](const fs::path& d, const execucio&) {
         const std::string csv = llegeix(d / "r.csv");
         // The signal is sent as soon as the file exists, which can be before its header is
         // complete. A short file must therefore be a prefix of the header; a longer one must end
         // with a finished row.
         const std::string capcalera = "xarxa,nodes,arestes,protocol,";
         // Stopped before its header was whole, or after whole rows.
         if (csv.size() < capcalera.size())
           EXPECT_EQ(capcalera.rfind(csv, 0), 0u) << csv;
         else
           EXPECT_TRUE(csv.rfind(capcalera, 0) == 0 && csv.ends_with("\r\n"))
               << csv.substr(csv.size() > 200 ? csv.size() - 200 : 0);
       }},
      {"SIGTERM while gnuplot draws stops gnuplot",
       [](const fs::path& d) {
         // Comes first in the tool's PATH, and its pid file is the sign that drawing has begun and
         // SIGTERM can be sent.
         programa_lent(d / "bin", "gnuplot", d / "gnuplot.pid");
       },
       {"--repeticions", "1", "--grafics", "g", "m.net"},
       {.path = "bin", .atura_quan_hi_ha = "gnuplot.pid"}, 128 + SIGTERM, "",
       [](const fs::path& d, const execucio&) {
         // The drawing program sleeps for 30 seconds, so if it has gone by now the tool ended it
         // before dying itself.
         EXPECT_FALSE(viu(d / "gnuplot.pid"));
       }},
      {"a network named as a formula stays text in the CSV",
       [](const fs::path& d) { posa(d / "=1+2.net", kXarxa); },
       {"--repeticions", "1", "--csv", "r.csv", "=1+2.net"}, {}, 0, "",
       [](const fs::path& d, const execucio&) {
         const std::string csv = llegeix(d / "r.csv");
         // The apostrophe before the name makes a spreadsheet take it as text. The 4,4 after it
         // are the nodes and edges of kXarxa.
         EXPECT_NE(csv.find("\r\n'=1+2.net,4,4,1,100,1,1,ok,"),
                   std::string::npos)
             << csv;
       }},
      {"names that are not UTF-8 reach gnuplot's titles replaced",
       [](const fs::path& d) {
         posa(d / "a\xff.net", kXarxa);
         posa(d / "b\xc3.net", kXarxa);
       },
       {"--repeticions", "1", "--grafics", "g", "a\xff.net", "b\xc3.net"}, {},
       3, "gnuplot no es troba al PATH",
       [](const fs::path& d, const execucio&) {
         // The script is written even though gnuplot is not found and the status is 3. Byte ff is
         // never valid in UTF-8, and c3 opens a two-byte sequence that the dot does not complete;
         // each becomes one question mark.
         const std::string gp = llegeix(d / "g" / "carrega_rang.gp");
         EXPECT_NE(gp.find("'a?, protocol 1"), std::string::npos) << gp;
         EXPECT_NE(gp.find("'b?, protocol 1"), std::string::npos) << gp;
       }},
      {"a sweep of 4 x 10^9 runs is refused before it starts", {},
       {"--protocol", "1", "--repeticions", "1000000", "--missatges", moltes,
        "m.net"}, {}, 2,
       "l'escombrat faria 4000000000 execucions", {}},
      {"a 2 GiB sparse file fails at its first line",
       [](const fs::path& d) {
         const int fd = ::open((d / "gran.net").c_str(), O_WRONLY | O_CREAT, 0644);
         ASSERT_GE(fd, 0);
         // ftruncate extends the file without writing data, so it reads as 2 GiB of zero bytes and
         // takes almost no disk.
         ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
         ::close(fd);
       },
       {"--repeticions", "1", "gran.net"}, {}, 1, "gran.net, linia 1", {}},
  };
  executa_casos(EXPERIMENTA_EXE, "experimenta", casos);
}

// Results for the four nodes of kXarxa: a header and one row per node, identifiers 1 to 4, with
// the message counts at 0.
const std::string kResultats =
    "         RANG       IDENT     MIS ORIGEN    MIS INTERMEDIARI    MIS DESTI\n"
    "2 1 0 0 0\n2 2 0 0 0\n2 3 0 0 0\n2 4 0 0 0\n";

void disc_dispers(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // The operand is an off_t before the shift because 2 << 30 is 2147483648, one more than a 32-bit
  // int can hold.
  ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
  ::close(fd);
}

TEST(Hostils, Visualitza) {
  const auto resultats = [](const fs::path& d) { posa(d / "r.txt", kResultats); };
  const std::vector<cas> casos = {
      {"the DOT file is the results file", resultats,
       {"m.net", "r.txt", "r.txt"}, {}, 1,
       "SORTIDA.dot: \"r.txt\" es el mateix fitxer que resultats.txt",
       [](const fs::path& d, const execucio&) {
         EXPECT_EQ(llegeix(d / "r.txt"), kResultats);
       }},
      {"the drawing is the network through a link",
       [&](const fs::path& d) {
         resultats(d);
         // The drawing's name comes from the DOT file's, s.dot giving s.svg. Through the link,
         // writing it would overwrite the network.
         fs::create_symlink("m.net", d / "s.svg");
       },
       {"m.net", "r.txt", "s.dot", "--svg"}, {}, 1,
       "el dibuix: \"s.svg\" es el mateix fitxer que XARXA.net", {}},
      {"the DOT file is a FIFO",
       [&](const fs::path& d) {
         resultats(d);
         ::mkfifo((d / "f.dot").c_str(), 0600);
       },
       {"m.net", "r.txt", "f.dot"}, {}, 1,
       "es una canonada (FIFO), no un fitxer regular", {}},
      {"a name with ESC and a newline stays on one line", resultats,
       {"m.net", "r\x1b]0;titol\x07\nfals.txt", "s.dot"}, {}, 1,
       "r\\x1b]0;titol\\x07\\nfals.txt", {}},
      {"a 2 GiB sparse results file fails at its first line",
       [](const fs::path& d) { disc_dispers(d / "r.txt"); },
       {"m.net", "r.txt", "s.dot"}, {}, 1, "r.txt, linia 1", {}},
      {"SIGTERM while Graphviz draws stops it and leaves no drawing",
       [&](const fs::path& d) {
         resultats(d);
         // The tool's PATH holds this program alone, so the drawing step starts it and waits.
         programa_lent(d / "bin", "neato", d / "neato.pid");
       },
       {"m.net", "r.txt", "s.dot", "--svg"},
       {.path = "bin", .atura_quan_hi_ha = "neato.pid"}, 128 + SIGTERM, "",
       [](const fs::path& d, const execucio&) {
         // Both halves matter: the child must not outlive the tool, and an interrupted drawing
         // must not be left under its final name.
         EXPECT_FALSE(viu(d / "neato.pid"));
         EXPECT_FALSE(fs::exists(d / "s.svg"));
       }},
  };
  executa_casos(VISUALITZA_EXE, "visualitza_xarxa", casos);
}

TEST(Hostils, Genera) {
  const std::vector<cas> casos = {
      {"-o is a FIFO",
       [](const fs::path& d) { ::mkfifo((d / "f.net").c_str(), 0600); },
       {"anell", "10", "-o", "f.net"}, {}, 1,
       "-o: no s'ha pogut escriure el fitxer \"f.net\": es una canonada "
       "(FIFO), no un fitxer regular", {}},
      {"a file-size limit keeps the old file",
       [](const fs::path& d) { posa(d / "g.net", kAntic); },
       {"anell", "100000", "-o", "g.net"}, {.limit_mida = 65536}, 1,
       "\"g.net\": File too large",
       [](const fs::path& d, const execucio&) {
         // A ring of 100000 nodes takes over a megabyte, far beyond the 65536 bytes allowed. In
         // contrast with experimenta's CSVs, a failed write here has to leave the previous file
         // whole.
         EXPECT_EQ(llegeix(d / "g.net"), kAntic);
       }},
      {"a name with ESC stays plain text", {},
       {"anell", "10", "-o", "no\x1b[2J/g.net"}, {}, 1,
       "\"no\\x1b[2J/g.net\": No such file or directory", {}},
  };
  executa_casos(GENERA_EXE, "genera_xarxa", casos);
}

TEST(Hostils, Anima) {
  const std::vector<std::string> run = {"m.net", "--protocol", "1",
                                        "--missatges", "5"};
  // Appends a case's own arguments to the common ones. It takes a copy of run, so the cases do not
  // affect each other.
  auto amb = [&](std::vector<std::string> mes) {
    std::vector<std::string> r = run;
    r.insert(r.end(), mes.begin(), mes.end());
    return r;
  };
  const auto neato_lent = [](const fs::path& d) {
    programa_lent(d / "bin", "neato", d / "neato.pid");
  };
  const std::vector<cas> casos = {
      {"the page is --resultats spelt otherwise", {},
       amb({"-o", "p.html", "--resultats", "./p.html"}), {}, 1,
       "--resultats: \"./p.html\" es el mateix fitxer que -o", {}},
      {"the page is the network", {}, amb({"-o", "m.net"}), {}, 1,
       "-o: \"m.net\" es el mateix fitxer que XARXA.net", {}},
      {"--resultats cannot be made: the page is not written either", {},
       amb({"-o", "p.html", "--resultats", "no/r.txt"}), {}, 1,
       "--resultats: no s'ha pogut escriure el fitxer \"no/r.txt\"",
       [](const fs::path& d, const execucio&) {
         // The page could have been written, but the two outputs go together: if one fails,
         // neither may appear.
         EXPECT_FALSE(fs::exists(d / "p.html"));
       }},
      {"no temporary folder is its own failure, not a missing Graphviz",
       [&](const fs::path& d) {
         neato_lent(d);
         // neato is present and only the temporary folder is missing, so the message has to blame
         // the folder. executa_casos then skips its check that the folder is empty.
         fs::remove(d / "tmp");
       },
       amb({"-o", "p.html"}), {.path = "bin"}, 1,
       "no hi ha cap carpeta temporal per a Graphviz", {}},
      {"SIGTERM while Graphviz lays out stops it and removes its folder",
       neato_lent, amb({"-o", "p.html"}),
       {.path = "bin", .atura_quan_hi_ha = "neato.pid"}, 128 + SIGTERM, "",
       [](const fs::path& d, const execucio&) {
         // executa_casos has already checked that tmp is empty, so the folder made for Graphviz is
         // gone as well as the process.
         EXPECT_FALSE(viu(d / "neato.pid"));
         EXPECT_FALSE(fs::exists(d / "p.html"));
       }},
  };
  executa_casos(ANIMA_EXE, "anima_xarxa", casos);
}

}  // namespace

// What every tool does with its files and its process so that it gives the
// console program's guarantees:
// - at start (inicia_eina): descriptors 0-2 open, a file-size limit reported
//   instead of SIGXFSZ, and the clean-up of llegir_fitxer/neteja.h on
//   SIGINT, SIGTERM and SIGHUP (temporary files and folders removed,
//   children killed and reaped, then the conventional status 128 + signal);
// - no output is the same file as an input or another output
//   (comprova_diferents), compared by the files themselves, not by how
//   their names are spelt, before anything is written;
// - each output is written whole through llegir_fitxer::sistema_fitxers::
//   crea or escriu (a temporary file beside it, flushed, renamed), refusing
//   what is not a regular file and a link the system would not follow;
// - an exception that would end a tool (memory, a thread the system
//   refuses) becomes one line and status 1 (protegeix).
//
// Thread safety: comprova_diferents reads the file system; inicia_eina is
// called once, from main, before any thread; protegeix runs its function on
// the calling thread.
#ifndef TOOLS_COMU_SORTIDES_H_
#define TOOLS_COMU_SORTIDES_H_

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace comu {

void inicia_eina();

// A file the tool names on its command line: `etiqueta` says which in an
// error ("--csv", "XARXA.net").
struct fitxer_nomenat {
  std::string etiqueta;
  std::string nom;
};

// What a name leads to: an existing file's device and inode (links
// followed), or, for a file not yet there, its folder's device and inode and
// its own name in that folder. Empty when neither can be known (a folder
// missing on the way): such an output fails when it is written.
struct identitat_fitxer {
  std::int64_t dispositiu = 0;
  std::int64_t inode = 0;
  std::string nom;  // empty for an existing file
  friend bool operator==(const identitat_fitxer&,
                         const identitat_fitxer&) = default;
};
std::optional<identitat_fitxer> identitat_de(const std::string& nom);

// The error line (without the program's name) when an output is the same
// file as an input or as an earlier output; nothing when all differ.
std::optional<std::string> comprova_diferents(
    const std::vector<fitxer_nomenat>& entrades,
    const std::vector<fitxer_nomenat>& sortides);

// Runs `cos` and gives its status; memory running out, a thread or process
// the system will not start, or any other exception, becomes one line on
// `errors` ("PROGRAMA: ...") and status 1.
int protegeix(const std::string& programa, std::ostream& errors,
              const std::function<int()>& cos);

}  // namespace comu

#endif  // TOOLS_COMU_SORTIDES_H_

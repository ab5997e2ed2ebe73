// Other programs, as the tools run them (Graphviz, gnuplot): looked up in
// the folders of a PATH value and started directly, without a shell, so that
// no name or argument is ever read as shell syntax.
//
// Thread safety: troba_programa reads the file system; executa starts a
// process and waits for it. Both may run in several threads at once.
#ifndef TOOLS_COMU_PROCESSOS_H_
#define TOOLS_COMU_PROCESSOS_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace comu {

// The full path of `programa` in the folders of `path` (a PATH value,
// folders separated by ':'; empty folders are skipped), if one of them holds
// an executable regular file of that name. The first such folder wins.
std::optional<std::filesystem::path> troba_programa(const std::string& programa,
                                                    const std::string& path);

// Runs `programa` with `arguments` and no shell between, waiting for it; in
// the folder `carpeta` when one is given, else in this process's. It
// inherits this process's environment and standard streams. While it runs
// it is registered with the clean-up of llegir_fitxer/neteja.h, so a
// SIGINT, SIGTERM or SIGHUP to this process kills and reaps it too (those
// signals are blocked from before the start until it is registered). Gives
// its exit status, the signal that ended it, or the reason it could not be
// started.
struct resultat_execucio {
  int estat = -1;     // the exit status; -1 when it did not exit normally
  int senyal = 0;     // the signal that ended it, when one did
  std::string error;  // why it could not start; empty when it started
};

// How a run that started ended, for an error line: "ha acabat amb l'estat
// 2", "l'ha aturat el senyal 9 (Killed)".
std::string com_ha_acabat(const resultat_execucio& r);
resultat_execucio executa(const std::filesystem::path& programa,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& carpeta = {});

}  // namespace comu

#endif  // TOOLS_COMU_PROCESSOS_H_

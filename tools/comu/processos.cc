/*
 * Finds a program in a PATH value and runs it with posix_spawn, waiting for its end. The delicate
 * part of executa is the order around the start: block the clean-up's signals, spawn, register the
 * child, restore the mask, and only then wait.
 */
#include "tools/comu/processos.h"

#include <spawn.h>
#include <sys/wait.h>

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "llegir_fitxer/neteja.h"

extern char** environ;

namespace comu {

std::optional<std::filesystem::path> troba_programa(const std::string& programa,
                                                    const std::string& path) {
  std::string_view resta = path;
  while (true) {
    const std::size_t fi = resta.find(':');
    // With no ':' left, `fi` is npos and substr takes the rest: "/a::/b" gives "/a", an empty
    // piece and "/b".
    const std::string_view carpeta = resta.substr(0, fi);
    if (!carpeta.empty()) {
      const std::filesystem::path p = std::filesystem::path(carpeta) / programa;
      std::error_code ec;
      // status follows links, so a link to an executable file counts.
      const auto st = std::filesystem::status(p, ec);
      using std::filesystem::perms;
      if (!ec && std::filesystem::is_regular_file(st) &&
          (st.permissions() & (perms::owner_exec | perms::group_exec |
                               perms::others_exec)) != perms::none)
        return p;
    }
    if (fi == std::string_view::npos) return std::nullopt;
    resta.remove_prefix(fi + 1);
  }
}

resultat_execucio executa(const std::filesystem::path& programa,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& carpeta) {
  std::vector<std::string> tots;
  tots.push_back(programa.string());
  tots.insert(tots.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of `tots`, which must not change or go away before the spawn.
  for (std::string& a : tots) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t accions;
  posix_spawn_file_actions_init(&accions);
  if (!carpeta.empty())
    posix_spawn_file_actions_addchdir_np(&accions, carpeta.c_str());
  // The child starts with this thread's mask as it was, and its default
  // actions for the clean-up's signals.
  sigset_t bloquejats, abans;
  sigemptyset(&bloquejats);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&bloquejats, s);
  // A signal that arrives from here on stays pending for this thread until the mask is restored,
  // when the child is already registered.
  pthread_sigmask(SIG_BLOCK, &bloquejats, &abans);
  posix_spawnattr_t atributs;
  posix_spawnattr_init(&atributs);
  posix_spawnattr_setsigmask(&atributs, &abans);
  posix_spawnattr_setsigdefault(&atributs, &bloquejats);
  posix_spawnattr_setflags(&atributs,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // posix_spawn returns its error number, so `err` is read below and not errno.
  const int err = posix_spawn(&pid, tots[0].c_str(), &accions, &atributs,
                              argv.data(), environ);
  posix_spawnattr_destroy(&atributs);
  posix_spawn_file_actions_destroy(&accions);
  llegir_fitxer::registre_neteja registre;
  if (err == 0) registre = llegir_fitxer::registre_neteja(pid);
  pthread_sigmask(SIG_SETMASK, &abans, nullptr);
  if (err != 0)
    return {-1, 0, std::error_code(err, std::generic_category()).message()};
  int estat = 0;
  // A signal handler may interrupt the wait while the child still runs; only EINTR tries again.
  while (waitpid(pid, &estat, 0) < 0) {
    if (errno != EINTR)
      return {-1, 0,
              std::error_code(errno, std::generic_category()).message()};
  }
  // Once reaped, the child's pid may be given to another process, so the registration must not
  // outlast it.
  registre.allibera();
  if (WIFEXITED(estat)) return {WEXITSTATUS(estat), 0, ""};
  return {-1, WIFSIGNALED(estat) ? WTERMSIG(estat) : 0, ""};
}

std::string com_ha_acabat(const resultat_execucio& r) {
  if (r.senyal != 0)
    return "l'ha aturat el senyal " + std::to_string(r.senyal) + " (" +
           strsignal(r.senyal) + ")";
  return "ha acabat amb l'estat " + std::to_string(r.estat);
}

}  // namespace comu

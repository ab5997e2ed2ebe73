#include "tools/comu/processos.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string_view>
#include <system_error>

extern char** environ;

namespace comu {

std::optional<std::filesystem::path> troba_programa(const std::string& programa,
                                                    const std::string& path) {
  std::string_view resta = path;
  while (true) {
    const std::size_t fi = resta.find(':');
    const std::string_view carpeta = resta.substr(0, fi);
    if (!carpeta.empty()) {
      const std::filesystem::path p = std::filesystem::path(carpeta) / programa;
      std::error_code ec;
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
  for (std::string& a : tots) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t accions;
  posix_spawn_file_actions_init(&accions);
  if (!carpeta.empty())
    posix_spawn_file_actions_addchdir_np(&accions, carpeta.c_str());
  pid_t pid = 0;
  const int err = posix_spawn(&pid, tots[0].c_str(), &accions, nullptr,
                              argv.data(), environ);
  posix_spawn_file_actions_destroy(&accions);
  if (err != 0)
    return {-1, std::error_code(err, std::generic_category()).message()};
  int estat = 0;
  while (waitpid(pid, &estat, 0) < 0) {
    if (errno != EINTR)
      return {-1, std::error_code(errno, std::generic_category()).message()};
  }
  return {WIFEXITED(estat) ? WEXITSTATUS(estat) : -1, ""};
}

}  // namespace comu

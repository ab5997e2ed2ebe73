// experimenta's command line: the options read into an `ordre`, each bad
// argument refused with one line that names it, and the help text.
//
// Thread safety: pure functions.
#ifndef TOOLS_EXPERIMENTA_ARGUMENTS_H_
#define TOOLS_EXPERIMENTA_ARGUMENTS_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace experimenta {

inline constexpr char kNomPrograma[] = "experimenta";

// The most runs one sweep may make (networks x protocols x message counts x
// repetitions).
inline constexpr std::int64_t kMaxExecucions = 10'000'000;

// Bad input, tagged with the argument at fault ("--protocol", "XARXA.net"...).
// what() is "ARGUMENT: explanation".
class error_arguments : public std::runtime_error {
 public:
  error_arguments(const std::string& argument, const std::string& explicacio)
      : std::runtime_error(argument + ": " + explicacio) {}
};

struct ordre {
  std::vector<std::int32_t> protocols{1, 2};
  std::vector<std::int32_t> missatges{100};
  std::int64_t repeticions = 10;
  std::uint64_t llavor = 1;
  unsigned fils = 0;      // workers per run; 0: one per usable processor
  std::string csv;        // empty: not written
  std::string csv_nodes;  // empty: not written
  std::string grafics;    // folder; empty: no plots
  std::string sortida;    // folder; empty: no per-run files
  std::vector<std::string> xarxes;
  bool ajuda = false;
};

// Parses the arguments after the program name; throws error_arguments.
// Every list is non-empty and free of repeats; the last repetition's seed
// fits in 64 bits; the sweep makes at most kMaxExecucions runs; --csv and
// --csv-nodes are spelt differently (escombra compares the files themselves).
ordre analitza_arguments(const std::vector<std::string>& arguments);

std::string text_ajuda();

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_ARGUMENTS_H_

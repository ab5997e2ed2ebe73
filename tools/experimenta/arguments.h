// experimenta's command line: the options read into an `ordre`, each bad
// argument refused with one line that names it, and the help text.
//
// Thread safety: pure functions.
#ifndef TOOLS_EXPERIMENTA_ARGUMENTS_H_
#define TOOLS_EXPERIMENTA_ARGUMENTS_H_

#include <cstdint>
#include <optional>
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

// A family of networks made in-process by genera_xarxa's generators
// (--genera FAMILIA:NODES[,NODES...][:PARAMETRE]): one network per size.
struct familia_generada {
  std::string familia;
  std::vector<std::int32_t> nodes;
  std::optional<std::string> parametre;
};

// The K-th of N shards of a sweep (--tros K/N): the runs k - 1, k - 1 + n,
// k - 1 + 2n... of the whole sweep's order.
struct tros {
  std::int64_t k = 1;
  std::int64_t n = 1;
};

struct ordre {
  std::vector<std::int32_t> protocols{1, 2};
  std::vector<std::int32_t> missatges{100};
  std::int64_t repeticions = 10;
  std::uint64_t llavor = 1;
  unsigned fils = 1;      // workers per run
  // A message still travelling after this many hand-offs is lost; 0: no
  // limit (a run with a message that could never arrive is refused).
  std::int64_t limit_salts = 0;
  std::string csv;            // empty: not written
  std::string csv_nodes;      // empty: not written
  std::string csv_missatges;  // empty: not written
  std::string grafics;        // folder; empty: no plots
  std::string sortida;        // folder; empty: no per-run files
  std::vector<std::string> xarxes;  // network files, run first
  std::vector<familia_generada> generades;  // then these, in order
  std::uint64_t llavor_xarxa = 1;           // the generators' seed
  bool continua = false;  // keep the runs already in the CSV files
  tros part;
  // --uneix: the runs CSV files of a sweep's shards, in shard order; the
  // sweep is not run, its rows are joined into `csv`.
  std::vector<std::string> uneix;
  bool ajuda = false;
};

// Parses the arguments after the program name; throws error_arguments.
// Every list is non-empty and free of repeats; the last repetition's seed
// fits in 64 bits; the sweep makes at most kMaxExecucions runs; the CSV
// files are spelt differently (escombra compares the files themselves);
// --continua has a --csv to continue; --uneix has its --csv and no network.
ordre analitza_arguments(const std::vector<std::string>& arguments);

std::string text_ajuda();

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_ARGUMENTS_H_

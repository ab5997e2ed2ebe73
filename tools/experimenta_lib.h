// experimenta: sweeps of whole simulations run in-process, over networks,
// protocols, message counts and seeds; per-run and per-node tables (CSV),
// a summary per configuration with 95 % confidence intervals, and plots
// drawn by gnuplot.
//
// Thread safety: the parsing, CSV and statistics functions are pure.
// executa_una may run in several threads at once. executa_linia_ordres runs
// one sweep; it starts the runs' threads and gnuplot's processes and waits
// for all of them before it returns.
#ifndef TOOLS_EXPERIMENTA_LIB_H_
#define TOOLS_EXPERIMENTA_LIB_H_

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "trameliquorvand/trameliquorvand.h"

namespace experimenta {

// --- The command line --------------------------------------------------------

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
ordre analitza_arguments(const std::vector<std::string>& arguments);

std::string text_ajuda();

// --- CSV ---------------------------------------------------------------------

// One field: as it is, or between double quotes with its quotes doubled when
// it holds a comma, a double quote, a CR or an LF.
std::string camp_csv(std::string_view camp);

// The fields joined by commas, ended by CRLF.
std::string fila_csv(const std::vector<std::string>& camps);

inline constexpr char kCapcaleraCsv[] =
    "xarxa,nodes,arestes,protocol,missatges,llavor,fils,estat,lliurats,salts,"
    "distancia_maxima,distancia_mitjana,segons,salts_per_segon,motiu";
inline constexpr char kCapcaleraCsvNodes[] =
    "xarxa,protocol,missatges,llavor,node,rang,mis_origen,mis_intermediari,"
    "mis_desti";

// --- Statistics --------------------------------------------------------------

// The value t with P(|T| <= t) = 0.95 for Student's t with `graus` degrees of
// freedom. REQUIRES: graus >= 1.
double t_student_95(std::int64_t graus);

struct estadistica {
  std::size_t n = 0;
  double mitjana = 0.0;
  double desviacio = 0.0;  // the sample standard deviation (n - 1)
  // Half the width of the 95 % confidence interval of the mean; empty when
  // n < 2.
  std::optional<double> semiinterval;
};

// REQUIRES: !valors.empty().
estadistica calcula_estadistica(const std::vector<double>& valors);

// --- One run -----------------------------------------------------------------

struct execucio {
  trameliquorvand::resum_execucio resum;
  double segons = 0.0;
  std::string consola;                   // the console text, when kept
  std::optional<std::string> resultats;  // resultats.txt, when kept and made
};

// The name the network is given inside a run; the program's error lines are
// given back with the user's path in its place.
inline constexpr char kNomXarxaInterna[] = "xarxa.net";

// Runs the program once on the network text `xarxa`, answering its dialogue
// and both key waits. Keeps the console text and resultats.txt only when
// `guarda_text`.
execucio executa_una(const std::string& xarxa, std::int32_t protocol,
                     std::int32_t missatges, std::uint64_t llavor,
                     unsigned fils, bool guarda_text);

// --- The sweep ---------------------------------------------------------------

struct context {
  std::string path;            // where gnuplot is looked for (a PATH value)
  bool barra_progres = false;  // draw the progress bar on `errors`
};

// The whole tool. Returns the exit status: 0 done; 1 a network refused, a run
// that failed or a file not written (the sweep goes on without them); 2 bad
// arguments; 3 the plots' data and scripts written but gnuplot missing or
// failing.
int executa_linia_ordres(const std::vector<std::string>& arguments,
                         const context& c, std::ostream& sortida,
                         std::ostream& errors);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_LIB_H_

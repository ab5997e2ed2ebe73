// What lets a sweep be stopped, continued and split: its CSV files written
// row by row as the runs end (each write whole and flushed), and read back
// (the whole records of a file cut anywhere, and a run's figures from its
// row) to continue a sweep or to join its shards.
//
// Thread safety: an escriptor_files belongs to one thread (the sweep's);
// the rest are pure functions.
#ifndef TOOLS_EXPERIMENTA_REPRESA_H_
#define TOOLS_EXPERIMENTA_REPRESA_H_

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/experimenta/execucio.h"
#include "trameliquorvand/simula.h"

namespace experimenta {

// A CSV file of the sweep, written as its runs end. The sweep flushes it
// after the rows it writes, before it looks for a signal, so a sweep
// stopped there leaves whole rows (and one killed mid-write a cut row that
// --continua drops).
class escriptor_files {
 public:
  // Opens `nom` for the option `opcio`: new, with `capcalera` and CRLF, when
  // `conserva` is empty; otherwise cut back to its first `conserva` bytes
  // (its header and the rows kept) and opened at their end. Throws
  // base::error_programa naming `opcio` and the file when the system will
  // not have it written (a link in a shared folder it would not follow,
  // anything but a regular file, an open that fails), error_arguments when
  // the rows kept cannot be cut back to.
  escriptor_files(const std::string& nom, const std::string& opcio,
                  const char* capcalera, std::optional<std::uint64_t> conserva);

  // Appends `files` (whole rows); false once a write failed.
  bool escriu(std::string_view files);
  // Hands what was written to the system; false once a write failed.
  bool buida();
  // Closes the file; false when some write or the close failed.
  bool tanca();
  const std::string& nom() const { return nom_; }

 private:
  std::string nom_;
  std::ofstream f_;
};

// One whole record of a CSV file, its fields unquoted, and the offset just
// past its CRLF.
struct registre_csv {
  std::vector<std::string> camps;
  std::uint64_t fi = 0;
};

// The whole records at the start of `text` (RFC 4180, CRLF-ended), up to the
// first one that is cut short or malformed (a file stopped mid-write).
std::vector<registre_csv> registres_csv(std::string_view text);

// The fields of a header line such as kCapcaleraCsv.
std::vector<std::string> camps_capcalera(std::string_view capcalera);

// The file's text; empty when there is none. Throws error_arguments naming
// `opcio` when it exists but cannot be read.
std::optional<std::string> llegeix_si_hi_es(const std::string& nom,
                                            const std::string& opcio);

// A runs row read back (columns of kCapcaleraCsv).
struct fila_llegida {
  std::vector<std::string> camps;
  trameliquorvand::resum_execucio resum;  // the figures the summary uses
  double segons = 0.0;
};

// The row's figures; empty when the row is not one this tool writes (its
// field count, its estat or a number that does not read).
std::optional<fila_llegida> llegeix_fila(const std::vector<std::string>& camps);

// The index of each column of kCapcaleraCsv, kCapcaleraCsvNodes and
// kCapcaleraCsvMissatges that the readers use.
namespace columna {
inline constexpr std::size_t xarxa = 0, nodes = 1, arestes = 2, protocol = 3,
                             missatges = 4, llavor = 5, fils = 6, estat = 7,
                             lliurats = 8, salts = 9, distancia_maxima = 10,
                             segons = 12, perduts = 15, fitxer = 17,
                             limit_salts = 18;
// In the nodes' and the messages' files: xarxa, protocol, missatges and
// llavor first, then their own.
inline constexpr std::size_t protocol_fila = 1, missatges_fila = 2,
                             llavor_fila = 3;
inline constexpr std::size_t node = 4, rang = 5, mis_origen = 6,
                             mis_intermediari = 7, mis_desti = 8;
inline constexpr std::size_t estat_missatge = 7, salts_missatge = 8,
                             cami_minim = 9;
}  // namespace columna

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_REPRESA_H_

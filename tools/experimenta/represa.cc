/*
 * Appends CSV rows through a stream whose failures persist, and parses such files back into
 * records and typed figures. To continue a file, its text goes from llegeix_si_hi_es to
 * registres_csv, whose `fi` offsets say how many bytes are whole; an escriptor_files given that
 * count as `conserva` cuts the rest and appends after it. llegeix_fila then turns one record's
 * fields into a run's figures. The parsers answer damaged text with a shorter or empty result,
 * while the file operations that open or read throw.
 */
#include "tools/experimenta/represa.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "base/error.h"
#include "llegir_fitxer/fitxers.h"
#include "tools/comu/nombres.h"
#include "tools/experimenta/arguments.h"

namespace experimenta {

escriptor_files::escriptor_files(const std::string& nom,
                                 const std::string& opcio,
                                 const char* capcalera,
                                 std::optional<std::uint64_t> conserva)
    : nom_(nom) {
  // As every output: a link the system would not follow in a shared folder
  // is refused, and so is anything but a regular file (a FIFO would block
  // the sweep for ever, a device would take its rows). These are the
  // system's refusals, not the command line's: base::error_programa.
  const std::string no_es_pot = "no es pot " +
                                std::string(conserva ? "obrir" : "crear") +
                                " el fitxer " + base::cita(nom) + ": ";
  // Asked before any resize or open, so a refused path is left untouched: opening with trunc would
  // already have emptied it.
  const llegir_fitxer::desti_enllacos d = llegir_fitxer::desti_sortida(nom);
  if (!d.refus.empty())
    throw base::error_programa(opcio + ": " + no_es_pot + d.refus);
  if (conserva) {
    std::error_code ec;
    // The cut comes before the open, so that append mode starts right after the last kept row.
    // `conserva` must not exceed the file's size, because resize_file would lengthen the file with
    // zero bytes.
    std::filesystem::resize_file(nom, *conserva, ec);
    if (ec)
      throw error_arguments(opcio, "no es pot escurçar el fitxer " +
                                       base::cita(nom) + ": " + ec.message());
    f_.open(nom, std::ios::binary | std::ios::app);
  } else {
    f_.open(nom, std::ios::binary | std::ios::trunc);
  }
  if (!f_) throw base::error_programa(opcio + ": " + no_es_pot + std::strerror(errno));
  // A kept file has its header within its first `conserva` bytes. The test is on the optional, so
  // a `conserva` of 0 still counts as a kept file and gets no header. A failed header write does
  // not throw here; it stays in the stream's state and the next escriu or buida returns false.
  if (!conserva) {
    f_ << capcalera << "\r\n";
    f_.flush();
  }
}

bool escriptor_files::escriu(std::string_view files) {
  f_.write(files.data(), static_cast<std::streamsize>(files.size()));
  return static_cast<bool>(f_);
}

bool escriptor_files::buida() {
  f_.flush();
  return static_cast<bool>(f_);
}

// May be called again: once closed, it returns the state left by the earlier writes and close.
bool escriptor_files::tanca() {
  if (!f_.is_open()) return static_cast<bool>(f_);
  f_.close();
  return static_cast<bool>(f_);
}

// Parses one record per outer turn and returns what it has at the first flaw, so the result is
// always a prefix of the file. For "a,b\r\nc,d" it gives one record with fi = 5; "c,d" has no CRLF
// and is dropped.
std::vector<registre_csv> registres_csv(std::string_view text) {
  std::vector<registre_csv> r;
  std::size_t i = 0;
  while (i < text.size()) {
    registre_csv reg;
    std::string camp;
    // Tells a record ended by its CRLF from text that runs out just after a comma, as in "a,",
    // where the inner loop ends without reaching any return.
    bool acabat = false;
    while (i < text.size()) {
      if (text[i] == '"') {
        bool tancat = false;
        for (++i; i < text.size(); ++i) {
          if (text[i] != '"') {
            camp += text[i];
          } else if (i + 1 < text.size() && text[i + 1] == '"') {
            camp += '"';
            ++i;
          } else {
            tancat = true;
            ++i;
            break;
          }
        }
        if (!tancat) return r;  // cut inside a quoted field
      }
      while (i < text.size() && text[i] != ',' && text[i] != '\r') {
        if (text[i] == '"' || text[i] == '\n') return r;  // malformed
        camp += text[i++];
      }
      if (i >= text.size()) return r;  // cut before its CRLF
      reg.camps.push_back(std::move(camp));
      camp.clear();
      if (text[i] == ',') {
        ++i;
        continue;
      }
      if (i + 1 >= text.size() || text[i + 1] != '\n') return r;
      i += 2;
      acabat = true;
      break;
    }
    if (!acabat) return r;
    // Set only after the CRLF is consumed, so cutting the file at `fi` leaves it ending on a whole
    // record.
    reg.fi = i;
    r.push_back(std::move(reg));
  }
  return r;
}

// Splits at every comma with no regard for quotes, so it suits plain column names only. An empty
// line gives no fields, and a trailing comma adds no empty last one.
std::vector<std::string> camps_capcalera(std::string_view capcalera) {
  std::vector<std::string> r;
  std::string camp;
  std::istringstream in{std::string(capcalera)};
  while (std::getline(in, camp, ',')) r.push_back(camp);
  return r;
}

// An existing but empty file gives an empty string, not nullopt: inserting an empty buffer sets
// the fail bit of `text`, while the test below looks at `f`.
std::optional<std::string> llegeix_si_hi_es(const std::string& nom,
                                            const std::string& opcio) {
  std::error_code ec;
  if (!std::filesystem::exists(nom, ec)) return std::nullopt;
  std::ifstream f(nom, std::ios::binary);
  std::ostringstream text;
  text << f.rdbuf();
  if (!f || !std::filesystem::is_regular_file(nom, ec))
    throw error_arguments(opcio, "no es pot llegir el fitxer " +
                                     base::cita(nom));
  return std::move(text).str();
}

std::optional<fila_llegida> llegeix_fila(
    const std::vector<std::string>& camps) {
  using trameliquorvand::resum_execucio;
  // limit_salts is the last column, index 18, so a row must have exactly 19 fields; this also
  // makes every index below valid.
  if (camps.size() != columna::limit_salts + 1) return std::nullopt;
  fila_llegida f;
  f.camps = camps;
  resum_execucio& r = f.resum;
  const std::string& estat = camps[columna::estat];
  if (estat == "ok")
    r.resultat = resum_execucio::estat::ok;
  else if (estat == "refusat")
    r.resultat = resum_execucio::estat::refusat;
  else
    return std::nullopt;
  // Each count goes from its column straight to its field in the summary; one that does not read
  // or is negative rejects the whole row.
  for (const auto& [c, desti] :
       {std::pair{columna::missatges, &r.generats},
        std::pair{columna::lliurats, &r.lliurats},
        std::pair{columna::salts, &r.salts},
        std::pair{columna::distancia_maxima, &r.distancia_maxima},
        std::pair{columna::perduts, &r.perduts}}) {
    const auto v = comu::enter(camps[c]);
    if (!v || *v < 0) return std::nullopt;
    *desti = *v;
  }
  try {
    // stod stops at the first character it cannot use, so the count read is compared with the
    // field's length: "1.5x" reads 3 of 4 characters and is rejected. Text with no number, or one
    // out of range, throws instead.
    std::size_t llegits = 0;
    f.segons = std::stod(camps[columna::segons], &llegits);
    if (llegits != camps[columna::segons].size()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return f;
}

}  // namespace experimenta

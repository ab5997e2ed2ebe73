// Where the program's files live: the network file it reads and the results
// file it writes. The disk version resolves names against one folder; tests
// use the in-memory version to feed files and to make opens and writes fail.
//
// A file is read through an open handle, a block at a time, so reading never
// holds more of a file than the caller asks for. Only regular files are
// opened (links followed): a folder, a device, a FIFO or a socket is refused
// before anything is read, naming what it is. Each open also gives the
// file's identity, which changes when the file does, so a caller reading a
// file twice can tell whether it is still the same.
//
// A file is written whole: into a temporary file beside it that is flushed
// to the disk and then renamed over the old one, so a failed write leaves
// the old file as it was and no partial file behind (see sistema_disc). The
// temporary file is registered with the clean-up of neteja.h, so a run
// ended by SIGINT, SIGTERM or SIGHUP removes it too. A symbolic link is
// followed only where the system would let this user follow it
// (segueix_enllacos).
//
// Thread safety: sistema_disc is safe from any thread; sistema_memoria takes
// its own lock around every call. A fitxer_entrada belongs to one reader.
#ifndef LLEGIR_FITXER_FITXERS_H_
#define LLEGIR_FITXER_FITXERS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/sincronitzacio.h"

namespace llegir_fitxer {

// One file open for reading, read front to back.
class fitxer_entrada {
 public:
  virtual ~fitxer_entrada() = default;
  // Reads up to `n` bytes into `desti` and returns how many; 0 only at the
  // end of the file. Throws base::error_programa when the system cannot read.
  virtual std::size_t llegeix(char* desti, std::size_t n) = 0;
};

// What tells one state of a file from another: on disk its device, inode,
// size and modification and change times; in memory a version count.
struct identitat {
  std::array<std::int64_t, 6> valors{};
  friend bool operator==(const identitat&, const identitat&) = default;
};

struct obertura {
  enum class estat {
    oberta,
    no_existeix,
    sense_permis,   // the system refused: `motiu` says why
    no_regular,     // `motiu` names what it is instead ("una carpeta")
    no_es_pot_obrir  // any other refusal: `motiu` says why
  };
  estat resultat = estat::oberta;
  std::unique_ptr<fitxer_entrada> fitxer;  // when oberta
  identitat id;                            // when oberta
  std::string motiu;
};

// The whole content of a file, for the small files the tools read.
struct lectura {
  enum class estat { llegit, no_existeix, no_es_pot_obrir };
  estat resultat = estat::llegit;
  std::string contingut;  // the whole file when llegit
  std::string motiu;      // why it could not be opened, otherwise
};

// A file being written whole, front to back: the bytes go into a temporary
// file; confirma() makes them the file. Destroyed without a successful
// confirma(), it leaves the file as it was and no temporary file behind.
class escriptura {
 public:
  virtual ~escriptura() = default;
  // Appends `text`. Returns the system's reason on a failure; after one,
  // every later call fails with it too.
  virtual std::optional<std::string> escriu(std::string_view text) = 0;
  // Flushes and puts the file in place of the old one; the reason when it
  // could not (then nothing is replaced).
  virtual std::optional<std::string> confirma() = 0;
};

struct creacio {
  std::unique_ptr<escriptura> fitxer;  // null when refused
  std::string motiu;                   // why, when refused
};

class sistema_fitxers {
 public:
  virtual ~sistema_fitxers() = default;
  // Opens `nom` for reading, if it is a regular file.
  virtual obertura obre(const std::string& nom) = 0;
  // Creates or replaces `nom` with `contingut`. Returns the system's reason
  // when the file could not be written completely, nothing on success.
  virtual std::optional<std::string> escriu(const std::string& nom,
                                            const std::string& contingut) = 0;

  // Starts writing `nom` whole, for outputs too large or too slow to hold
  // in memory first. By default the bytes are kept in memory and handed to
  // escriu() by confirma(). sistema_disc streams them into the temporary
  // file and refuses, before anything is written, a name that is a folder
  // or another file that is not regular (a FIFO, a device), a file the user
  // may not write, a link the system would not let it follow, and a folder
  // that takes no new file: an output made with crea() is always replaced
  // whole or not at all.
  virtual creacio crea(const std::string& nom);

  // Opens and reads the whole file. The causes obre() tells apart that
  // lectura has no name for come as no_es_pot_obrir with their reason.
  lectura llegeix(const std::string& nom);
};

// A file held in memory, read in blocks like a file on disk.
class entrada_text : public fitxer_entrada {
 public:
  explicit entrada_text(std::string text) : text_(std::move(text)) {}
  std::size_t llegeix(char* desti, std::size_t n) override;

 private:
  const std::string text_;
  std::size_t pos_ = 0;
};

// Writing, on disk:
// - `nom` is written through a temporary file in its own folder, flushed
//   (fsync) and renamed over it; a failure removes the temporary file and
//   leaves any earlier `nom` untouched.
// - When `nom` is a symbolic link, its target is replaced, and the link
//   stays; but a link in a folder that everyone may write and that has the
//   sticky bit (/tmp), owned neither by this user nor by the folder's
//   owner, is refused and nothing is touched: the rule by which the system
//   itself follows links there (Linux's fs.protected_symlinks), so that
//   another user's link cannot make this one replace a file of its choice.
// - When the folder does not let a temporary file be made (no write
//   permission, read-only) but `nom` itself exists and is writable, `nom` is
//   rewritten in place: then a failure half way can leave it cut.
// - An existing `nom` that is not a regular file (/dev/null, say) is written
//   in place, never replaced.
// - An existing `nom` the user may not write is refused (EACCES), as a
//   rewrite in place would be.
// - The new file keeps the old one's permissions; a new one gets the usual
//   permissions of a created file (0666 less the umask).
class sistema_disc : public sistema_fitxers {
 public:
  // Relative names are taken from `carpeta`.
  explicit sistema_disc(std::filesystem::path carpeta)
      : carpeta_(std::move(carpeta)) {}
  obertura obre(const std::string& nom) override;
  std::optional<std::string> escriu(const std::string& nom,
                                    const std::string& contingut) override;
  creacio crea(const std::string& nom) override;

 private:
  const std::filesystem::path carpeta_;  // constant after construction
};

// Where `cami` ends after following its symbolic links (at most 40, as the
// system does), or why a link on the way is not followed: a link in a
// sticky folder that everyone may write, owned neither by the effective
// user nor by the folder's owner. `cami` itself when it is no link or does
// not exist.
struct desti_enllacos {
  std::filesystem::path cami;
  std::string refus;  // empty when followed
};
desti_enllacos segueix_enllacos(std::filesystem::path cami);

// Where an output named `cami` is written, its links followed by the
// system's rule, or why it may not be written there: a link that rule would
// not follow, or an existing file that is not regular ("es una canonada
// (FIFO), no un fitxer regular"). The check every output that replaces or
// appends to a file makes first.
desti_enllacos desti_sortida(std::filesystem::path cami);

// Makes a write past the file-size limit (ulimit -f) fail with its error
// (EFBIG, "File too large") instead of ending the process with SIGXFSZ, so
// the program can report it. Process-wide; call once at start.
void ignora_limit_de_mida();

class sistema_memoria : public sistema_fitxers {
 public:
  void posa(const std::string& nom, std::string contingut);
  std::optional<std::string> contingut(const std::string& nom) const;

  // Fault seams. Later writes of `nom` fail with `motiu`, leaving its
  // content as it was.
  void fes_fallar_escriptura(const std::string& nom, std::string motiu);
  // Later opens of `nom` end in `resultat` (not oberta) with `motiu`.
  void fes_fallar_obertura(const std::string& nom, obertura::estat resultat,
                           std::string motiu);
  // The next open of `nom` reads its content as it is; then the content
  // becomes `nou`, as if the file were rewritten between two reads.
  void canvia_despres_d_obrir(const std::string& nom, std::string nou);

  obertura obre(const std::string& nom) override;
  std::optional<std::string> escriu(const std::string& nom,
                                    const std::string& contingut) override;

 private:
  struct fitxer {
    std::string contingut;
    std::int64_t versio = 0;
  };
  struct fallada_obertura {
    obertura::estat resultat;
    std::string motiu;
  };

  mutable base::mutex mutex_;
  std::map<std::string, fitxer> fitxers_ GUARDED_BY(mutex_);
  std::map<std::string, std::string> falles_ GUARDED_BY(mutex_);
  std::map<std::string, fallada_obertura> falles_obertura_ GUARDED_BY(mutex_);
  std::map<std::string, std::string> canvis_ GUARDED_BY(mutex_);
  std::int64_t versions_ GUARDED_BY(mutex_) = 0;
};

}  // namespace llegir_fitxer

#endif  // LLEGIR_FITXER_FITXERS_H_

// Where the program's files live: the network file it reads and the results
// file it writes. The disk version resolves names against one folder; tests
// use the in-memory version to feed files and to make writes fail.
//
// Thread safety: sistema_disc is safe from any thread; sistema_memoria takes
// its own lock (mutex_) around every call.
#ifndef LLEGIR_FITXER_FITXERS_H_
#define LLEGIR_FITXER_FITXERS_H_

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/sincronitzacio.h"

namespace llegir_fitxer {

struct lectura {
  enum class estat { llegit, no_existeix, no_es_pot_obrir };
  estat resultat = estat::llegit;
  std::string contingut;  // the whole file when llegit
  std::string motiu;      // why it could not be opened, otherwise
};

class sistema_fitxers {
 public:
  virtual ~sistema_fitxers() = default;
  // The whole content of the file called `nom`.
  virtual lectura llegeix(const std::string& nom) = 0;
  // Creates or replaces `nom` with `contingut`. Returns the reason when the
  // file could not be created or written completely, nothing on success.
  virtual std::optional<std::string> escriu(const std::string& nom,
                                            const std::string& contingut) = 0;
};

class sistema_disc : public sistema_fitxers {
 public:
  // Relative names are taken from `carpeta`.
  explicit sistema_disc(std::filesystem::path carpeta)
      : carpeta_(std::move(carpeta)) {}
  lectura llegeix(const std::string& nom) override;
  std::optional<std::string> escriu(const std::string& nom,
                                    const std::string& contingut) override;

 private:
  const std::filesystem::path carpeta_;  // constant after construction
};

class sistema_memoria : public sistema_fitxers {
 public:
  void posa(const std::string& nom, std::string contingut);
  // Later writes of `nom` fail with `motiu`.
  void fes_fallar_escriptura(const std::string& nom, std::string motiu);
  std::optional<std::string> contingut(const std::string& nom) const;

  lectura llegeix(const std::string& nom) override;
  std::optional<std::string> escriu(const std::string& nom,
                                    const std::string& contingut) override;

 private:
  mutable base::mutex mutex_;
  std::map<std::string, std::string> fitxers_ GUARDED_BY(mutex_);
  std::map<std::string, std::string> falles_ GUARDED_BY(mutex_);
};

}  // namespace llegir_fitxer

#endif  // LLEGIR_FITXER_FITXERS_H_

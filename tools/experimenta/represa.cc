#include "tools/experimenta/represa.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/error.h"
#include "llegir_fitxer/fitxers.h"
#include "tools/comu/nombres.h"
#include "tools/experimenta/arguments.h"

namespace experimenta {

namespace {

std::string motiu_errno(int num) {
  return num != 0 ? std::generic_category().message(num)
                  : std::string("error d'entrada o sortida");
}

// What a file that is not regular is, with its article.
const char* tipus_de(mode_t mode) {
  if (S_ISDIR(mode)) return "una carpeta";
  if (S_ISCHR(mode)) return "un dispositiu de caracters";
  if (S_ISBLK(mode)) return "un dispositiu de blocs";
  if (S_ISFIFO(mode)) return "una canonada (FIFO)";
  if (S_ISSOCK(mode)) return "un socol";
  return "un fitxer especial";
}

}  // namespace

escriptor_files::escriptor_files(const std::string& nom,
                                 const std::string& opcio,
                                 const char* capcalera,
                                 std::optional<std::uint64_t> conserva)
    : nom_(nom) {
  auto refusa = [&](const std::string& motiu) {
    throw error_sortida(opcio + ": no es pot " +
                        (conserva ? "continuar" : "crear") + " el fitxer " +
                        base::cita(nom) + ": " + motiu);
  };
  const llegir_fitxer::desti_enllacos d = llegir_fitxer::segueix_enllacos(nom);
  if (!d.refus.empty()) refusa(d.refus);
  struct stat st;
  if (::stat(d.cami.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    refusa(std::string("es ") + tipus_de(st.st_mode) +
           ", no un fitxer regular");
  fd_ = ::open(d.cami.c_str(),
               O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY |
                   (conserva ? O_APPEND : O_TRUNC),
               0666);
  if (fd_ < 0) refusa(motiu_errno(errno));
  if (conserva) {
    if (::ftruncate(fd_, static_cast<off_t>(*conserva)) != 0) {
      const int e = errno;
      ::close(fd_);
      fd_ = -1;
      refusa(motiu_errno(e));
    }
  } else {
    escriu(std::string(capcalera) + "\r\n");
    if (auto motiu = buida()) refusa(*motiu);
  }
}

escriptor_files::~escriptor_files() {
  if (fd_ >= 0) ::close(fd_);
}

void escriptor_files::escriu(std::string_view files) { pendent_ += files; }

std::optional<std::string> escriptor_files::buida() {
  std::size_t fet = 0;
  while (!error_ && fet < pendent_.size()) {
    const ssize_t n =
        ::write(fd_, pendent_.data() + fet, pendent_.size() - fet);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      error_ = motiu_errno(n < 0 ? errno : 0);
    else
      fet += static_cast<std::size_t>(n);
  }
  pendent_.clear();
  return error_;
}

std::optional<std::string> escriptor_files::tanca() {
  buida();
  if (fd_ >= 0) {
    if (::close(fd_) != 0 && !error_) error_ = motiu_errno(errno);
    fd_ = -1;
  }
  return error_;
}

std::vector<registre_csv> registres_csv(std::string_view text) {
  std::vector<registre_csv> r;
  std::size_t i = 0;
  while (i < text.size()) {
    registre_csv reg;
    std::string camp;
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
    reg.fi = i;
    r.push_back(std::move(reg));
  }
  return r;
}

std::vector<std::string> camps_capcalera(std::string_view capcalera) {
  std::vector<std::string> r;
  std::string camp;
  std::istringstream in{std::string(capcalera)};
  while (std::getline(in, camp, ',')) r.push_back(camp);
  return r;
}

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
    std::size_t llegits = 0;
    f.segons = std::stod(camps[columna::segons], &llegits);
    if (llegits != camps[columna::segons].size()) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return f;
}

}  // namespace experimenta

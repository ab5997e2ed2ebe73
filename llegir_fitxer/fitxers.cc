#include "llegir_fitxer/fitxers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "base/error.h"
#include "base/frases.h"
#include "llegir_fitxer/neteja.h"

namespace llegir_fitxer {
namespace {

// What a file that is not regular is, with its article.
const char* tipus_de(mode_t mode) {
  if (S_ISDIR(mode)) return "una carpeta";
  if (S_ISCHR(mode)) return "un dispositiu de caracters";
  if (S_ISBLK(mode)) return "un dispositiu de blocs";
  if (S_ISFIFO(mode)) return "una canonada (FIFO)";
  if (S_ISSOCK(mode)) return "un socol";
  return "un fitxer especial";
}

std::string motiu_errno(int num) {
  return num != 0 ? std::generic_category().message(num)
                  : std::string("error d'entrada o sortida");
}

identitat identitat_de(const struct stat& st) {
  return {{static_cast<std::int64_t>(st.st_dev),
           static_cast<std::int64_t>(st.st_ino),
           static_cast<std::int64_t>(st.st_size),
           static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
               st.st_mtim.tv_nsec,
           static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 +
               st.st_ctim.tv_nsec,
           0}};
}

obertura refus(obertura::estat e, std::string motiu) {
  obertura o;
  o.resultat = e;
  o.motiu = std::move(motiu);
  return o;
}

// Why an open or a stat failed, as the reader tells the causes apart.
obertura refus_errno(int num) {
  switch (num) {
    case ENOENT:
    case ENOTDIR:
      return refus(obertura::estat::no_existeix, {});
    case EACCES:
    case EPERM:
      return refus(obertura::estat::sense_permis, motiu_errno(num));
    default:
      return refus(obertura::estat::no_es_pot_obrir, motiu_errno(num));
  }
}

// Closes on destruction.
class descriptor {
 public:
  explicit descriptor(int fd = -1) : fd_(fd) {}
  ~descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  descriptor(descriptor&& o) noexcept : fd_(o.solta()) {}
  descriptor& operator=(descriptor&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = o.solta();
    }
    return *this;
  }
  int get() const { return fd_; }
  // Gives the descriptor up without closing it.
  int solta() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; returns the errno of a failed close, 0 otherwise.
  int tanca() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

class entrada_disc : public fitxer_entrada {
 public:
  entrada_disc(int fd, std::string nom) : fd_(fd), nom_(std::move(nom)) {}
  std::size_t llegeix(char* desti, std::size_t n) override {
    for (;;) {
      const ssize_t r = ::read(fd_.get(), desti, n);
      if (r >= 0) return static_cast<std::size_t>(r);
      if (errno == EINTR) continue;
      throw base::error_programa(
          base::frases::no_es_pot_llegir(nom_, motiu_errno(errno)));
    }
  }

 private:
  descriptor fd_;
  const std::string nom_;
};

// Writes all of `text`; returns the errno of the first failure, 0 on
// success.
int escriu_tot(int fd, std::string_view text) {
  const char* p = text.data();
  std::size_t resta = text.size();
  while (resta > 0) {
    const ssize_t r = ::write(fd, p, resta);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) return EIO;
    p += r;
    resta -= static_cast<std::size_t>(r);
  }
  return 0;
}

// Writes, flushes to the disk and closes fd; the errno of the first failure.
int escriu_i_tanca(descriptor& fd, const std::string& text) {
  if (int e = escriu_tot(fd.get(), text)) return e;
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return fd.tanca();
}

std::atomic<unsigned> temporals{0};

// A new temporary file beside `desti`, hidden, unique to this process and
// this write, registered for the clean-up on signals before it exists.
struct temporal {
  std::filesystem::path cami;
  descriptor fd;
  registre_neteja registre;
  int error = 0;  // why it could not be made, when fd < 0
};

void crea_temporal(const std::filesystem::path& desti, mode_t mode,
                   temporal& t) {
  for (int intent = 0; intent < 100 && t.fd.get() < 0; ++intent) {
    t.cami = desti.parent_path() /
             ("." + desti.filename().string() + "." +
              std::to_string(::getpid()) + "." +
              std::to_string(temporals.fetch_add(1)) + ".tmp");
    t.registre = registre_neteja(registre_neteja::tipus::fitxer,
                                 t.cami.string());
    t.fd = descriptor(::open(t.cami.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                             mode));
    if (t.fd.get() < 0) {
      t.error = errno;
      t.registre.allibera();
      if (t.error != EEXIST) return;
    }
  }
}

// The old file's mode given whole (creation took the umask off), and its
// owner where allowed.
void copia_permisos(int fd, const struct stat& antic) {
  (void)::fchmod(fd, antic.st_mode & 07777);
  (void)::fchown(fd, antic.st_uid, antic.st_gid);
}

// The rename reaches the disk with the folder's own flush.
void sincronitza_carpeta(const std::filesystem::path& desti) {
  descriptor carpeta(::open(desti.parent_path().empty()
                                ? "."
                                : desti.parent_path().c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (carpeta.get() >= 0) (void)::fsync(carpeta.get());
}

// Flushes, closes and renames the temporary over `desti`; removes it on a
// failure. The errno of the first failure, 0 on success.
int posa_al_lloc(temporal& t, const std::filesystem::path& desti) {
  int e = 0;
  if (::fsync(t.fd.get()) != 0 && errno != EINVAL && errno != EROFS) e = errno;
  if (int c = t.fd.tanca(); e == 0) e = c;
  if (e == 0 && ::rename(t.cami.c_str(), desti.c_str()) != 0) e = errno;
  if (e != 0) ::unlink(t.cami.c_str());
  t.registre.allibera();
  if (e == 0) sincronitza_carpeta(desti);
  return e;
}

class escriptura_disc : public escriptura {
 public:
  escriptura_disc(std::filesystem::path desti, temporal t)
      : desti_(std::move(desti)), t_(std::move(t)) {}
  ~escriptura_disc() override {
    if (!fet_) {
      t_.fd.tanca();
      ::unlink(t_.cami.c_str());
    }
  }
  std::optional<std::string> escriu(std::string_view text) override {
    if (error_ == 0 && !fet_) error_ = escriu_tot(t_.fd.get(), text);
    if (error_ != 0) return motiu_errno(error_);
    return std::nullopt;
  }
  std::optional<std::string> confirma() override {
    if (fet_) return error_ != 0 ? std::optional(motiu_errno(error_))
                                 : std::nullopt;
    if (error_ == 0) {
      error_ = posa_al_lloc(t_, desti_);
    } else {
      t_.fd.tanca();
      ::unlink(t_.cami.c_str());
    }
    fet_ = true;  // either in place or removed
    if (error_ != 0) return motiu_errno(error_);
    return std::nullopt;
  }

 private:
  const std::filesystem::path desti_;
  temporal t_;
  int error_ = 0;
  bool fet_ = false;
};

// The default crea(): the bytes held until confirma() hands them to
// escriu().
class escriptura_en_memoria : public escriptura {
 public:
  escriptura_en_memoria(sistema_fitxers& f, std::string nom)
      : f_(f), nom_(std::move(nom)) {}
  std::optional<std::string> escriu(std::string_view text) override {
    text_.append(text);
    return std::nullopt;
  }
  std::optional<std::string> confirma() override {
    return f_.escriu(nom_, text_);
  }

 private:
  sistema_fitxers& f_;
  const std::string nom_;
  std::string text_;
};

}  // namespace



desti_enllacos segueix_enllacos(std::filesystem::path cami) {
  for (int i = 0; i < 40; ++i) {
    struct stat enllac;
    if (::lstat(cami.c_str(), &enllac) != 0 || !S_ISLNK(enllac.st_mode))
      return {cami, {}};
    // The rule of fs.protected_symlinks: in a sticky folder that everyone
    // may write, a link is followed only by its owner or when it belongs to
    // the folder's owner.
    const std::filesystem::path pare =
        cami.parent_path().empty() ? "." : cami.parent_path();
    struct stat carpeta;
    if (::stat(pare.c_str(), &carpeta) == 0 &&
        (carpeta.st_mode & S_ISVTX) != 0 && (carpeta.st_mode & S_IWOTH) != 0 &&
        enllac.st_uid != ::geteuid() && enllac.st_uid != carpeta.st_uid)
      return {cami,
              "es un enllac simbolic d'un altre usuari en una carpeta "
              "compartida (amb el bit sticky i que tothom pot escriure), i no "
              "se segueix"};
    std::error_code ec;
    const std::filesystem::path desti = std::filesystem::read_symlink(cami, ec);
    if (ec) return {cami, {}};
    cami = desti.is_absolute() ? desti : cami.parent_path() / desti;
  }
  return {cami, {}};
}

creacio sistema_fitxers::crea(const std::string& nom) {
  return {std::make_unique<escriptura_en_memoria>(*this, nom), {}};
}

lectura sistema_fitxers::llegeix(const std::string& nom) {
  obertura o = obre(nom);
  switch (o.resultat) {
    case obertura::estat::oberta:
      break;
    case obertura::estat::no_existeix:
      return {lectura::estat::no_existeix, {}, {}};
    case obertura::estat::no_regular:
      return {lectura::estat::no_es_pot_obrir, {},
              "es " + o.motiu + ", no un fitxer regular"};
    case obertura::estat::sense_permis:
    case obertura::estat::no_es_pot_obrir:
      return {lectura::estat::no_es_pot_obrir, {}, std::move(o.motiu)};
  }
  std::string text;
  char bloc[1 << 16];
  try {
    while (const std::size_t n = o.fitxer->llegeix(bloc, sizeof bloc))
      text.append(bloc, n);
  } catch (const base::error_programa& e) {
    return {lectura::estat::no_es_pot_obrir, {}, e.what()};
  }
  return {lectura::estat::llegit, std::move(text), {}};
}

std::size_t entrada_text::llegeix(char* desti, std::size_t n) {
  const std::size_t k = std::min(n, text_.size() - pos_);
  std::memcpy(desti, text_.data() + pos_, k);
  pos_ += k;
  return k;
}

obertura sistema_disc::obre(const std::string& nom) {
  const std::filesystem::path cami = carpeta_ / nom;
  // The kind of file is looked at before it is opened: opening a FIFO waits
  // for a writer, and a device can be read for ever.
  struct stat st;
  if (::stat(cami.c_str(), &st) != 0) return refus_errno(errno);
  if (!S_ISREG(st.st_mode))
    return refus(obertura::estat::no_regular, tipus_de(st.st_mode));
  // O_NONBLOCK: should a FIFO take the file's place after the look, the open
  // returns at once, and the second look below refuses it.
  descriptor fd(::open(cami.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY |
                                         O_CLOEXEC));
  if (fd.get() < 0) return refus_errno(errno);
  if (::fstat(fd.get(), &st) != 0)
    return refus(obertura::estat::no_es_pot_obrir, motiu_errno(errno));
  if (!S_ISREG(st.st_mode))
    return refus(obertura::estat::no_regular, tipus_de(st.st_mode));
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  obertura o;
  o.id = identitat_de(st);
  o.fitxer = std::make_unique<entrada_disc>(fd.solta(), nom);
  return o;
}

std::optional<std::string> sistema_disc::escriu(const std::string& nom,
                                                const std::string& contingut) {
  const desti_enllacos d = segueix_enllacos(carpeta_ / nom);
  if (!d.refus.empty()) return d.refus;
  const std::filesystem::path& desti = d.cami;
  struct stat antic;
  const bool existeix = ::stat(desti.c_str(), &antic) == 0;
  if (existeix && S_ISDIR(antic.st_mode)) return motiu_errno(EISDIR);
  if (existeix && !S_ISREG(antic.st_mode)) {
    // A device or a FIFO is written, never replaced. O_NONBLOCK: a FIFO
    // without a reader is an error, not a wait.
    descriptor fd(::open(desti.c_str(),
                         O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return motiu_errno(errno);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    if (int e = escriu_tot(fd.get(), contingut)) return motiu_errno(e);
    if (int e = fd.tanca()) return motiu_errno(e);
    return std::nullopt;
  }

  // A file the user may not write is not replaced behind its back, although
  // the folder would let the rename do it.
  if (existeix && ::faccessat(AT_FDCWD, desti.c_str(), W_OK, AT_EACCESS) != 0)
    return motiu_errno(errno);

  temporal t;
  crea_temporal(desti, existeix ? (antic.st_mode & 07777) : 0666, t);
  if (t.fd.get() < 0) {
    // A folder that takes no new file but holds a writable one: rewritten
    // in place, as before this writer existed.
    const bool carpeta_tancada =
        t.error == EACCES || t.error == EPERM || t.error == EROFS;
    if (!carpeta_tancada || !existeix) return motiu_errno(t.error);
    descriptor in_situ(
        ::open(desti.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC));
    if (in_situ.get() < 0) return motiu_errno(errno);
    if (int e = escriu_i_tanca(in_situ, contingut)) return motiu_errno(e);
    return std::nullopt;
  }
  if (existeix) copia_permisos(t.fd.get(), antic);
  if (int e = escriu_tot(t.fd.get(), contingut)) {
    t.fd.tanca();
    ::unlink(t.cami.c_str());
    return motiu_errno(e);
  }
  if (int e = posa_al_lloc(t, desti)) return motiu_errno(e);
  return std::nullopt;
}

desti_enllacos desti_sortida(std::filesystem::path cami) {
  desti_enllacos d = segueix_enllacos(std::move(cami));
  struct stat st;
  if (d.refus.empty() && ::stat(d.cami.c_str(), &st) == 0 &&
      !S_ISREG(st.st_mode))
    d.refus = std::string("es ") + tipus_de(st.st_mode) +
              ", no un fitxer regular";
  return d;
}

creacio sistema_disc::crea(const std::string& nom) {
  auto refus = [](std::string motiu) { return creacio{nullptr, motiu}; };
  const desti_enllacos d = desti_sortida(carpeta_ / nom);
  if (!d.refus.empty()) return refus(d.refus);
  struct stat antic;
  const bool existeix = ::stat(d.cami.c_str(), &antic) == 0;
  if (existeix &&
      ::faccessat(AT_FDCWD, d.cami.c_str(), W_OK, AT_EACCESS) != 0)
    return refus(motiu_errno(errno));
  temporal t;
  crea_temporal(d.cami, existeix ? (antic.st_mode & 07777) : 0666, t);
  if (t.fd.get() < 0) return refus(motiu_errno(t.error));
  if (existeix) copia_permisos(t.fd.get(), antic);
  return {std::make_unique<escriptura_disc>(d.cami, std::move(t)), {}};
}

void ignora_limit_de_mida() { std::signal(SIGXFSZ, SIG_IGN); }

void sistema_memoria::posa(const std::string& nom, std::string contingut) {
  base::bloqueig l(mutex_);
  fitxers_[nom] = {std::move(contingut), ++versions_};
}

void sistema_memoria::fes_fallar_escriptura(const std::string& nom,
                                            std::string motiu) {
  base::bloqueig l(mutex_);
  falles_[nom] = std::move(motiu);
}

void sistema_memoria::fes_fallar_obertura(const std::string& nom,
                                          obertura::estat resultat,
                                          std::string motiu) {
  base::bloqueig l(mutex_);
  falles_obertura_[nom] = {resultat, std::move(motiu)};
}

void sistema_memoria::canvia_despres_d_obrir(const std::string& nom,
                                             std::string nou) {
  base::bloqueig l(mutex_);
  canvis_[nom] = std::move(nou);
}

std::optional<std::string> sistema_memoria::contingut(
    const std::string& nom) const {
  base::bloqueig l(mutex_);
  auto it = fitxers_.find(nom);
  if (it == fitxers_.end()) return std::nullopt;
  return it->second.contingut;
}

obertura sistema_memoria::obre(const std::string& nom) {
  base::bloqueig l(mutex_);
  if (auto f = falles_obertura_.find(nom); f != falles_obertura_.end())
    return refus(f->second.resultat, f->second.motiu);
  auto it = fitxers_.find(nom);
  if (it == fitxers_.end()) return refus(obertura::estat::no_existeix, {});
  obertura o;
  o.id.valors[0] = it->second.versio;
  o.fitxer = std::make_unique<entrada_text>(it->second.contingut);
  if (auto c = canvis_.find(nom); c != canvis_.end()) {
    it->second = {std::move(c->second), ++versions_};
    canvis_.erase(c);
  }
  return o;
}

std::optional<std::string> sistema_memoria::escriu(
    const std::string& nom, const std::string& contingut) {
  base::bloqueig l(mutex_);
  if (auto it = falles_.find(nom); it != falles_.end()) return it->second;
  fitxers_[nom] = {contingut, ++versions_};
  return std::nullopt;
}

}  // namespace llegir_fitxer

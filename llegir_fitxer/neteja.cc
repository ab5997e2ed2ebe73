/*
 * Keeps a fixed table of files, folders and child processes that must not outlive the program. A
 * registre_neteja handle claims a slot, fills it and publishes it as llesta; the signal handler
 * walks the same table and acts on published slots only. The slot's atomic state is all that
 * orders the two sides.
 */
#include "llegir_fitxer/neteja.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "llegir_fitxer/fitxers.h"

namespace llegir_fitxer {
namespace {

constexpr int kRanures = 64;
constexpr std::size_t kMaxCami = 4096;

// A signal that lands while a path is being copied finds omplint and skips the slot, so a
// half-written path is never unlinked.
enum estat_ranura : int { lliure = 0, omplint = 1, llesta = 2 };

struct ranura {
  std::atomic<int> estat{lliure};
  registre_neteja::tipus tipus = registre_neteja::tipus::fitxer;
  pid_t pid = 0;
  char cami[kMaxCami] = {};
};

ranura ranures[kRanures];

static_assert(std::atomic<int>::is_always_lock_free);

int reserva() {
  for (int i = 0; i < kRanures; ++i) {
    // Reset on each turn, since a failed exchange overwrites it with the state found.
    int esperat = lliure;
    if (ranures[i].estat.compare_exchange_strong(esperat, omplint,
                                                 std::memory_order_acquire))
      return i;
  }
  return -1;
}

// Async-signal-safe: atomics, kill, waitpid, unlink, rmdir only.
void neteja_registre() {
  using t = registre_neteja::tipus;
  // Children go first, so that none is still writing while its files are removed. The pid > 0 test
  // matters: kill with 0 or a negative number signals whole groups.
  for (ranura& r : ranures)
    if (r.estat.load(std::memory_order_acquire) == llesta &&
        r.tipus == t::proces && r.pid > 0) {
      ::kill(r.pid, SIGKILL);
      while (::waitpid(r.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  for (ranura& r : ranures)
    if (r.estat.load(std::memory_order_acquire) == llesta &&
        r.tipus == t::fitxer)
      ::unlink(r.cami);
  // Backwards, because reserva hands out the lowest free slot: a parent in slot 3 and its
  // subfolder in slot 5 go in the order 5, 3, and rmdir needs an empty folder.
  for (int i = kRanures - 1; i >= 0; --i)
    if (ranures[i].estat.load(std::memory_order_acquire) == llesta &&
        ranures[i].tipus == t::carpeta)
      ::rmdir(ranures[i].cami);
}

extern "C" void en_senyal(int senyal) {
  const int errno_guardat = errno;
  neteja_registre();
  // SA_RESETHAND put the default action back: the signal, pending until
  // the handler returns, then ends the process with 128 + senyal.
  ::raise(senyal);
  errno = errno_guardat;
}

}  // namespace

registre_neteja::registre_neteja(tipus t, const std::string& cami) {
  // At most 4095 characters fit beside the terminator. A path "a\0b" would be cut short and unlink
  // "a".
  if (cami.size() >= kMaxCami || cami.find('\0') != std::string::npos) return;
  const int i = reserva();
  if (i < 0) return;
  ranures[i].tipus = t;
  ranures[i].pid = 0;
  std::memcpy(ranures[i].cami, cami.c_str(), cami.size() + 1);
  ranures[i].estat.store(llesta, std::memory_order_release);
  ranura_ = i;
}

registre_neteja::registre_neteja(pid_t pid) {
  const int i = reserva();
  if (i < 0) return;
  ranures[i].tipus = tipus::proces;
  ranures[i].pid = pid;
  ranures[i].cami[0] = '\0';
  ranures[i].estat.store(llesta, std::memory_order_release);
  ranura_ = i;
}

registre_neteja& registre_neteja::operator=(registre_neteja&& o) noexcept {
  if (this != &o) {
    // Without this the old slot would stay llesta with no handle left to free it.
    allibera();
    ranura_ = o.ranura_;
    o.ranura_ = -1;
  }
  return *this;
}

void registre_neteja::allibera() {
  if (ranura_ < 0) return;
  ranures[ranura_].estat.store(lliure, std::memory_order_release);
  ranura_ = -1;
}

void neteja_ara() { neteja_registre(); }

void obre_descriptors_estandard() {
  // Ascending order keeps the lower numbers taken: with 0 and 2 closed, 0 is filled first, then
  // open returns 2.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is taken: this one.
    const int nou = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (nou >= 0 && nou != fd) ::close(nou);
  }
}

void instal_la_neteja() {
  for (int senyal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction abans;
    if (::sigaction(senyal, nullptr, &abans) != 0) continue;
    if (abans.sa_handler == SIG_IGN) continue;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = en_senyal;
    // A SIGTERM during the clean-up for SIGINT waits until the handler returns.
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(senyal, &sa, nullptr);
  }
}

void prepara_proces() {
  obre_descriptors_estandard();
  ignora_limit_de_mida();
  instal_la_neteja();
}

}  // namespace llegir_fitxer

// What every program of the project does at its start, and what it undoes
// when a signal from outside ends it.
//
// prepara_proces() makes sure descriptors 0, 1 and 2 are open (a closed
// one is opened onto /dev/null, so that no file the program opens later
// takes the number of a standard stream and receives its text), makes a
// write past the file-size limit an error instead of SIGXFSZ, and installs
// the clean-up below for SIGINT, SIGTERM and SIGHUP (a signal the parent
// left ignored stays ignored).
//
// The clean-up: on one of those signals, every registered child process is
// killed (SIGKILL) and reaped, every registered temporary file is removed,
// then every registered temporary folder (already emptied of the files
// registered in it), and the signal is raised again with its default action,
// so the process ends with the status 128 + signal. The handler only calls
// async-signal-safe functions (kill, waitpid, unlink, rmdir, raise) on
// paths copied into static slots at registration; a reader must keep it so.
//
// Thread safety: the registry is a fixed table of slots, each claimed and
// released through its own atomic state (lock-free, so that the handler may
// read it); registering and releasing may happen from any thread at once.
// No lock: a signal handler may not take one.
#ifndef LLEGIR_FITXER_NETEJA_H_
#define LLEGIR_FITXER_NETEJA_H_

#include <sys/types.h>

#include <string>

namespace llegir_fitxer {

void prepara_proces();

// Opens /dev/null onto each of descriptors 0-2 that is closed.
void obre_descriptors_estandard();

// Installs the clean-up handler for SIGINT, SIGTERM and SIGHUP.
void instal_la_neteja();

// One registered object, released when the handle goes. A path longer than
// a slot holds, or a full table, registers nothing (the object is then not
// cleaned up on a signal, as before this registry existed).
class registre_neteja {
 public:
  enum class tipus { fitxer, carpeta, proces };
  registre_neteja() = default;
  registre_neteja(tipus t, const std::string& cami);
  registre_neteja(pid_t pid);  // tipus::proces
  ~registre_neteja() { allibera(); }
  registre_neteja(registre_neteja&& o) noexcept : ranura_(o.ranura_) {
    o.ranura_ = -1;
  }
  registre_neteja& operator=(registre_neteja&& o) noexcept;
  registre_neteja(const registre_neteja&) = delete;
  registre_neteja& operator=(const registre_neteja&) = delete;
  // Forgets the object: the clean-up will not touch it.
  void allibera();
  bool registrat() const { return ranura_ >= 0; }

 private:
  int ranura_ = -1;
};

// Runs the clean-up of the registry now, as the handler would, without
// raising anything: for tests.
void neteja_ara();

}  // namespace llegir_fitxer

#endif  // LLEGIR_FITXER_NETEJA_H_

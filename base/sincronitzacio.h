// Locks whose contracts the compiler checks: a mutex that clang's
// -Wthread-safety analysis knows as a capability, a scoped lock for it, and
// the annotations members and functions use to name the lock that guards
// them. Under any other compiler the annotations expand to nothing and the
// types are a plain std::mutex and std::lock_guard.
//
// Thread safety: base::mutex is a std::mutex; base::bloqueig belongs to the
// thread that made it.
#ifndef BASE_SINCRONITZACIO_H_
#define BASE_SINCRONITZACIO_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define TL_ANOTACIO(x) __attribute__((x))
#else
#define TL_ANOTACIO(x)
#endif

#define CAPABILITY(nom) TL_ANOTACIO(capability(nom))
#define SCOPED_CAPABILITY TL_ANOTACIO(scoped_lockable)
#define GUARDED_BY(m) TL_ANOTACIO(guarded_by(m))
#define PT_GUARDED_BY(m) TL_ANOTACIO(pt_guarded_by(m))
#define REQUIRES(...) TL_ANOTACIO(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TL_ANOTACIO(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TL_ANOTACIO(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TL_ANOTACIO(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TL_ANOTACIO(try_acquire_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS TL_ANOTACIO(no_thread_safety_analysis)

namespace base {

class CAPABILITY("mutex") mutex {
 public:
  mutex() = default;
  mutex(const mutex&) = delete;
  mutex& operator=(const mutex&) = delete;

  void lock() ACQUIRE() { m_.lock(); }
  bool try_lock() TRY_ACQUIRE(true) { return m_.try_lock(); }
  void unlock() RELEASE() { m_.unlock(); }

 private:
  friend class bloqueig;
  std::mutex m_;
};

// Holds m from construction to destruction; espera() and espera_durant() wait
// on a condition variable with m held, as std::condition_variable::wait and
// wait_for do. The analysis does not see into the predicate's call, so a
// predicate that reads guarded members says so: [&]() REQUIRES(m) { ... }.
class SCOPED_CAPABILITY bloqueig {
 public:
  explicit bloqueig(mutex& m) ACQUIRE(m) : l_(m.m_) {}
  ~bloqueig() RELEASE() = default;

  bloqueig(const bloqueig&) = delete;
  bloqueig& operator=(const bloqueig&) = delete;

  // Releases the lock while it sleeps and holds it again when the
  // predicate is tested and when it returns.
  template <typename Predicat>
  void espera(std::condition_variable& cv, Predicat pred) {
    cv.wait(l_, pred);
  }

  // The same for at most `termini`; returns the predicate's last value.
  template <typename Rep, typename Periode, typename Predicat>
  bool espera_durant(std::condition_variable& cv,
                     const std::chrono::duration<Rep, Periode>& termini,
                     Predicat pred) {
    return cv.wait_for(l_, termini, pred);
  }

 private:
  std::unique_lock<std::mutex> l_;
};

}  // namespace base

#endif  // BASE_SINCRONITZACIO_H_

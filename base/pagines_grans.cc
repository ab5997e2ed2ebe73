#include "base/pagines_grans.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace base {

namespace {

constexpr std::size_t kPaginaGran = std::size_t{2} << 20;

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// A mapping of `mida` bytes (a multiple of kPaginaGran) that starts on a
// large page: one large page more is mapped, then what lies before the
// start and after the end is given back.
void* mapeja(std::size_t mida) {
  const std::size_t amb_marge = mida + kPaginaGran;
  void* m = mmap(nullptr, amb_marge, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::bad_alloc();
  const auto a = reinterpret_cast<std::uintptr_t>(m);
  const std::uintptr_t inici = arrodoneix(a, kPaginaGran);
  if (inici > a) munmap(m, inici - a);
  // At least a byte of the margin lies past the end: inici - a < kPaginaGran.
  const std::uintptr_t fi = inici + mida;
  munmap(reinterpret_cast<void*>(fi), a + amb_marge - fi);
  // Only a hint: without it the block still works on small pages.
  madvise(reinterpret_cast<void*>(inici), mida, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(inici);
}
#endif

}  // namespace

void* reserva_gran(std::size_t bytes, std::size_t alineacio, bool zeros) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // A fresh mapping's pages are zero, and the system makes each one only
  // when it is first written.
  if (bytes >= kMidaPaginesGrans) {
    if (bytes > static_cast<std::size_t>(-1) - 2 * kPaginaGran)
      throw std::bad_alloc();
    return mapeja(arrodoneix(bytes, kPaginaGran));
  }
#endif
  void* p = ::operator new(bytes, std::align_val_t{alineacio});
  if (zeros) std::memset(p, 0, bytes);
  return p;
}

void allibera_gran(void* p, std::size_t bytes, std::size_t alineacio) noexcept {
  if (p == nullptr) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= kMidaPaginesGrans) {
    munmap(p, arrodoneix(bytes, kPaginaGran));
    return;
  }
#endif
  ::operator delete(p, std::align_val_t{alineacio});
}

}  // namespace base

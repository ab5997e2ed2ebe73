// Large arrays on the system's large pages (2 MiB) where it offers them.
//
// A network of millions of nodes reads its agents and its lists at random:
// on pages of 4 KiB nearly every such read also misses the translation
// cache, and on a virtual machine each of those misses walks two page
// tables. The blocks made here are mapped on their own, aligned to a large
// page and marked for large pages (madvise MADV_HUGEPAGE), which a system
// whose large pages are "madvise" gives only to blocks so marked. Smaller
// blocks, and every block where the system has no such mark, come from the
// general allocator as before.
//
// Thread safety: safe from any thread.
#ifndef BASE_PAGINES_GRANS_H_
#define BASE_PAGINES_GRANS_H_

#include <cstddef>
#include <new>
#include <vector>

namespace base {

// x rounded up to a multiple of `multiple`.
constexpr std::size_t arrodoneix(std::size_t x, std::size_t multiple) {
  return (x + multiple - 1) / multiple * multiple;
}

// From this size on a block is mapped on its own, on large pages: below it
// the rounding to a large page would cost more than the pages save.
inline constexpr std::size_t kMidaPaginesGrans = std::size_t{4} << 20;

// A block of `bytes` aligned to `alineacio` (a power of two, at most 4096).
// Its bytes are zero when `zeros` is set; otherwise undefined. Throws
// std::bad_alloc when it cannot be had.
void* reserva_gran(std::size_t bytes, std::size_t alineacio, bool zeros);
// Gives back a block of reserva_gran with the same bytes and alignment.
void allibera_gran(void* p, std::size_t bytes, std::size_t alineacio) noexcept;

// An allocator for std::vector whose large arrays take large pages.
template <class T>
struct assignador_gran {
  using value_type = T;
  assignador_gran() = default;
  template <class U>
  assignador_gran(const assignador_gran<U>&) noexcept {}  // NOLINT

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(reserva_gran(n * sizeof(T), alignof(T), false));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    allibera_gran(p, n * sizeof(T), alignof(T));
  }
  template <class U>
  bool operator==(const assignador_gran<U>&) const noexcept {
    return true;
  }
};

template <class T>
using vector_gran = std::vector<T, assignador_gran<T>>;

}  // namespace base

#endif  // BASE_PAGINES_GRANS_H_

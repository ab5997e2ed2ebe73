// A hand-off as it travels between the processes of a run (enllac.h's
// kPassa batches), and the reading and writing of the batches' bytes.
//
// Thread safety: none needed; plain values and the caller's buffers.
#ifndef MPI_REGISTRE_PASSA_H_
#define MPI_REGISTRE_PASSA_H_

#include <cstdint>
#include <cstring>
#include <vector>

namespace trameliquorvand_mpi {

// A hand-off, followed by its marks (4 bytes each).
struct registre_passa {
  std::int64_t salts;
  std::int32_t a;
  std::int32_t font;
  std::int32_t desti;
  std::uint32_t marques;  // the mark count << 1 | the origin flag
};
static_assert(sizeof(registre_passa) == 24);

template <typename T>
void afegeix(std::vector<char>& v, const T& x) {
  const std::size_t n = v.size();
  v.resize(n + sizeof x);
  std::memcpy(v.data() + n, &x, sizeof x);
}

// REQUIRES: sizeof(T) bytes from `on`.
template <typename T>
T llegeix(const std::vector<char>& v, std::size_t& on) {
  T x;
  std::memcpy(&x, v.data() + on, sizeof x);
  on += sizeof x;
  return x;
}

}  // namespace trameliquorvand_mpi

#endif  // MPI_REGISTRE_PASSA_H_

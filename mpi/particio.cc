#include "mpi/particio.h"

#include <algorithm>

namespace trameliquorvand_mpi {

std::vector<std::int32_t> blocs_per_graus(std::span<const std::int32_t> graus,
                                          int parts) {
  const auto n = static_cast<std::int32_t>(graus.size());
  std::int64_t total = 0;
  for (std::int32_t g : graus) total += std::int64_t{g} + 1;
  std::vector<std::int32_t> primers(static_cast<std::size_t>(parts) + 1, n + 1);
  primers[0] = 1;
  // Block r begins at the first node whose predecessors weigh r / parts of
  // the whole or more.
  std::int64_t abans = 0;
  int r = 1;
  for (std::int32_t k = 1; k <= n && r < parts; ++k) {
    while (r < parts && abans * parts >= total * r)
      primers[static_cast<std::size_t>(r++)] = k;
    abans += std::int64_t{graus[static_cast<std::size_t>(k - 1)]} + 1;
  }
  return primers;
}

int bloc_de(const std::vector<std::int32_t>& primers, std::int32_t id) {
  return static_cast<int>(std::upper_bound(primers.begin(), primers.end(), id) -
                          primers.begin()) -
         1;
}

}  // namespace trameliquorvand_mpi

// Nodes of a linked structure handed out from blocks the reserve owns, and
// kept for reuse once given back, so that a busy list does not visit the
// general allocator per element. A node may be given back to another reserve
// than the one it came from, as long as both live until no node is used.
//
// Thread safety: none; the owner provides any lock.
#ifndef TAD_LLISTA_RESERVA_BLOCS_H_
#define TAD_LLISTA_RESERVA_BLOCS_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace tad_llista {

// `node` has a member `node* seguent`, which the reserve uses while the node
// is free.
template <class node, std::size_t kNodesPerBloc = 64>
class reserva_blocs {
 public:
  reserva_blocs() = default;
  reserva_blocs(const reserva_blocs&) = delete;
  reserva_blocs& operator=(const reserva_blocs&) = delete;

  // A free node, as it was given back (or value-initialised when new).
  // Throws std::bad_alloc, changing nothing, when no block can be had.
  node* obte() {
    if (lliures_ == nullptr) nou_bloc();
    node* n = lliures_;
    lliures_ = n->seguent;
    return n;
  }

  // True when no node is free: the next obte() takes a new block.
  bool buida() const { return lliures_ == nullptr; }

  void allibera(node* n) {
    n->seguent = lliures_;
    lliures_ = n;
  }

 private:
  void nou_bloc() {
    auto bloc = std::make_unique<node[]>(mida_bloc_);  // may throw
    // Room for the block's handle first, so that push_back cannot throw once
    // the block is made; doubling keeps the growth amortised.
    if (blocs_.size() == blocs_.capacity())
      blocs_.reserve(std::max<std::size_t>(16, 2 * blocs_.capacity()));
    for (std::size_t i = 0; i < mida_bloc_; ++i) allibera(&bloc[i]);
    blocs_.push_back(std::move(bloc));
    mida_bloc_ = std::min(kNodesPerBloc, 2 * mida_bloc_);
  }

  // Blocks start small and double up to kNodesPerBloc: a network of many
  // nodes has many lists that never hold more than a few elements.
  static constexpr std::size_t kPrimerBloc = std::min<std::size_t>(4, kNodesPerBloc);

  std::vector<std::unique_ptr<node[]>> blocs_;
  std::size_t mida_bloc_ = kPrimerBloc;
  node* lliures_ = nullptr;
};

}  // namespace tad_llista

#endif  // TAD_LLISTA_RESERVA_BLOCS_H_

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

namespace tad_llista {

// `node` has a member `node* seguent`, which the reserve uses while the node
// is free.
template <class node, std::size_t kNodesPerBloc = 64>
class reserva_blocs {
 public:
  reserva_blocs() = default;
  reserva_blocs(const reserva_blocs&) = delete;
  reserva_blocs& operator=(const reserva_blocs&) = delete;
  ~reserva_blocs() {
    while (blocs_ != nullptr) {
      node* b = blocs_;
      blocs_ = b->seguent;
      delete[] b;
    }
  }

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
    // One node more than it hands out: the first links the blocks, so the
    // reserve holds one pointer for them all instead of a table of blocks
    // (a mailbox that ever takes a block held a table of 16).
    node* bloc = new node[mida_bloc_ + 1]();  // may throw
    bloc[0].seguent = blocs_;
    blocs_ = bloc;
    for (std::size_t i = 1; i <= mida_bloc_; ++i) allibera(&bloc[i]);
    mida_bloc_ = std::min(kNodesPerBloc, 2 * mida_bloc_);
  }

  // Blocks start small and double up to kNodesPerBloc: a network of many
  // nodes has many lists that never hold more than a few elements.
  static constexpr std::size_t kPrimerBloc = std::min<std::size_t>(4, kNodesPerBloc);

  node* blocs_ = nullptr;  // the newest block; each names the one before
  std::size_t mida_bloc_ = kPrimerBloc;
  node* lliures_ = nullptr;
};

}  // namespace tad_llista

#endif  // TAD_LLISTA_RESERVA_BLOCS_H_

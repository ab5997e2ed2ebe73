// A singly linked list with a header node and a cursor, generic in its element
// type and in the operation that copies an element. Insertion goes just after
// the cursor and moves the cursor onto the new element, so a list filled from
// new is in insertion order, and a mailbox emptied from the front takes new
// arrivals ahead of older ones.
//
// Thread safety: none. A list is used by one thread at a time; its owner
// provides any lock (a node's mailbox is guarded by that node's mutex).
#ifndef TAD_LLISTA_LLISTA_H_
#define TAD_LLISTA_LLISTA_H_

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <vector>

namespace tad_llista {

// The text printed when an element is read or removed where there is none.
inline constexpr char kMissatgeMemPlena[] = "Error relacionat amb memoria";

// copiar(e1, e2) copies every field of e1 into e2.
template <class element, void (*copiar)(const element&, element&)>
class llista {
 public:
  // crear_llista: an empty list at its end. The "Error relacionat amb
  // memoria" lines go to `avisos`, which must outlive the list.
  explicit llista(std::ostream& avisos = std::cout)
      : avisos_(&avisos), primer_(nou_node()), ant_(primer_) {}

  llista(const llista&) = delete;
  llista& operator=(const llista&) = delete;

  // Copies e into a new node after the cursor and moves the cursor onto it.
  // If no memory can be had, std::bad_alloc leaves the list unchanged.
  void insertar(const element& e) {
    node* n = nou_node();
    copiar(e, n->info);
    n->seguent = ant_->seguent;
    ant_->seguent = n;
    ant_ = n;
    ++total_elements_;
  }

  // Removes the current element; the one after it becomes current. With no
  // current element it prints the memory error line and changes nothing.
  void esborrar() {
    node* n = ant_->seguent;
    if (n == nullptr) return mem_plena();
    ant_->seguent = n->seguent;
    allibera(n);
    --total_elements_;
  }

  void principi() { ant_ = primer_; }

  // Copies the current element into e. With none, prints the memory error
  // line and leaves e as it was.
  void consulta(element& e) const {
    if (ant_->seguent == nullptr) return mem_plena();
    copiar(ant_->seguent->info, e);
  }

  bool buida() const { return primer_->seguent == nullptr; }
  bool final() const { return ant_->seguent == nullptr; }

  void avançar() {
    if (ant_->seguent != nullptr) ant_ = ant_->seguent;
  }

  std::int64_t num_elems() const { return total_elements_; }

 private:
  struct node {
    element info{};
    node* seguent = nullptr;
  };

  // Nodes come from blocks owned by the list and released nodes are kept for
  // reuse, so a busy mailbox does not visit the general allocator per message.
  static constexpr std::size_t kNodesPerBloc = 64;

  node* nou_node() {
    if (lliures_ == nullptr) {
      auto bloc = std::make_unique<node[]>(kNodesPerBloc);  // may throw
      // Room for the block's handle first, so that push_back cannot throw
      // once the block is made; doubling keeps the growth amortised.
      if (blocs_.size() == blocs_.capacity())
        blocs_.reserve(std::max<std::size_t>(16, 2 * blocs_.capacity()));
      for (std::size_t i = 0; i < kNodesPerBloc; ++i) {
        bloc[i].seguent = lliures_;
        lliures_ = &bloc[i];
      }
      blocs_.push_back(std::move(bloc));
    }
    node* n = lliures_;
    lliures_ = n->seguent;
    *n = node{};
    return n;
  }

  void allibera(node* n) {
    n->seguent = lliures_;
    lliures_ = n;
  }

  void mem_plena() const { *avisos_ << kMissatgeMemPlena << '\n'; }

  std::ostream* avisos_;
  std::vector<std::unique_ptr<node[]>> blocs_;
  node* lliures_ = nullptr;
  node* primer_;  // the header node: holds no element
  node* ant_;     // the node just before the current element
  std::int64_t total_elements_ = 0;
};

}  // namespace tad_llista

#endif  // TAD_LLISTA_LLISTA_H_

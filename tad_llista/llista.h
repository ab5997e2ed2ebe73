// A singly linked list with a header node and a cursor, generic in its element
// type and in the operation that copies an element. Insertion goes just after
// the cursor and moves the cursor onto the new element, so a list filled from
// new is in insertion order, and a mailbox emptied from the front takes new
// arrivals ahead of older ones.
//
// Thread safety: none. A list is used by one thread at a time, and its owner
// decides how it is shared: a node's mailbox list belongs to the node's agent
// alone (other threads only push onto the mailbox's lock-free intake, which
// the agent moves into the list), and the generated messages to the driver.
#ifndef TAD_LLISTA_LLISTA_H_
#define TAD_LLISTA_LLISTA_H_

#include <cstdint>
#include <iostream>

#include "tad_llista/reserva_blocs.h"

namespace tad_llista {

// The text printed when an element is read or removed where there is none.
inline constexpr char kMissatgeMemPlena[] = "Error relacionat amb memoria";

// copiar(e1, e2) copies every field of e1 into e2.
template <class element, void (*copiar)(const element&, element&)>
class llista {
 public:
  // A node of the list. Public so that a caller that holds nodes of its own
  // can link them in (insereix_node) and take them out (extreu_node) with no
  // copy and no allocation: a mailbox moves in the very nodes its senders
  // filled.
  struct node {
    element info{};
    node* seguent = nullptr;
  };

  // crear_llista: an empty list at its end. The "Error relacionat amb
  // memoria" lines go to `avisos`, which must outlive the list. Allocates
  // nothing: the first block of nodes is taken at the first insertion, so
  // an idle mailbox costs no block.
  explicit llista(std::ostream& avisos = std::cout)
      : avisos_(&avisos), ant_(&cap_) {}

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

  // As insertar(n->info), with n itself as the new node: the list holds n
  // until extreu_node() hands it back, and never frees it.
  void insereix_node(node* n) {
    n->seguent = ant_->seguent;
    ant_->seguent = n;
    ant_ = n;
    ++total_elements_;
  }

  // As esborrar(), but returns the current element's node, which the caller
  // then owns; with no current element, prints the memory error line and
  // returns nullptr.
  // REQUIRES: the current node came in through insereix_node.
  node* extreu_node() {
    node* n = ant_->seguent;
    if (n == nullptr) {
      mem_plena();
      return nullptr;
    }
    ant_->seguent = n->seguent;
    --total_elements_;
    return n;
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

  void principi() { ant_ = &cap_; }

  // Copies the current element into e. With none, prints the memory error
  // line and leaves e as it was.
  void consulta(element& e) const {
    if (ant_->seguent == nullptr) return mem_plena();
    copiar(ant_->seguent->info, e);
  }

  bool buida() const { return cap_.seguent == nullptr; }
  bool final() const { return ant_->seguent == nullptr; }

  void avançar() {
    if (ant_->seguent != nullptr) ant_ = ant_->seguent;
  }

  std::int64_t num_elems() const { return total_elements_; }

 private:
  node* nou_node() {
    node* n = reserva_.obte();  // may throw
    *n = node{};
    return n;
  }

  void allibera(node* n) { reserva_.allibera(n); }

  void mem_plena() const { *avisos_ << kMissatgeMemPlena << '\n'; }

  std::ostream* avisos_;
  // Nodes come from blocks and released nodes are kept for reuse, so a busy
  // mailbox does not visit the general allocator per message.
  reserva_blocs<node> reserva_;
  // The header node: holds no element. A member, not from the reserve, so
  // an empty list holds no block; ant_ may point at it.
  node cap_;
  node* ant_;  // the node just before the current element
  std::int64_t total_elements_ = 0;
};

}  // namespace tad_llista

#endif  // TAD_LLISTA_LLISTA_H_

#include "trameliquorvand/node.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

#include "base/error.h"
#include "base/frases.h"

namespace trameliquorvand {

node::node(std::int32_t id, const tt& matriz, std::int32_t protocol,
           std::int32_t num_n, estat_simulacio& sim,
           execucio::executor& executor, sortides* sortides)
    : id_(id),
      protocol_(protocol),
      num_n_(num_n),
      indexa_(!executor.un_sol_fil()),
      matriz_(matriz),
      sim_(sim),
      executor_(executor),
      sortides_(sortides),
      random_(sim.random),
      bustia_(sim.sortida) {}

bool bustia::empeny(entrada* cap, entrada* cua) {
  entrada* vell = entrada_.load(std::memory_order_relaxed);
  do {
    cua->seguent = vell;
  } while (!entrada_.compare_exchange_weak(vell, cap, std::memory_order_seq_cst,
                                           std::memory_order_relaxed));
  // Sequentially consistent, as the executor's parking needs (executor.h):
  // either the owner's last look finds this push or the sender's wake
  // finds the owner parked.
  return vell == nullptr;
}

bool bustia::posa(const missatge& e) {
  entrada* n;
  {
    base::bloqueig l(mutex_externs_);
    n = externes_.obte();
  }
  copiar_missatge(e, n->info);
  return empeny(n, n);
}

bool bustia::posa(const missatge& e, bustia& remitent) {
  entrada* n = remitent.prepara(e);
  return empeny(n, n);
}

bustia::entrada* bustia::prepara(const missatge& e) {
  entrada* n = propies_.obte();
  copiar_missatge(e, n->info);
  return n;
}

bool bustia::posa_tanda_indexada(entrada* cap, entrada* cua, int mida,
                                 bustia& remitent) {
  if (mida < kMinIndex) return empeny(cap, cua);
  // The run's entries, newest first, go kMidaIndex at a time into indexes
  // linked newest first, each index filled from its end. Entries left when
  // no index can be had go in as they are, still linked: the same messages,
  // read one after the other.
  entrada* primer = cap;      // the first link of what is pushed
  index_tanda* ultim = nullptr;  // the last index so far
  entrada* n = cap;
  int resta = mida;
  while (resta > 0) {
    index_tanda* d = remitent.obte_index();
    if (d == nullptr) break;
    const int k = std::min(resta, kMidaIndex);
    d->propietari = &remitent;
    d->mida = k;
    for (int i = k - 1; i >= 0; --i) {
      d->entrades[static_cast<std::size_t>(i)] = n;
      n = n->seguent;
    }
    if (ultim == nullptr)
      primer = enllac_de(d);
    else
      ultim->enllac.seguent = enllac_de(d);
    ultim = d;
    resta -= k;
  }
  if (ultim == nullptr) return empeny(cap, cua);
  if (resta == 0) return empeny(primer, &ultim->enllac);
  ultim->enllac.seguent = n;  // the oldest entries, still linked
  return empeny(primer, cua);
}

bustia::index_tanda* bustia::obte_index() noexcept {
  if (indexs_.buida()) {
    index_tanda* d = tornats_.exchange(nullptr, std::memory_order_acquire);
    while (d != nullptr) {
      index_tanda* s = d->seguent;
      indexs_.allibera(d);
      d = s;
    }
  }
  try {
    return indexs_.obte();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void bustia::torna_index(index_tanda* d) {
  index_tanda* cap = tornats_.load(std::memory_order_relaxed);
  do {
    d->seguent = cap;
  } while (!tornats_.compare_exchange_weak(cap, d, std::memory_order_release,
                                           std::memory_order_relaxed));
}

bool bustia::pren(missatge& e) {
  entrada* n = entrada_.load(std::memory_order_relaxed) == nullptr
                   ? nullptr
                   : entrada_.exchange(nullptr, std::memory_order_acquire);
  if (n == nullptr) {
    if (llista_.buida()) return false;
    llista_.principi();
    entrada* primera = llista_.extreu_node();
    // The next take's entry, the list's new front (primera still names it):
    // fetched while this message is handled. A busy receiver's list holds
    // thousands of entries, most of them no longer in this cache.
    if (primera->seguent != nullptr) __builtin_prefetch(primera->seguent);
    copiar_missatge(primera->info, e);
    propies_.allibera(primera);
    return true;
  }
  // The intake reversed, oldest first. The entries an index names are
  // fetched as soon as the index is seen, all together, while the walk goes
  // on: a walk from entry to entry waits for each one in turn.
  entrada* antic = nullptr;
  while (n != nullptr) {
    if (es_index(n)) {
      const index_tanda& d = *index_de(n);
      for (int i = 0; i < d.mida; ++i)
        __builtin_prefetch(d.entrades[static_cast<std::size_t>(i)]);
    }
    entrada* x = element(n);
    entrada* s = x->seguent;
    x->seguent = antic;
    antic = n;
    n = s;
  }
  bool pres = false;
  while (antic != nullptr) {
    entrada* s = element(antic)->seguent;
    if (es_index(antic)) {
      index_tanda* d = index_de(antic);
      for (int i = 0; i < d->mida; ++i)
        acull(d->entrades[static_cast<std::size_t>(i)], e, pres);
      d->propietari->torna_index(d);  // d may be reused from here on
    } else {
      acull(antic, e, pres);
    }
    antic = s;
  }
  llista_.principi();  // back at the header, where the next take expects it
  return true;
}

void bustia::acull(entrada* n, missatge& e, bool& pres) {
  if (pres) {
    llista_.insereix_node(n);
    return;
  }
  copiar_missatge(n->info, e);
  propies_.allibera(n);
  pres = true;
}

bool node::agafa::await_resume() {
  if (n.sim_.acabada()) return false;
  // The executor resumes a parked agent only once its intake holds a
  // message (or the run has ended), and only its own body empties it.
  if (!pres && !n.bustia_.pren(e))
    throw std::logic_error("represa sense cap missatge");
  return true;
}

execucio::cos node::cos() {
  try {
    arrencada();
    sim_.agent_arrencat();
    missatge e;
    while (co_await agafa{*this, e}) processa(e);
    publica(sim_, id_, comptadors_);  // the run has ended
  } catch (const base::error_programa& err) {
    sim_.falla(err.what());
  } catch (const std::bad_alloc&) {
    sim_.falla(base::frases::sense_memoria_node(id_));
  } catch (const std::exception& err) {
    sim_.falla("el node " + std::to_string(id_) + " ha fallat: " + err.what());
  }
}

void node::arrencada() {
  if (matriz_.num_nodes() != num_n_)
    throw base::error_programa(
        "el node " + std::to_string(id_) + " esperava una xarxa de " +
        std::to_string(num_n_) + " nodes i la matriu en te " +
        std::to_string(matriz_.num_nodes()));
  taules_ = taules_per(protocol_, id_, matriz_);
  resultat& fila = sim_.llista_resultats(id_);
  fila.rang = taules_.rang();
  fila.id = id_;
}

void node::processa(missatge& e) {
  const decisio d = encamina(protocol_, taules_, e, random_);
  if (d.origen) compta_origen(comptadors_);
  switch (d.que) {
    case decisio::accio::lliura:
      if (sim_.salts != nullptr)
        sim_.salts->salt({.missatge = numero_missatge(e),
                          .de = id_,
                          .a = id_,
                          .lliurat = true,
                          .origen = d.origen});
      // The run's last delivery ends the run, whoever makes it; the driver
      // writes the report once every agent has ended.
      lliura(sim_, id_, e, comptadors_, lliuraments_);
      return;
    case decisio::accio::passa:
      if (d.compta_pas) compta_pas(comptadors_);
      if (sim_.salts != nullptr)
        sim_.salts->salt({.missatge = numero_missatge(e),
                          .de = id_,
                          .a = d.seguent,
                          .origen = d.origen,
                          .passa = d.compta_pas});
      envia(e, sim_.p(d.seguent));
      return;
    case decisio::accio::encallat:
      throw base::error_programa(
          "el node " + std::to_string(id_) +
          " no te cap vei i hauria de passar el missatge de " +
          std::to_string(e.font) + " a " + std::to_string(e.desti));
  }
}

void node::envia(const missatge& e, node& desti) {
  // The agent's own next look must find what it hands itself.
  if (&desti == this) return desti.rep(e, *this);
  bustia::entrada* n = bustia_.prepara(e);
  tanda_retinguda* t =
      std::find_if(tandes_.begin(), tandes_.begin() + num_tandes_,
                   [&](const tanda_retinguda& u) { return u.desti == &desti; });
  if (t != tandes_.begin() + num_tandes_) {
    n->seguent = t->cap;
    t->cap = n;
    ++t->mida;
  } else {
    if (num_tandes_ == kMaxTandes) {
      // The oldest run goes first, so runs are still handed in in the order
      // of their first hand-offs.
      entra_tanda(tandes_[0], bustia_, indexa_, executor_);
      retinguts_ -= tandes_[0].mida;
      std::move(tandes_.begin() + 1, tandes_.end(), tandes_.begin());
      --num_tandes_;
    }
    tandes_[static_cast<std::size_t>(num_tandes_++)] = {&desti, n, n, 1};
    desti.bustia_.anuncia();
    execucio::anuncia_desperta(desti);
  }
  if (++retinguts_ >= kMaxRetinguts) buida_tandes();
}

void node::buida_tandes() {
  for (int k = 0; k < num_tandes_; ++k)
    entra_tanda(tandes_[static_cast<std::size_t>(k)], bustia_, indexa_,
                executor_);
  num_tandes_ = 0;
  retinguts_ = 0;
}

void node::deixa_tandes() {
  if (num_tandes_ == 0) return;
  const int w = sortides_ != nullptr ? executor_.treballador_actual() : -1;
  if (w < 0) return buida_tandes();
  sortides_->difereix(static_cast<unsigned>(w),
                      {tandes_.data(), static_cast<std::size_t>(num_tandes_)});
  num_tandes_ = 0;
  retinguts_ = 0;
}

void node::entra_tanda(const tanda_retinguda& t, bustia& remitent, bool indexa,
                       execucio::executor& executor) {
  bustia& b = t.desti->bustia_;
  if (indexa ? b.posa_tanda_indexada(t.cap, t.cua, t.mida, remitent)
             : b.posa_tanda(t.cap, t.cua))
    executor.desperta(*t.desti);
}

sortides::sortides(execucio::executor& executor, std::ostream& avisos)
    : executor_(executor) {
  sortides_.reserve(executor.num_treballadors());
  for (unsigned w = 0; w < executor.num_treballadors(); ++w)
    sortides_.push_back(std::make_unique<sortida>(avisos));
}

void sortides::difereix(unsigned w, std::span<const tanda_retinguda> tandes) {
  sortida& s = *sortides_[w];
  for (const tanda_retinguda& t : tandes) {
    auto r = std::find_if(
        s.tandes.begin(), s.tandes.begin() + s.num,
        [&](const tanda_retinguda& u) { return u.desti == t.desti; });
    if (r != s.tandes.begin() + s.num) {
      if (r->mida + t.mida <= bustia::kMaxTanda) {
        // t is the newer: its oldest entry leads to r's newest.
        t.cua->seguent = r->cap;
        r->cap = t.cap;
        r->mida += t.mida;
      } else {
        entra(s, *r);
        *r = t;
      }
      continue;
    }
    if (s.num == kMaxDestins) {
      entra(s, s.tandes[0]);
      std::move(s.tandes.begin() + 1, s.tandes.end(), s.tandes.begin());
      --s.num;
    }
    s.tandes[static_cast<std::size_t>(s.num++)] = t;
  }
}

void sortides::completa(unsigned treballador) {
  sortida& s = *sortides_[treballador];
  for (int k = 0; k < s.num; ++k) entra(s, s.tandes[static_cast<std::size_t>(k)]);
  s.num = 0;
}

void sortides::entra(sortida& s, const tanda_retinguda& t) {
  node::entra_tanda(t, s.indexs, true, executor_);
}

}  // namespace trameliquorvand

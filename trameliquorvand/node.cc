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
           execucio::executor& executor,
           const execucio::capacitat_lots* lots, sortides* sortides)
    : id_(id),
      protocol_(protocol),
      num_n_(num_n),
      indexa_(lots == nullptr || !lots->un_sol_fil()),
      matriz_(matriz),
      sim_(sim),
      executor_(executor),
      sortides_(sortides),
      random_(sim.random),
      bustia_(sim.sortida) {}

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
  // Under a hop limit a message that has used up its hand-offs away from
  // its destination goes no further. Its source always routes it first
  // (the limit is at least 1), so its origin is counted.
  if (sim_.limit_salts > 0 && e.dist_max >= sim_.limit_salts &&
      e.desti != id_) {
    perd(e, false);
    return;
  }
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
      // A node without neighbours: under a hop limit the message is lost
      // here; without one the check before the first hand-off refuses such
      // a run, so reaching this is a fault.
      if (sim_.limit_salts > 0) {
        perd(e, d.origen);
        return;
      }
      throw base::error_programa(
          "el node " + std::to_string(id_) +
          " no te cap vei i hauria de passar el missatge de " +
          std::to_string(e.font) + " a " + std::to_string(e.desti));
  }
}

void node::perd(const missatge& e, bool origen) {
  if (sim_.salts != nullptr)
    sim_.salts->salt({.missatge = numero_missatge(e),
                      .de = id_,
                      .a = id_,
                      .perdut = true,
                      .origen = origen});
  trameliquorvand::perd(sim_, id_, e, lliuraments_);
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
      entra_tanda(tandes_[0], bustia_.indexs(), indexa_, executor_);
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
    entra_tanda(tandes_[static_cast<std::size_t>(k)], bustia_.indexs(),
                indexa_, executor_);
  num_tandes_ = 0;
  retinguts_ = 0;
}

void node::deixa_tandes() {
  if (num_tandes_ == 0) return;
  const int w = sortides_ != nullptr ? sortides_->treballador_actual() : -1;
  if (w < 0) return buida_tandes();
  sortides_->difereix(static_cast<unsigned>(w),
                      {tandes_.data(), static_cast<std::size_t>(num_tandes_)});
  num_tandes_ = 0;
  retinguts_ = 0;
}

void node::entra_tanda(const tanda_retinguda& t, reserva_indexs& indexs,
                       bool indexa, execucio::executor& executor) {
  bustia& b = t.desti->bustia_;
  if (indexa ? b.posa_tanda_indexada(t.cap, t.cua, t.mida, indexs)
             : b.posa_tanda(t.cap, t.cua))
    executor.desperta(*t.desti);
}

sortides::sortides(execucio::executor& executor,
                   const execucio::capacitat_lots& lots)
    : executor_(executor), lots_(lots) {
  sortides_.reserve(lots.num_treballadors());
  for (unsigned w = 0; w < lots.num_treballadors(); ++w)
    sortides_.push_back(std::make_unique<sortida>());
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

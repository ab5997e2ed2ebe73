#include "trameliquorvand/node.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/error.h"
#include "base/frases.h"
#include "base/prefetch.h"

namespace trameliquorvand {

thread_local retinguts_torn node::retinguts_;

node::node(const context_agents& c) : ctx_(c) {
  arrencada();
}

thread_local missatge node::actual_;
thread_local bool node::pres_ = false;
thread_local bustia::entrada* node::buida_ = nullptr;
thread_local std::optional<aleatori::tram::estat> node::reposa_;

static_assert(sizeof(node) == 64, "an agent is one cache line");

node::calent::calent(const context_agents& c, aleatori::tram::estat e)
    : random(c.sim.random, e) {}

namespace {
// A frame's block starts with its arena's address; the frame follows, at
// the block's alignment.
constexpr std::size_t kCapMarc = base::arena_blocs::kAlineacio;
static_assert(sizeof(base::arena_blocs*) <= kCapMarc);
}  // namespace

void* node::promesa::operator new(std::size_t mida, node& agent) {
  base::arena_blocs* arena = agent.ctx_.marcs;
  void* bloc = arena->reserva(kCapMarc + mida);  // may throw std::bad_alloc
  *static_cast<base::arena_blocs**>(bloc) = arena;
  return static_cast<std::byte*>(bloc) + kCapMarc;
}

void node::promesa::operator delete(void* marc, std::size_t) noexcept {
  void* bloc = static_cast<std::byte*>(marc) - kCapMarc;
  (*static_cast<base::arena_blocs**>(bloc))->torna(bloc);
}

execucio::cos node::fes_cos() {
  try {
    return cos();
  } catch (const std::bad_alloc&) {
    try {
      ctx_.sim.falla(base::frases::sense_memoria_node(id()));
    } catch (...) {  // the run is failed by whatever failed first
    }
    throw;
  }
}

bool node::agafa::await_resume() noexcept {
  // Taken back to false here, so that no other agent resumed on this
  // thread later finds it left set.
  const bool pres = std::exchange(pres_, false);
  if (reposa_) return false;  // the body rests; it takes reposa_ back
  if (n.ctx_.sim.acabada()) {
    // The run has ended: what it still holds goes nowhere.
    retinguts_ = {};
    buida_ = nullptr;
    return false;
  }
  // The executor resumes a parked agent only once its intake holds a
  // message (or the run has ended), and only its own body empties it.
  if (!pres && !n.pren(actual_)) {
    n.sense_missatge();
    return false;
  }
  return true;
}

execucio::cos node::cos() {
  // In the frame: one block of the run's arena (promesa) for the body and
  // the private state.
  // Started latent, the body is made at the agent's first message, so is
  // the state; a thread per agent makes both at the start. Whatever can
  // fail runs in protegit, outside the coroutine, and the message handled
  // is the thread's (actual_): GCC keeps every local of a coroutine in its
  // frame, so the frame holds only the state and the awaiter.
  static_assert(alignof(calent) <= base::arena_blocs::kAlineacio,
                "the frame is a block of the arena");
  calent c(ctx_, repos_);
  if (protegit(&node::comenca, c)) {
    while (co_await agafa{*this, c} && protegit(&node::torn, c)) {
    }
    acaba(c);
    // At rest: the next body goes on with these draws.
    if (reposa_) {
      repos_ = *reposa_;
      reposa_.reset();
    }
  }
}

void node::anticipa(int etapa) const noexcept {
  // What a body's first turn reads, in the order it reads it: its mailbox's
  // cold part and newest entry, its row, its offset in the lists (etapa 1),
  // then its neighbours, which the offset names (etapa 0).
  const std::int32_t id = this->id();
  if (etapa == 1) {
    bustia_.anticipa();
    base::prefetch_escriptura(&ctx_.sim.llista_resultats(id));
    ctx_.matriz.anticipa_fila(id);
    if (ctx_.veins_mes_rang != nullptr)
      __builtin_prefetch(&ctx_.veins_mes_rang[this - ctx_.agents]);
    return;
  }
  ctx_.matriz.anticipa_veins(id);
}

void node::acaba(const calent& c) noexcept {
  // After a failure the run's rows are dropped: this matters only when it
  // ended well.
  if (c.passos != 0) fila().mis_intermediari += c.passos;
}

void node::comenca(calent& c) {
  // Its row is written when the body rests: its line, which another
  // agent's row shares and which a large network's cache no longer holds,
  // is fetched while the body handles its messages.
  if (ctx_.reposa) base::prefetch_escriptura(&fila());
  // A body after a rest: the neighbour of highest rank as its first body
  // found it, where the protocol follows it, and no neighbour bits (an
  // agent that has them never rests).
  std::int32_t* guardat = nullptr;
  if (ctx_.veins_mes_rang != nullptr) {
    guardat = &ctx_.veins_mes_rang[this - ctx_.agents];
    if (*guardat != 0) {
      c.vei_mes_rang = *guardat;
      return;
    }
  }
  const descripcio_protocol d = descripcio(ctx_.protocol);
  if (!d.segueix_el_vei_mes_rang && !d.busca_entre_veins) return;
  taules_node t = taules_per(ctx_.protocol, id(), ctx_.matriz);
  c.vei_mes_rang = t.vei_mes_rang;
  if (guardat != nullptr) *guardat = t.vei_mes_rang;
  if (t.bits_propis != nullptr) c.rar_fet().bits_veins = std::move(t.bits_propis);
}

taules_node node::taules(const calent& c) const {
  taules_node t;
  t.id = id();
  t.veins = ctx_.matriz.veins(t.id);
  t.vei_mes_rang = c.vei_mes_rang;
  t.num_n = ctx_.matriz.num_nodes();
  t.bits_veins = c.rar != nullptr ? c.rar->bits_veins.get() : nullptr;
  return t;
}

void node::torn(calent& c) {
  try {
    processa(c, actual_);
  } catch (...) {
    buida_ = nullptr;  // the run fails; the entry stays unused in its block
    throw;
  }
  // Delivered, lost, or handed on in an entry of the reserve's.
  if (bustia::entrada* n = std::exchange(buida_, nullptr))
    bustia_.torna_entrada(n, ctx_.bustia_comu);
}

bustia::entrada* node::entrada_per(const missatge& e) {
  bustia::entrada* n = std::exchange(buida_, nullptr);
  if (n == nullptr) return bustia_.prepara(e, ctx_.bustia_comu);
  copiar_missatge(e, n->info);
  return n;
}

bool node::protegit(void (node::*f)(calent&), calent& c) noexcept {
  try {
    (this->*f)(c);
    return true;
  } catch (const base::error_programa& err) {
    retinguts_ = {};
    ctx_.sim.falla(err.what());
  } catch (const std::bad_alloc&) {
    retinguts_ = {};
    ctx_.sim.falla(base::frases::sense_memoria_node(id()));
  } catch (const std::exception& err) {
    falla_agent(err);
  }
  return false;
}

void node::falla_agent(const std::exception& err) noexcept {
  retinguts_ = {};
  ctx_.sim.falla("el node " + std::to_string(id()) + " ha fallat: " +
                 err.what());
}

bool node::pren(missatge& e) noexcept {
  try {
    return bustia_.pren(e, ctx_.bustia_comu, &buida_);
  } catch (const std::bad_alloc&) {
    retinguts_ = {};
    buida_ = nullptr;
    try {
      ctx_.sim.falla(base::frases::sense_memoria_node(id()));
    } catch (...) {  // the run is failed by whatever failed first
    }
    return false;
  }
}

void node::sense_missatge() noexcept {
  falla_agent(std::logic_error("represa sense cap missatge"));
}

void node::arrencada() {
  const std::int32_t id = this->id();
  // The rank is the row's length; the tables that route are made with the
  // agent's private state, at its first message.
  resultat& fila = ctx_.sim.llista_resultats(id);
  fila.rang = ctx_.matriz.uns(id);
  fila.id = id;
}

void node::processa(calent& c, missatge& e) {
  estat_simulacio& sim = ctx_.sim;
  // Under a hop limit a message that has used up its hand-offs away from
  // its destination goes no further. Its source always routes it first
  // (the limit is at least 1), so its origin is counted.
  if (sim.limit_salts > 0 && e.dist_max >= sim.limit_salts &&
      e.desti != id()) {
    perd(c, e, false);
    return;
  }
  const decisio d = encamina(ctx_.protocol, taules(c), e, c.random);
  if (d.origen) compta_origen(fila());
  switch (d.que) {
    case decisio::accio::lliura:
      if (sim.salts != nullptr)
        sim.salts->salt({.missatge = numero_missatge(e),
                         .de = id(),
                         .a = id(),
                         .lliurat = true,
                         .origen = d.origen,
                         .salts = e.dist_max});
      // The run's last delivery ends the run, whoever makes it; the driver
      // writes the report once every agent has ended.
      lliura(sim, id(), e, fila(), c.rar_fet().lliuraments);
      deixa_rec(e);
      return;
    case decisio::accio::passa:
      if (d.compta_pas && ++c.passos == 0)
        fila().mis_intermediari += std::int64_t{1} << 32;
      if (sim.salts != nullptr)
        sim.salts->salt({.missatge = numero_missatge(e),
                         .de = id(),
                         .a = d.seguent,
                         .origen = d.origen,
                         .passa = d.compta_pas,
                         .salts = e.dist_max});
      {
        // Outside this process's part only in a run spread over processes.
        const std::int32_t k = ctx_.mapa.index(d.seguent);
        if (k < 0) {
          // An entry for an arrival from elsewhere.
          bustia_.cedeix_entrada(ctx_.bustia_comu,
                                 std::exchange(buida_, nullptr));
          ctx_.remot->passa(e, d.seguent);
          return;
        }
        envia(c, e, ctx_.agents[k]);
      }
      return;
    case decisio::accio::encallat:
      // A node without neighbours: under a hop limit the message is lost
      // here; without one the check before the first hand-off refuses such
      // a run, so reaching this is a fault.
      if (sim.limit_salts > 0) {
        perd(c, e, d.origen);
        return;
      }
      throw base::error_programa(
          "el node " + std::to_string(id()) +
          " no te cap vei i hauria de passar el missatge de " +
          std::to_string(e.font) + " a " + std::to_string(e.desti));
  }
}

void node::perd(calent& c, missatge& e, bool origen) {
  if (ctx_.sim.salts != nullptr)
    ctx_.sim.salts->salt({.missatge = numero_missatge(e),
                          .de = id(),
                          .a = id(),
                          .perdut = true,
                          .origen = origen,
                          .salts = e.dist_max});
  trameliquorvand::perd(ctx_.sim, id(), e, c.rar_fet().lliuraments);
  deixa_rec(e);
}

void node::envia(calent&, const missatge& e, node& desti) {
  bustia::entrada* n = entrada_per(e);
  if (&desti == this) {
    // The agent's own next look must find what it hands itself.
    if (bustia_.posa_tanda(n, n)) ctx_.executor.desperta(*this);
    return;
  }
  retinguts_torn& r = retinguts_;
  tanda_retinguda* t =
      std::find_if(r.tandes.begin(), r.tandes.begin() + r.num_tandes,
                   [&](const tanda_retinguda& u) { return u.desti == &desti; });
  if (t != r.tandes.begin() + r.num_tandes) {
    n->seguent = t->cap;
    t->cap = n;
    ++t->mida;
  } else {
    if (r.num_tandes == kMaxTandes) {
      // The oldest run goes first, so runs are still handed in in the order
      // of their first hand-offs.
      entra(r.tandes[0]);
      r.retinguts -= r.tandes[0].mida;
      std::move(r.tandes.begin() + 1, r.tandes.end(), r.tandes.begin());
      --r.num_tandes;
    }
    r.tandes[static_cast<std::size_t>(r.num_tandes++)] = {&desti, n, n, 1};
    desti.bustia_.anuncia();
    execucio::anuncia_desperta(desti);
  }
  if (++r.retinguts >= kMaxRetinguts) buida_tandes(r);
}

void node::buida_tandes(retinguts_torn& r) {
  for (int k = 0; k < r.num_tandes; ++k)
    entra(r.tandes[static_cast<std::size_t>(k)]);
  r.num_tandes = 0;
  r.retinguts = 0;
}

void node::deixa_tandes() {
  retinguts_torn& r = retinguts_;
  if (r.num_tandes == 0) return;
  const int w =
      ctx_.sortides != nullptr ? ctx_.sortides->treballador_actual() : -1;
  if (w < 0) return buida_tandes(r);
  ctx_.sortides->difereix(
      static_cast<unsigned>(w),
      {r.tandes.data(), static_cast<std::size_t>(r.num_tandes)});
  r.num_tandes = 0;
  r.retinguts = 0;
}

void node::entra(const tanda_retinguda& t) {
  // Its own indexes only for a run that goes in with them: most agents
  // never make any.
  const bool amb_indexs = ctx_.indexa && t.mida >= bustia::kMinIndex;
  entra_tanda(t, amb_indexs ? &bustia_.indexs(ctx_.bustia_comu) : nullptr,
              ctx_.executor);
}

void node::entra_tanda(const tanda_retinguda& t, reserva_indexs* indexs,
                       execucio::executor& executor) {
  bustia& b = t.desti->bustia_;
  if (indexs != nullptr
          ? b.posa_tanda_indexada(t.cap, t.cua, t.mida, *indexs)
          : b.posa_tanda(t.cap, t.cua))
    executor.desperta(*t.desti);
}

sortides::sortides(execucio::executor& executor,
                   const execucio::capacitat_lots& lots,
                   sortida_remota* remot)
    : executor_(executor), lots_(lots), remot_(remot) {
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
  if (remot_ != nullptr) remot_->completa(treballador);
}

void sortides::entra(sortida& s, const tanda_retinguda& t) {
  node::entra_tanda(t, &s.indexs, executor_);
}

}  // namespace trameliquorvand

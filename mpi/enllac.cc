#include "mpi/enllac.h"

#include <cstring>
#include <string>
#include <utility>

#include "mpi/espera.h"
#include "mpi/particio.h"
#include "mpi/registre_passa.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand_mpi {
namespace {

namespace t = trameliquorvand;

// A delivery (or a loss) for rank 0.
struct registre_lliura {
  std::int32_t id;
  std::int32_t perdut;
  std::int64_t distancia;
};
static_assert(sizeof(registre_lliura) == 16);

// e's marks, the first first (marca puts it back there).
void marques_de(const t::missatge& e, std::vector<std::int32_t>& m) {
  m.clear();
  if (e.primera_marca == 0) return;
  m.push_back(e.primera_marca);
  const t::tr r = t::rec_de(e);
  if (r != t::kSenseRec) {
    for (std::int32_t k : t::taula_de(r).marques()) m.push_back(k);
  } else if (const std::int32_t s = t::segona_marca(e); s != 0) {
    m.push_back(s);
  }
}

// Moves what `de` holds to the end of `a`, leaving `de` empty: the whole
// vector when `a` has nothing yet.
void pren(std::vector<char>& a, std::vector<char>& de) {
  if (de.empty()) return;
  if (a.empty()) {
    a.swap(de);
    return;
  }
  a.insert(a.end(), de.begin(), de.end());
  de.clear();
}

// A hand-off's bytes at the end of a batch: its record, then its message's
// number when the run numbers them, then its marks.
void afegeix_passa(std::vector<char>& v, const registre_passa& r,
                   const std::int32_t* numero,
                   const std::vector<std::int32_t>& marques) {
  afegeix(v, r);
  if (numero != nullptr) afegeix(v, *numero);
  for (std::int32_t k : marques) afegeix(v, k);
}

}  // namespace

enllac::enllac(MPI_Comm comm, int rang, int mida,
               const mapa_proces& mapa, bool numerats)
    : rang_(rang),
      mida_(mida),
      mapa_(mapa),
      numerats_(numerats) {
  fes_sortides(1);
  MPI_Request r;
  MPI_Comm_idup(comm, &comm_, &r);
  espera(r);
}

enllac::~enllac() {
  acaba();
  MPI_Comm_free(&comm_);
}

void enllac::passa(t::missatge& e, std::int32_t a) {
  thread_local std::vector<std::int32_t> marques;
  marques_de(e, marques);
  const std::int32_t numero = numerats_ ? t::numero_missatge(e) : 0;
  const registre_passa r{
      .salts = e.dist_max,
      .a = a,
      .font = e.font,
      .desti = e.desti,
      .marques = static_cast<std::uint32_t>(marques.size()) << 1 | e.origen};
  // The record is this process's: it goes back to the pool here, one that
  // names the message too; the receiver makes its own.
  t::deixa_rec(e);
  const int desti = mapa_.proces_de(a);
  const int w = lots_ != nullptr ? lots_->treballador_actual() : -1;
  if (w >= 0) {
    // Invariant 2 (enllac.h): held on the worker until it completes.
    retinguda& h = retinguda_de(static_cast<unsigned>(w), desti);
    afegeix_passa(h.bytes, r, numerats_ ? &numero : nullptr, marques);
    ++h.num;
    if (h.bytes.size() >= kMaxRetinguts) deixa(static_cast<unsigned>(w), desti);
    return;
  }
  // Invariant 1: a thread outside the pool, the shared share.
  sortida& s = sortida_de(desti, 0);
  base::bloqueig l(s.mutex);
  afegeix_passa(s.passa, r, numerats_ ? &numero : nullptr, marques);
  ++s.num_passa;
}

void enllac::deixa(unsigned w, int desti) {
  retinguda& h = retinguda_de(w, desti);
  if (h.num == 0) return;
  sortida& s = sortida_de(desti, w + 1);
  base::bloqueig l(s.mutex);
  pren(s.passa, h.bytes);
  s.num_passa += std::exchange(h.num, 0);
}

void enllac::completa(unsigned treballador) {
  // The pool's workers call this from the start; the batches are laid out
  // once the agents are (inicia_agents), before any hand-off.
  if (!preparat_.load(std::memory_order_acquire)) return;
  for (int r = 0; r < mida_; ++r) deixa(treballador, r);
}

void enllac::lliura(std::int32_t id, std::int64_t distancia,
                    std::int32_t missatge, bool perdut) {
  sortida& s = sortida_cap_a(0);
  base::bloqueig l(s.mutex);
  afegeix(s.lliura, registre_lliura{id, perdut ? 1 : 0, distancia});
  if (numerats_) afegeix(s.lliura, missatge);
  ++s.num_lliura;
}

void enllac::fes_sortides(unsigned franges) {
  franges_ = franges;
  sortides_.clear();
  sortides_.reserve(static_cast<std::size_t>(mida_) * franges_);
  for (std::size_t k = 0; k < static_cast<std::size_t>(mida_) * franges_; ++k)
    sortides_.push_back(std::make_unique<sortida>());
}

enllac::sortida& enllac::sortida_de(int desti, unsigned franja) {
  return *sortides_[static_cast<std::size_t>(desti) * franges_ + franja];
}

enllac::sortida& enllac::sortida_cap_a(int desti) {
  // Invariant 1 (enllac.h): a worker's own share, or the shared one.
  const int w = lots_ != nullptr ? lots_->treballador_actual() : -1;
  return sortida_de(desti, static_cast<unsigned>(w + 1));
}

enllac::retinguda& enllac::retinguda_de(unsigned w, int desti) {
  return retingudes_[static_cast<std::size_t>(w) * mida_ +
                     static_cast<std::size_t>(desti)];
}

void enllac::comenca(t::estat_simulacio& sim) {
  sim_ = &sim;
  fil_ = std::thread([this] { bucle(); });
}

void enllac::acaba() {
  if (fil_.joinable()) fil_.join();
}

void enllac::bucle() {
  pausa p(kMaxPausaMicros);
  for (;;) {
    bool feina = false;
    falla_la_simulacio_si_cal(*sim_, rang_, [&] {
      if (!final_enviat_) feina = envia_sortides();
      feina = rep_arribats() || feina;
    });
    completa_enviaments();
    avisa_final();
    if (final_enviat_ && finals_rebuts_ == mida_ - 1 && en_curs_.empty())
      return;
    if (feina)
      p.reinicia();
    else
      p.dorm();
  }
}

bool enllac::envia_sortides() {
  bool feina = false;
  for (int r = 0; r < mida_; ++r) {
    if (r == rang_) continue;
    // Every share's, one batch of each kind for the process.
    std::vector<char> passa;
    std::vector<char> lliura;
    std::int64_t num_passa = 0;
    std::int64_t num_lliura = 0;
    for (unsigned f = 0; f < franges_; ++f) {
      sortida& s = sortida_de(r, f);
      base::bloqueig l(s.mutex);
      pren(passa, s.passa);
      pren(lliura, s.lliura);
      num_passa += std::exchange(s.num_passa, 0);
      num_lliura += std::exchange(s.num_lliura, 0);
    }
    if (!passa.empty()) {
      ++estad_.lots_passa;
      estad_.passades += num_passa;
      estad_.bytes_passa += static_cast<std::int64_t>(passa.size());
      envia(r, kPassa, std::move(passa));
      feina = true;
    }
    if (!lliura.empty()) {
      ++estad_.lots_lliura;
      estad_.lliurades += num_lliura;
      envia(r, kLliura, std::move(lliura));
      feina = true;
    }
  }
  return feina;
}

bool enllac::rep_arribats() {
  bool feina = false;
  // A bounded number a pass, so that what the agents leave goes out too.
  for (int n = 0; n < 256; ++n) {
    int hi_ha = 0;
    MPI_Status st;
    MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, comm_, &hi_ha, &st);
    if (hi_ha == 0) break;
    int bytes = 0;
    MPI_Get_count(&st, MPI_BYTE, &bytes);
    rebut_.resize(static_cast<std::size_t>(bytes));
    MPI_Recv(rebut_.data(), bytes, MPI_BYTE, st.MPI_SOURCE, st.MPI_TAG, comm_,
             MPI_STATUS_IGNORE);
    tracta(st.MPI_SOURCE, st.MPI_TAG, rebut_);
    feina = true;
  }
  return feina;
}

void enllac::tracta(int, int etiqueta, std::vector<char>& bytes) {
  switch (etiqueta) {
    case kPassa:
      rep_passades(bytes);
      return;
    case kLliura:
      rep_lliurades(bytes);
      return;
    case kError:
      sim_->falla(std::string(bytes.begin(), bytes.end()));
      return;
    case kAtura:
      atura_rebuda_ = true;
      ++finals_rebuts_;
      sim_->acaba();
      return;
    case kFi:
      ++finals_rebuts_;
      return;
    default:
      return;
  }
}

void enllac::inicia_agents(t::estat_simulacio& sim,
                           execucio::executor& executor) {
  const execucio::capacitat_lots* const lots = executor.lots();
  const unsigned n = lots != nullptr ? lots->num_treballadors() : 1;
  // No hand-off has been made yet: the shares can be laid out anew.
  lots_ = lots;
  fes_sortides(n + 1);
  retingudes_.clear();
  if (lots != nullptr)
    retingudes_.resize(static_cast<std::size_t>(n) * mida_);
  preparat_.store(true, std::memory_order_release);
  portes_.reserve(n);
  for (unsigned k = 0; k < n; ++k) {
    portes_.push_back(std::make_unique<porta>(sim, executor, rang_, numerats_));
    executor.inicia(*portes_.back(), portes_.back()->cos());
  }
}

void enllac::rep_passades(std::vector<char>& bytes) {
  if (portes_.empty()) {
    lliura_passades(*sim_, bytes, externes_, numerats_);
    return;
  }
  // The gateways in turn, a batch each.
  porta& p = *portes_[seguent_porta_];
  seguent_porta_ = (seguent_porta_ + 1) % portes_.size();
  p.deixa(std::move(bytes));
}

void enllac::rep_lliurades(const std::vector<char>& bytes) {
  std::size_t on = 0;
  while (on < bytes.size()) {
    const auto r = llegeix<registre_lliura>(bytes, on);
    const std::int32_t numero = numerats_ ? llegeix<std::int32_t>(bytes, on) : 0;
    if (sim_->acabada()) continue;
    const bool perdut = r.perdut != 0;
    // The recorder hears of the end before its accounting, as from a node
    // here: the run's last one ends the run.
    if (numero != 0 && sim_->salts != nullptr)
      sim_->salts->salt({.missatge = numero,
                         .de = r.id,
                         .a = r.id,
                         .lliurat = !perdut,
                         .perdut = perdut,
                         .salts = r.distancia});
    t::missatge m;
    m.dist_max = r.distancia;
    if (perdut)
      t::perd(*sim_, r.id, m, pendents_);
    else
      t::lliura_de_fora(*sim_, r.id, m, pendents_);
  }
}

void enllac::envia(int desti, int etiqueta, std::vector<char> bytes) {
  auto e = std::make_unique<enviament>();
  e->bytes = std::move(bytes);
  MPI_Isend(e->bytes.data(), static_cast<int>(e->bytes.size()), MPI_BYTE,
            desti, etiqueta, comm_, &e->request);
  en_curs_.push_back(std::move(e));
}

void enllac::completa_enviaments() {
  std::size_t queden = 0;
  for (auto& e : en_curs_) {
    int fet = 0;
    MPI_Test(&e->request, &fet, MPI_STATUS_IGNORE);
    if (fet == 0) en_curs_[queden++] = std::move(e);
  }
  en_curs_.resize(queden);
}

void enllac::avisa_final() {
  if (rang_ == 0) {
    if (final_enviat_ || !sim_->acabada()) return;
    for (int r = 1; r < mida_; ++r) envia(r, kAtura, {});
    final_enviat_ = true;
    return;
  }
  // Failed here before rank 0 said the run is over: rank 0 fails it. (A
  // run of no messages is over from the start, with no failure.)
  if (!atura_rebuda_ && !error_enviat_ && sim_->acabada()) {
    if (const auto motiu = sim_->error()) {
      envia(0, kError, std::vector<char>(motiu->begin(), motiu->end()));
      error_enviat_ = true;
    }
  }
  if (atura_rebuda_ && !final_enviat_) {
    for (int r = 0; r < mida_; ++r)
      if (r != rang_) envia(r, kFi, {});
    final_enviat_ = true;
  }
}

}  // namespace trameliquorvand_mpi

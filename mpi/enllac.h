// The link between the processes of a run spread over them, one per
// process: where its agents' hand-offs to nodes of other processes go, and,
// in every process but rank 0, its deliveries (sortida_remota); and the one
// thread of the process that sends and receives them while the run lasts.
//
// What goes over the wire, every kind in batches per destination process,
// the bytes little-endian as the processes' own (one machine type):
//  - kPassa: hand-offs, each 24 bytes (hops 8, receiver 4, source 4,
//    destination 4, origin flag and mark count 4) and 4 bytes per protocol 2
//    mark; the receiving process's thread leaves each batch with one of its
//    gateways (porta.h), agents of its pool that hand each record in to its
//    receiver's mailbox, its marks in a route record of that process.
//  - kLliura: deliveries and losses for rank 0, 16 bytes each (node 4, loss
//    flag 4, hops 8), made there as a delivery of its own (comptabilitat.h),
//    the trace line and the monitor's figures with it.
//  When the run records its hops (`numerats`, the same in every process),
//  each kPassa record carries the message's number too (4 bytes after the
//  24, before the marks), so the receiver names the message as the sender
//  did, and so does each kLliura record (4 bytes after the 16): rank 0 then
//  tells its recorder (registre_salts.h) the message's end, its number and
//  hops, as one of its own nodes would (but for how that node counted the
//  message, origen and passa, which stay false). Only the ends cross: a
//  recorder there sees the hand-offs of rank 0's own nodes alone. A run
//  that does not record sends neither number.
//  - kError (to rank 0): a failure here, its line; rank 0 fails the run.
//  - kAtura (rank 0 to all): the run is over; every process ends it.
//  - kFi (from each process but rank 0 to every other): it sends nothing
//    more. Rank 0's kAtura is its kFi.
// A process's thread ends once it has sent its kFi (or kAtura), received
// one from every other process and seen its own sends complete: messages
// from one process arrive in the order sent, so nothing is left in flight
// for MPI_Finalize.
//
// The thread never spins: with nothing sent or received in a pass it sleeps
// (espera.h's pausa, at most kMaxPausaMicros), so a hand-off waits at most
// that long before it is sent.
//
// Thread safety: passa() and lliura() from any agent's body. Invariant 1:
// each destination's batches are split in shares, one for each worker of
// the pool and one for every other thread, each under its own lock; a
// worker appends to its own share, so the pool's workers never wait for
// one another there, only, briefly, for the link's thread, which takes
// every share of a destination and sends them as one batch. Invariant 2:
// on a pool, a worker's hand-offs first wait in batches of its own, with no
// lock, until the executor has it complete them (completa(), between turns,
// every few turns and before it can idle; sortida_remota::completa) or one
// holds kMaxRetinguts bytes: so none is left there once the worker idles. inicia_agents(), comenca()
// and acaba() on the driver's thread, which calls no MPI between comenca()
// and acaba(): the link's thread is then the only one that does
// (MPI_THREAD_SERIALIZED is enough). The gateways are made before the
// thread starts and read only by it after; each one's batches are under
// its own lock (porta.h).
#ifndef MPI_ENLLAC_H_
#define MPI_ENLLAC_H_

#include <mpi.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "base/sincronitzacio.h"
#include "mpi/particio.h"
#include "mpi/porta.h"
#include "trameliquorvand/bustia.h"
#include "trameliquorvand/comptabilitat.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/missatge.h"
#include "trameliquorvand/repartiment.h"

namespace trameliquorvand_mpi {

// What a link sent, for the benchmark: batches of hand-offs and the
// hand-offs in them, deliveries reported and their batches.
struct estadistiques_enllac {
  std::int64_t lots_passa = 0;
  std::int64_t passades = 0;
  std::int64_t bytes_passa = 0;
  std::int64_t lots_lliura = 0;
  std::int64_t lliurades = 0;
};

class enllac final : public trameliquorvand::sortida_remota {
 public:
  // The link of process `rang` of `mida` in `comm`, whose nodes are dealt
  // as `mapa` says (particio.h), which must outlive the link; `numerats`:
  // the run records its hops, and its messages' numbers travel (above).
  // A collective over `comm`: the link talks on a duplicate of its own,
  // made here and freed by the destructor, since its thread takes whatever
  // comes, any tag, and must not take the driver's messages (the rows at
  // the run's end are sent while rank 0's thread may still wait).
  enllac(MPI_Comm comm, int rang, int mida, const mapa_proces& mapa,
         bool numerats);
  // Joins the thread if acaba() was not called (the run must be over), and
  // frees the link's communicator.
  ~enllac() override;

  enllac(const enllac&) = delete;
  enllac& operator=(const enllac&) = delete;

  void passa(trameliquorvand::missatge& e, std::int32_t a) override;
  void completa(unsigned treballador) override;
  void lliura(std::int32_t id, std::int64_t distancia, std::int32_t missatge,
              bool perdut) override;
  // Starts the gateways (porta.h) the arrivals go in through, one per
  // worker of `executor`'s pool (one on an executor without workers).
  // Before comenca().
  void inicia_agents(trameliquorvand::estat_simulacio& sim,
                     execucio::executor& executor) override;


  // Starts the thread for the run `sim`, which must outlive acaba().
  void comenca(trameliquorvand::estat_simulacio& sim);
  // Returns once the thread has ended: after the run has ended in every
  // process (rank 0: once sim has ended; the others: once rank 0 said so).
  void acaba();

  // After acaba().
  const estadistiques_enllac& estadistiques() const { return estad_; }

 private:
  enum etiqueta : int { kPassa = 1, kLliura, kError, kAtura, kFi };
  // The longest sleep of the thread with nothing to do while a run lasts:
  // a hand-off waits at most this long to be sent, and an arrival to be
  // taken.
  static constexpr int kMaxPausaMicros = 50;
  // The most a worker's batch for one process holds before it goes to the
  // worker's share (invariant 2).
  static constexpr std::size_t kMaxRetinguts = 4096;

  struct alignas(64) sortida {
    base::mutex mutex;
    std::vector<char> passa GUARDED_BY(mutex);
    std::vector<char> lliura GUARDED_BY(mutex);
    std::int64_t num_passa GUARDED_BY(mutex) = 0;
    std::int64_t num_lliura GUARDED_BY(mutex) = 0;
  };
  struct enviament {
    MPI_Request request;
    std::vector<char> bytes;
  };

  void bucle();
  // One pass: what the agents left is sent, what came is taken. True when
  // anything was.
  bool envia_sortides();
  bool rep_arribats();
  void tracta(int font, int etiqueta, std::vector<char>& bytes);
  // A kPassa batch, to a gateway (moved there) or, with none, into the
  // agents here.
  void rep_passades(std::vector<char>& bytes);
  void rep_lliurades(const std::vector<char>& bytes);

  void envia(int desti, int etiqueta, std::vector<char> bytes);
  // Lays out `franges` shares for each destination (invariant 1).
  // REQUIRES: no hand-off or delivery has been made through the link.
  void fes_sortides(unsigned franges);
  // Destination `desti`'s share `franja` (invariant 1), and the calling
  // thread's.
  sortida& sortida_de(int desti, unsigned franja);
  sortida& sortida_cap_a(int desti);
  void completa_enviaments();
  void avisa_final();

  MPI_Comm comm_;
  const int rang_;
  const int mida_;
  const mapa_proces& mapa_;
  const bool numerats_;
  // Destination r's shares at r * franges_ .. r * franges_ + franges_ - 1:
  // the one for threads outside the pool first, then worker w's at w + 1.
  // Laid out by the driver before any hand-off.
  std::vector<std::unique_ptr<sortida>> sortides_;
  unsigned franges_ = 1;
  const execucio::capacitat_lots* lots_ = nullptr;  // null: no pool
  // Worker w's batch for process r at w * mida_ + r (invariant 2): only on
  // worker w's thread. Each on cache lines of its own.
  struct alignas(64) retinguda {
    std::vector<char> bytes;
    std::int64_t num = 0;
  };
  std::vector<retinguda> retingudes_;
  // Set once the shares and batches above are laid out (inicia_agents):
  // until then completa() does nothing.
  std::atomic<bool> preparat_{false};
  retinguda& retinguda_de(unsigned w, int desti);
  // Worker w's batch for `desti` into its share.
  void deixa(unsigned w, int desti);

  // The thread's own, from comenca() on.
  trameliquorvand::estat_simulacio* sim_ = nullptr;
  std::thread fil_;
  std::vector<std::unique_ptr<enviament>> en_curs_;
  std::vector<char> rebut_;
  // The entries the arrivals go in (bustia::lot_externes): the run's, from
  // comenca() on, and never used once the thread has ended.
  trameliquorvand::bustia::lot_externes externes_;
  // The gateways, made by the driver before the thread starts, and which
  // takes the next batch.
  std::vector<std::unique_ptr<porta>> portes_;
  std::size_t seguent_porta_ = 0;
  bool final_enviat_ = false;   // kAtura (rank 0) or kFi sent
  bool atura_rebuda_ = false;   // not rank 0: rank 0 said the run is over
  bool error_enviat_ = false;
  int finals_rebuts_ = 0;
  // Rank 0: the deliveries the other processes reported (and counted in
  // their rows), made here.
  trameliquorvand::lliuraments_pendents pendents_;
  estadistiques_enllac estad_;
};

}  // namespace trameliquorvand_mpi

#endif  // MPI_ENLLAC_H_

// The MPI process environment of an _mpi program: MPI started for the
// process's life, this process's rank and the job's size.
//
// Thread safety: one entorn_mpi per process, made and destroyed on the main
// thread (MPI's rule for MPI_Init_thread and MPI_Finalize). rang() and mida()
// are constant and safe anywhere. Which threads may call MPI in between is
// what nivell_fils() says MPI granted.
#ifndef MPI_ENTORN_H_
#define MPI_ENTORN_H_

namespace trameliquorvand_mpi {

class entorn_mpi {
 public:
  // Starts MPI asking for the thread level `nivell` (an MPI_THREAD_*
  // value); argc and argv are MPI's to read.
  entorn_mpi(int* argc, char*** argv, int nivell);
  ~entorn_mpi();  // MPI_Finalize

  entorn_mpi(const entorn_mpi&) = delete;
  entorn_mpi& operator=(const entorn_mpi&) = delete;

  int rang() const { return rang_; }
  int mida() const { return mida_; }
  bool es_arrel() const { return rang_ == 0; }
  int nivell_fils() const { return nivell_; }

 private:
  int rang_ = 0;
  int mida_ = 1;
  int nivell_ = 0;
};

}  // namespace trameliquorvand_mpi

#endif  // MPI_ENTORN_H_

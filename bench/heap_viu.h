// The heap bytes this process holds right now, as counted by the replacement
// allocation functions in heap_viu.cc (every form of operator new and
// delete, aligned ones included, sized by malloc_usable_size). The
// benchmarks read it to tell what an idle agent or a run holds.
//
// Thread safety: heap_viu() may be called from any thread; the count is a
// relaxed atomic, exact once the threads that allocate have been joined.
#ifndef BENCH_HEAP_VIU_H_
#define BENCH_HEAP_VIU_H_

namespace bench {

long long heap_viu();

}  // namespace bench

#endif  // BENCH_HEAP_VIU_H_

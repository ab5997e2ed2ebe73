// Fetching a cache line ahead of a write: a hint with no effect on what the
// program computes, safe from any thread on any address it may read.
#ifndef BASE_PREFETCH_H_
#define BASE_PREFETCH_H_

namespace base {

// Asks for the line holding `p` in this processor's cache, owned for
// writing, so that a later store or compare-and-swap there does not wait
// for another processor to give it up. On x86-64 the instruction is written
// out: for the baseline processor the compiler makes a read prefetch of
// __builtin_prefetch(p, 1), which brings the line shared and leaves the
// write to ask for it again. Processors without the instruction run it as a
// no-op.
inline void prefetch_escriptura(const void* p) {
#if defined(__x86_64__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1);
#endif
}

}  // namespace base

#endif  // BASE_PREFETCH_H_

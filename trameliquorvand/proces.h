// What a console program's main takes from its process: standard output's
// buffering and the time of day its default seed comes from. Shared by
// build/trameliquorvand and build/trameliquorvand_mpi's rank 0, so that
// both write and seed alike.
//
// Thread safety: main's thread, before anything else writes to std::cout.
#ifndef TRAMELIQUORVAND_PROCES_H_
#define TRAMELIQUORVAND_PROCES_H_

#include <chrono>

namespace trameliquorvand {

// Unties the C++ streams from C's; on a terminal every line of std::cout
// shows as it is made, into a file or a pipe it goes in 1 MiB blocks.
// REQUIRES: called once, before the first write to std::cout.
void prepara_sortida_estandard();

// The local time of day, from midnight, to the nanosecond the clock gives.
std::chrono::nanoseconds hora_del_dia();

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_PROCES_H_

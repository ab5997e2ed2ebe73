// Whether the system can still give a large block of memory. The system
// hands out small blocks long after it has run out of memory and then kills
// the process, while one block the size a whole step will need is refused at
// once: asking for it first, and giving it back, turns that kill into an
// error the program can report before the step starts.
//
// Thread safety: safe from any thread.
#ifndef BASE_MEMORIA_H_
#define BASE_MEMORIA_H_

#include <cstddef>

namespace base {

// Asks the system for one block of `bytes` and gives it back at once; false
// when the block is refused. 0 bytes is always true.
bool hi_ha_memoria(std::size_t bytes);

}  // namespace base

#endif  // BASE_MEMORIA_H_

#include "core/free_memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qd {

void configureAllocator()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
    // Qt's PDF writer takes two 16 MiB buffers for each page it finishes
    // and frees them. The limits glibc raises by itself stop just short of
    // keeping both, so every page gave them back to the system and faulted
    // them in again, at a cost that grew with the process's size. These are
    // the highest values glibc would raise them to; returnFreedMemory still
    // gives back what a dropped project held.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace qd

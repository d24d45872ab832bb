#include "core/free_memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qd {

void configureAllocator()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace qd

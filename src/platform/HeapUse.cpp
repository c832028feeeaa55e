#include "platform/HeapUse.h"

#if __has_include(<malloc.h>)
#include <malloc.h> // defines __GLIBC__ too, through <features.h>
#endif

namespace tokala {

void HeapUse::shareOneHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void HeapUse::releaseFreed()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace tokala

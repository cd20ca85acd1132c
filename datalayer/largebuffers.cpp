#include "datalayer/largebuffers.h"

#include <malloc.h>

void ReturnLargeBuffersToTheSystem()
{
    // Setting the threshold fixes it: blocks from 256 KB up are mapped alone and unmapped on free.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

#include "FreshMemory.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Below this, a few faults cost less than the system calls.
constexpr size_t FILL_MIN = 256 * 1024;
constexpr uintptr_t HUGE_PAGE = 2 * 1024 * 1024;

#ifdef MADV_POPULATE_WRITE
constexpr int POPULATE_WRITE = MADV_POPULATE_WRITE;
#else
constexpr int POPULATE_WRITE = 23;  // older headers lack it; older kernels refuse it
#endif

uintptr_t roundUp(uintptr_t value, uintptr_t unit)
{
    return (value + unit - 1) / unit * unit;
}

uintptr_t roundDown(uintptr_t value, uintptr_t unit)
{
    return value / unit * unit;
}

} // namespace

void prepareFill(void *start, size_t bytes)
{
    if (!start || bytes < FILL_MIN)
        return;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(start), to = from + bytes;
    // Only whole pages inside the buffer: the memory around it is someone
    // else's. Neither call changes what the pages hold.
    const uintptr_t hugeFrom = roundUp(from, HUGE_PAGE), hugeTo = roundDown(to, HUGE_PAGE);
    if (hugeFrom < hugeTo)
        madvise(reinterpret_cast<void *>(hugeFrom), hugeTo - hugeFrom, MADV_HUGEPAGE);
    const uintptr_t pageFrom = roundUp(from, page), pageTo = roundDown(to, page);
    if (pageFrom < pageTo)
        madvise(reinterpret_cast<void *>(pageFrom), pageTo - pageFrom, POPULATE_WRITE);
}

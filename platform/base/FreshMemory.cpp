#include "FreshMemory.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Below this, a few faults cost less than the system calls.
constexpr size_t FILL_MIN = 256 * 1024;
constexpr uintptr_t HUGE_PAGE = 2 * 1024 * 1024;
// From here on a block is worth a mapping of its own: rounding it up to
// whole huge pages adds at most half of it again.
constexpr size_t BLOCK_MAP_MIN = 4 * 1024 * 1024;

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

void reserveHeap(size_t reserve)
{
    mallopt(M_MMAP_THRESHOLD, int(32 << 20));
    mallopt(M_TRIM_THRESHOLD, int(reserve));
    mallopt(M_TOP_PAD, int(reserve));
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    // Kept through a volatile pointer, so the pair is not optimised away.
    void *volatile block = std::malloc(size_t(1) << 20);
    std::free(block);
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t start = roundUp(before, HUGE_PAGE);
    if (after > start)
        madvise(reinterpret_cast<void *>(start), after - start, MADV_HUGEPAGE);
}

FreshBlock::FreshBlock(size_t bytes)
{
#if defined(MAP_ANONYMOUS) && defined(MADV_HUGEPAGE)
    if (bytes >= BLOCK_MAP_MIN && bytes <= SIZE_MAX / 2) {
        // Mapped with one huge page to spare, so that an aligned start can
        // be cut out of it; the spare head and tail go back at once.
        const size_t length = roundUp(bytes, HUGE_PAGE);
        void *area = mmap(nullptr, length + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area != MAP_FAILED) {
            const uintptr_t from = reinterpret_cast<uintptr_t>(area);
            const uintptr_t start = roundUp(from, HUGE_PAGE);
            if (start > from)
                munmap(area, start - from);
            if (start + length < from + length + HUGE_PAGE)
                munmap(reinterpret_cast<void *>(start + length), from + HUGE_PAGE - start);
            cStart = reinterpret_cast<unsigned char *>(start);
            cSize = length;
            cMapped = true;
            madvise(cStart, cSize, MADV_HUGEPAGE);
            madvise(cStart, cSize, POPULATE_WRITE);
            return;
        }
    }
#endif
    cStart = static_cast<unsigned char *>(::operator new(bytes == 0 ? 1 : bytes));
    cSize = bytes;
}

FreshBlock::~FreshBlock()
{
#ifdef MAP_ANONYMOUS
    if (cMapped) {
        munmap(cStart, cSize);
        return;
    }
#endif
    ::operator delete(cStart);
}

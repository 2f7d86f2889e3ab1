#include "Linker.h"
#include "kylink.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A link builds a great many small records. On a fresh heap every 4 KB page
// is faulted in at first touch, and on virtual machines that costs more
// than the records' own work: the heap is grown once by a large reserve
// that the kernel may back with huge pages, and never given back before
// the process ends. Only the address space is reserved up front.
void reserveHeap()
{
    constexpr size_t reserve = size_t(256) << 20;
    constexpr uintptr_t hugePage = uintptr_t(2) << 20;
    mallopt(M_MMAP_THRESHOLD, int(32 << 20));
    mallopt(M_TRIM_THRESHOLD, int(reserve));
    mallopt(M_TOP_PAD, int(reserve));
    const uintptr_t before = reinterpret_cast<uintptr_t>(sbrk(0));
    // Kept through a volatile pointer, so the pair is not optimised away.
    void *volatile block = std::malloc(size_t(1) << 20);
    std::free(block);
    const uintptr_t after = reinterpret_cast<uintptr_t>(sbrk(0));
    const uintptr_t start = (before + hugePage - 1) & ~(hugePage - 1);
    if (after > start)
        madvise(reinterpret_cast<void *>(start), after - start, MADV_HUGEPAGE);
}

} // namespace

int main(int argc, char *argv[])
{
    reserveHeap();
    kylinkMain<Linker>(argc, argv);
}

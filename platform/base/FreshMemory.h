#ifndef KY_FRESHMEMORY_H
#define KY_FRESHMEMORY_H

#include <cstddef>

// Readies a large buffer that is about to be filled in one sweep, such as a
// table decoded from a file. The first write to each fresh 4 KiB page costs
// a fault, and on virtual machines these faults cost more than the decoding
// itself: the buffer is given huge pages where it holds whole ones, and the
// rest is faulted in by one call. Only a hint: the contents stay as they
// are, and where the system refuses, nothing changes. Small buffers are
// left alone.
void prepareFill(void *start, size_t bytes);

// For programs that build many records from large files: on a fresh heap
// every 4 KiB page faults at first touch, and on virtual machines that costs
// more than the records' own work. Grows the heap once by `reserve` bytes of
// address space that the kernel may back with huge pages, and keeps it until
// the process ends; nothing is touched up front. Call it first thing in main.
void reserveHeap(size_t reserve);

// One block of fresh memory for records about to be decoded into it in one
// sweep. A large block is mapped on its own, aligned to and rounded up to
// huge pages, advised for them and faulted in by one call, so filling it
// costs a few faults where 4 KiB pages would cost thousands; a small one
// comes from the heap. Only the speed depends on the system: where huge
// pages, the advice or mappings are not available the block is plain memory.
// Not zeroed (a mapped one is).
class FreshBlock
{
public:
    explicit FreshBlock(size_t bytes);
    FreshBlock(const FreshBlock &) = delete;
    FreshBlock &operator=(const FreshBlock &) = delete;
    ~FreshBlock();

    unsigned char *data() const { return cStart; }
    // At least the size asked for.
    size_t size() const { return cSize; }
    // True when the block is a mapping of its own rather than heap memory.
    bool mapped() const { return cMapped; }

private:
    unsigned char *cStart = nullptr;
    size_t cSize = 0;
    bool cMapped = false;
};

#endif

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

#endif

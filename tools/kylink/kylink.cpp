/*
 * Starts the linker with Linker as the core; kylinkMain ends the process itself.
 */
#include "FreshMemory.h"
#include "Linker.h"
#include "kylink.h"

int main(int argc, char *argv[])
{
    // Comes before kylinkMain constructs the linker; the argument is 268435456 bytes.
    reserveHeap(size_t(256) << 20);
    kylinkMain<Linker>(argc, argv);
}

#include "Linker.h"
#include "kylink.h"

int main(int argc, char *argv[])
{
    kylinkMain<Linker>(argc, argv);
}

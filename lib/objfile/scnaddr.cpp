#include "scnaddr.h"

bool scnaddr_less(const ScnAddr &a, const ScnAddr &b)
{
    return a.cAddress < b.cAddress;
}

bool scnaddr_greater(const ScnAddr &a, const ScnAddr &b)
{
    return a.cAddress > b.cAddress;
}

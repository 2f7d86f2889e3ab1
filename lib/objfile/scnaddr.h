#ifndef KY_SCNADDR_H
#define KY_SCNADDR_H

#include <cstdint>
#include <string>

// A section name with its address, sorted by address.
struct ScnAddr
{
    ScnAddr() = default;
    ScnAddr(std::string name, uint32_t address) : cName(std::move(name)), cAddress(address) {}

    std::string cName;
    uint32_t cAddress = 0;
};

bool scnaddr_less(const ScnAddr &a, const ScnAddr &b);
bool scnaddr_greater(const ScnAddr &a, const ScnAddr &b);

#endif

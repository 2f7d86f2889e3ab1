#ifndef KY_MEMTARG_H
#define KY_MEMTARG_H

#include <cstdint>
#include <string>

// The kind of a target memory: program memory or data memory.
enum MemType { rom = 0, ram = 1 };

// One target memory of the linker script: a window of locations with its
// name, kind and fill value, as the script declares it.
class Memory
{
public:
    Memory();
    Memory(const std::string &name, uint32_t start, uint32_t end, MemType type, bool isProtected, bool hasFill,
           const std::string &fill);

    std::string getName() const { return cName; }
    uint32_t getPhysicalStart() const { return cPhysicalStart; }
    uint32_t getPhysicalEnd() const { return cPhysicalEnd; }
    uint32_t size() const { return cPhysicalEnd - cPhysicalStart + 1; }
    MemType type() const { return cMemType; }
    bool isProtected() const { return cProtected; }
    bool hasFill() const { return cHasFill; }
    const std::string &getFill() const { return cFill; }

private:
    std::string cName;
    MemType cMemType;
    bool cProtected;
    bool cHasFill;
    std::string cFill;
    uint32_t cPhysicalStart;
    uint32_t cPhysicalEnd;
};

#endif

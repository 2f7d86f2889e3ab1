#include "MemTarg.h"

Memory::Memory() : cMemType(ram), cProtected(false), cHasFill(false), cPhysicalStart(0), cPhysicalEnd(0) {}

Memory::Memory(const std::string &name, uint32_t start, uint32_t end, MemType type, bool isProtected, bool hasFill,
               const std::string &fill)
    : cName(name), cMemType(type), cProtected(isProtected), cHasFill(hasFill), cFill(fill), cPhysicalStart(start),
      cPhysicalEnd(end)
{
}

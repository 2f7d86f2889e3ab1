/*
 * Stores a stack's size and memory name and prints both on one line.
 */
#include "StkDesc.h"

#include "UtMisc.h"

StackDesc::StackDesc(uint32_t size, const std::string &runMemory) : cSize(size), cRunMemory(runMemory) {}

void StackDesc::print(std::ostream &out) const
{
    out << "StackDesc:  cSize=" << hexPrint(cSize, 4) << ", cRunMemory=" << cRunMemory << '\n';
}

/*
 * Builds the record of a SECTION directive and prints it on one line, with nothing after the
 * equals sign for an omitted memory.
 */
#include "SecDesc.h"

SectionDesc::SectionDesc(const std::string &name, const std::string &loadMemory, const std::string &runMemory)
    : cName(name), cLoadMemory(loadMemory), cRunMemory(runMemory)
{
}

void SectionDesc::print(std::ostream &out) const
{
    out << "SectionDesc:  cName=" << cName << ", cLoadMemory=" << cLoadMemory << ", cRunMemory=" << cRunMemory
        << '\n';
}

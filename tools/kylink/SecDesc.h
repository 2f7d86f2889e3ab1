#ifndef KY_SECDESC_H
#define KY_SECDESC_H

#include <ostream>
#include <string>

// A SECTION directive: the section it is about, and the memories it is
// loaded into (ROM) and runs in (RAM); a memory the directive leaves out is
// an empty name.
class SectionDesc
{
public:
    SectionDesc() = default;
    SectionDesc(const std::string &name, const std::string &loadMemory, const std::string &runMemory);

    const std::string &getName() const { return cName; }
    std::string getLoadMemory() const { return cLoadMemory; }
    std::string getRunMemory() const { return cRunMemory; }

    // One directive per section: records are the same when they name the
    // same section, whatever memories they give.
    bool operator==(const SectionDesc &other) const { return cName == other.cName; }
    bool operator<(const SectionDesc &other) const { return cName < other.cName; }

    void print(std::ostream &out) const;

private:
    std::string cName;
    std::string cLoadMemory;
    std::string cRunMemory;
};

#endif

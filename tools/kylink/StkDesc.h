#ifndef KY_STKDESC_H
#define KY_STKDESC_H

#include <cstdint>
#include <ostream>
#include <string>

// The STACK directive: the stack's size in bytes and the memory that holds
// it (an empty name when the directive names none).
class StackDesc
{
public:
    StackDesc(uint32_t size, const std::string &runMemory);

    uint32_t getSize() const { return cSize; }
    std::string getRunMemory() const { return cRunMemory; }

    // Stacks compare by size alone.
    bool operator==(const StackDesc &other) const { return cSize == other.cSize; }
    bool operator<(const StackDesc &other) const { return cSize < other.cSize; }

    void print(std::ostream &out) const;

private:
    uint32_t cSize;
    std::string cRunMemory;
};

#endif

// Activation records of overlay functions: records whose functions can be
// active together never share storage; the others may.
#include "Linker.h"

#include "UtMisc.h"

#include <algorithm>
#include <iterator>

namespace {

std::string cannotFit(const std::string &record, uint32_t size)
{
    return "section '" + record + "' can not fit the section. Section '" + record + "' length=" + hexPrint(size, 4);
}

} // namespace

bool Linker::interferes(const std::string &recordA, const std::string &recordB) const
{
    const syment *a = cScnActRecFunc.at(recordA);
    const syment *b = cScnActRecFunc.at(recordB);
    const auto reaches = [&](const syment *from, const syment *to) {
        auto set = cInterferenceGraph.find(from);
        return set != cInterferenceGraph.end() && set->second.count(to) != 0;
    };
    return reaches(a, b) || reaches(b, a);
}

bool Linker::allocateActUnassigned(std::multiset<std::pair<std::string, uint32_t>, pair_less> &records,
                                   std::list<Memory> &memories, std::string &error)
{
    std::multiset<std::pair<Memory *, uint32_t>, pair_less> holes;
    for (Memory &memory : memories)
        if (!memory.isProtected() && memory.largestHole() != 0)
            holes.emplace(&memory, memory.largestHole());

    while (!records.empty()) {
        if (holes.empty()) {
            error = cannotFit(records.begin()->first, records.begin()->second);
            return false;
        }
        // One block per round, in the largest hole left.
        const auto hole = std::prev(holes.end());
        Memory *memory = hole->first;
        const uint64_t holeSize = hole->second;
        ActRecSet placed;
        uint64_t blockSize = 0;
        while (!records.empty()) {
            const auto record = std::prev(records.end());
            const std::string name = record->first;
            const uint64_t size = record->second;
            uint64_t offset = 0;
            // Records come largest first, so testing both ends of the new
            // record against each placed one finds every overlap.
            for (bool moved = true; moved;) {
                moved = false;
                for (const auto &[other, otherOffset] : placed) {
                    const uint64_t otherSize = cScnSize.at(other);
                    if (size == 0 || otherSize == 0)
                        continue;
                    const uint64_t otherEnd = otherOffset + otherSize - 1;
                    const uint64_t end = offset + size - 1;
                    const bool overlap = (offset >= otherOffset && offset <= otherEnd) ||
                                         (end >= otherOffset && end <= otherEnd);
                    if (overlap && interferes(other, name)) {
                        offset = otherOffset + otherSize;
                        moved = true;
                        break;
                    }
                }
            }
            if (offset + size > holeSize) {
                if (blockSize > 0)
                    break;
                error = cannotFit(name, uint32_t(size));
                return false;
            }
            blockSize = std::max(blockSize, offset + size);
            placed.emplace(name, uint32_t(offset));
            records.erase(record);
            cScnMem[name] = memory;
        }
        memory->allocateActRecs(placed, uint32_t(blockSize));
        holes.erase(hole);
        if (memory->largestHole() > 0)
            holes.emplace(memory, memory->largestHole());
    }
    return true;
}

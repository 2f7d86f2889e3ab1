#ifndef KY_SCNTABLE_H
#define KY_SCNTABLE_H

// Every section name of a link, held once: one record carries what the
// phases learn about the section (its merged attributes, its owner if it is
// an activation record, the memory and allocation placement gave it), so a
// phase that has the name hashes it once and a phase that has the record
// hashes nothing. Records never move; walks in name order sort pointers
// once after the last addition.
//
// A record stands for several facts that are known at different times, so
// each group says whether it has been set: an input section has all of them,
// an initialised-data image only a kind (and a size while unassigned), the
// table and the stack only a placement.

#include "Coff.h"
#include "MemTarg.h"
#include "NameMap.h"
#include "UtAssert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct ScnRecord
{
    explicit ScnRecord(std::string_view name) : cName(name) {}

    bool isPlaced() const { return cMem != nullptr; }
    // Placement's answers, read through the allocation it recorded.
    uint64_t allocatedStart() const { return cMem->getAllocatedStart(cSlot); }
    uint32_t allocatedSize() const { return cMem->getAllocatedSize(cSlot); }
    uint64_t loadedStart(const std::string &file) const { return cMem->getLoadedStart(file, cSlot); }
    uint32_t loadedSize(const std::string &file) const { return cMem->getLoadedSize(file, cSlot); }
    // The kind, or Coff::none while none is known.
    Coff::ScnType type() const { return cHasType ? cType : Coff::none; }

    void setSize(uint32_t size)
    {
        cHasSize = true;
        cSize = size;
    }
    void setType(Coff::ScnType type)
    {
        cHasType = true;
        cType = type;
    }
    void place(Memory &memory, Memory::Slot slot)
    {
        cMem = &memory;
        cSlot = slot;
    }

    const std::string cName;

    // Bytes in whole locations: the sum of the contributions, the largest
    // of an overlay's.
    bool cHasSize = false;
    uint32_t cSize = 0;
    bool cHasType = false;
    Coff::ScnType cType = Coff::none;
    // The flags of the input headers, set for every input section.
    bool cHasFlags = false;
    bool cAbs = false;
    bool cShare = false;
    bool cOverlay = false;
    bool cAccess = false;
    // An absolute section's start and size.
    uint32_t cAbsStart = 0;
    uint32_t cAbsSize = 0;
    // The function that owns an activation record.
    const syment *cActRecFunc = nullptr;
    // Where placement put it: the memory, and the allocation there.
    Memory *cMem = nullptr;
    Memory::Slot cSlot = 0;
    // Its place among the output's sections once the output is indexed
    // (Linker::indexSections, which tells a stale one by the place's record).
    uint32_t cOutputPlace = UINT32_MAX;
};

class ScnTable
{
public:
    ScnTable() = default;
    ScnTable(const ScnTable &) = delete;
    ScnTable &operator=(const ScnTable &) = delete;

    size_t size() const { return cRecords.size(); }
    void clear()
    {
        cByInput.clear();
        cIndex.clear();
        cOrder.clear();
        cRecords.clear();
    }
    void reserve(size_t count) { cIndex.reserve(count); }

    ScnRecord *find(std::string_view name)
    {
        auto found = cIndex.find(name);
        return found == cIndex.end() ? nullptr : found->second;
    }
    const ScnRecord *find(std::string_view name) const
    {
        auto found = cIndex.find(name);
        return found == cIndex.end() ? nullptr : found->second;
    }
    // The record of a name known to be there.
    ScnRecord &at(std::string_view name)
    {
        ScnRecord *record = find(name);
        KY_ASSERT(record);
        return *record;
    }
    const ScnRecord &at(std::string_view name) const
    {
        const ScnRecord *record = find(name);
        KY_ASSERT(record);
        return *record;
    }
    // The record of the name, made empty when new.
    ScnRecord &intern(std::string_view name)
    {
        auto found = cIndex.find(name);
        if (found != cIndex.end())
            return *found->second;
        ScnRecord &record = cRecords.emplace_back(name);
        cIndex.emplace(std::string_view(record.cName), &record);
        return record;
    }

    // Section `number` of input `input` is `record`: the phases that walk an
    // input's sections reach their records without a lookup.
    void bind(size_t input, int number, ScnRecord &record)
    {
        if (number < 0)
            return;
        if (input >= cByInput.size())
            cByInput.resize(input + 1);
        std::vector<ScnRecord *> &numbers = cByInput[input];
        if (size_t(number) >= numbers.size())
            numbers.resize(size_t(number) + 1, nullptr);
        numbers[size_t(number)] = &record;
    }
    // The record bound to section `number` of input `input`, else the one
    // of `name`; null when neither is known.
    ScnRecord *find(size_t input, int number, std::string_view name)
    {
        if (input < cByInput.size() && number >= 0 && size_t(number) < cByInput[input].size())
            if (ScnRecord *record = cByInput[input][size_t(number)])
                return record;
        return find(name);
    }
    const ScnRecord *find(size_t input, int number, std::string_view name) const
    {
        return const_cast<ScnTable *>(this)->find(input, number, name);
    }

    // Every record in byte order of the names. Adding a record while the
    // list is walked leaves the walk on the old list.
    const std::vector<ScnRecord *> &ordered() const
    {
        if (cOrder.size() != cRecords.size()) {
            const size_t sorted = cOrder.size();
            for (size_t i = sorted; i < cRecords.size(); ++i)
                cOrder.push_back(const_cast<ScnRecord *>(&cRecords[i]));
            const auto byName = [](const ScnRecord *a, const ScnRecord *b) { return a->cName < b->cName; };
            std::sort(cOrder.begin() + std::ptrdiff_t(sorted), cOrder.end(), byName);
            std::inplace_merge(cOrder.begin(), cOrder.begin() + std::ptrdiff_t(sorted), cOrder.end(), byName);
        }
        return cOrder;
    }

private:
    std::deque<ScnRecord> cRecords;
    std::vector<std::vector<ScnRecord *>> cByInput;
    std::unordered_map<std::string_view, ScnRecord *, NameHash, std::equal_to<>> cIndex;
    mutable std::vector<ScnRecord *> cOrder;
};

#endif

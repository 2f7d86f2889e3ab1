// The overlay analysis: a function whose locals have the overlay storage
// class keeps them in an activation record, and two records may share
// storage when their functions can never be active at the same time. This
// file builds the call graph from the functions' aux entries, adds the edges
// by which interrupt handlers meet main-line code, refuses recursion among
// functions with records, and packs the records into the data banks.
#include "Linker.h"

#include "UtAssert.h"
#include "UtMisc.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// A function symbol that is not a bare reference defines the function,
// whatever its storage class.
bool isDefinedFunction(const syment &entry)
{
    return isFcn(entry) && !Coff::isExtReference(entry);
}

// Calls visit(index) for each defined function of the object, in table
// order, aux entries skipped with their symbol; stops when visit is false.
template <class Visit>
bool forEachDefinedFunction(const Coff &coff, Visit &&visit)
{
    const Coff::SymbolTbl &table = coff.cSymbolTbl;
    for (size_t i = 0; i < table.size(); i += 1 + size_t(table[i].n_numaux))
        if (isDefinedFunction(table[i]) && !visit(i))
            return false;
    return true;
}

// The function's aux entries are in the table: a reader drops those that
// run past its end.
bool hasAuxEntries(const Coff &coff, size_t index)
{
    const size_t count = coff.cSymbolTbl[index].n_numaux;
    return count >= 1 && index + count < coff.cSymbolTbl.size();
}

uint16_t actRecScnNum(const Coff &coff, size_t index)
{
    return uint16_t(asAux<aux_fcn>(coff.cSymbolTbl[index + 1]).x_actscnum);
}

std::string inFile(const Coff &coff, size_t index)
{
    return "function '" + Coff::getName(coff.cSymbolTbl[index], coff.cStringTbl) + "' in file '" + coff.cName + "'";
}

// The activation-record section the function names, or false with the
// reason when its object has no such section of that kind.
bool actRecSection(const Coff &coff, size_t index, std::string &name, std::string &error)
{
    const uint16_t number = actRecScnNum(coff, index);
    auto it = coff.cScnNum.find(number);
    if (it == coff.cScnNum.end()) {
        error = inFile(coff, index) + " names activation-record section number " + std::to_string(number) +
                ", which the file does not have.";
        return false;
    }
    auto header = coff.cScnHdr.find(it->second);
    if (header == coff.cScnHdr.end() || Coff::getScnType(header->second) != Coff::actrec) {
        error = inFile(coff, index) + " names section '" + it->second + "' as its activation record, which is not one.";
        return false;
    }
    name = it->second;
    return true;
}

std::string cannotFit(const std::pair<std::string, uint32_t> &record)
{
    return "section '" + record.first + "' can not fit the section. Section '" + record.first +
           "' length=" + hexPrint(record.second, 4);
}

} // namespace

bool Linker::actRecScnExists() const
{
    for (const auto &coff : cCoff) {
        bool found = false;
        forEachDefinedFunction(*coff, [&](size_t i) {
            found = hasAuxEntries(*coff, i) && actRecScnNum(*coff, i) != 0;
            return !found;
        });
        if (found)
            return true;
    }
    return false;
}

bool Linker::buildCallGraph(std::string &error)
{
    cFuncs.clear();
    cCallGraph.clear();
    bool higherOrder = false;
    for (const auto &input : cCoff) {
        const Coff &coff = *input;
        const Coff::SymbolTbl &table = coff.cSymbolTbl;
        const bool ok = forEachDefinedFunction(coff, [&](size_t i) {
            if (!hasAuxEntries(coff, i)) {
                error = inFile(coff, i) + " has no aux entries.";
                return false;
            }
            auto func = std::make_unique<Func>();
            func->cSym = &table[i];
            func->cName = Coff::getName(table[i], coff.cStringTbl);
            func->cHasActRec = actRecScnNum(coff, i) != 0;
            std::string section;
            if (func->cHasActRec && !actRecSection(coff, i, section, error))
                return false;
            for (size_t a = 2; a <= table[i].n_numaux; ++a) {
                const aux_fcn_calls call = asAux<aux_fcn_calls>(table[i + a]);
                if (call.x_is_interrupt != 0) {
                    func->cIsInterrupt = int(call.x_is_interrupt);
                    continue;
                }
                if (call.x_calleendx == NO_CALLEE) {
                    higherOrder = true;
                    continue;
                }
                if (call.x_calleendx >= table.size()) {
                    error = inFile(coff, i) + " calls symbol index " + std::to_string(call.x_calleendx) +
                            ", beyond the file's symbol table.";
                    return false;
                }
                const syment *callee = &table[call.x_calleendx];
                if (Coff::isExtReference(*callee)) {
                    auto definition = cExtRefDef.find(callee);
                    if (definition == cExtRefDef.end())
                        continue;
                    callee = definition->second;
                }
                cCallGraph[func->cSym].insert(callee);
            }
            cFuncs.push_back(std::move(func));
            return true;
        });
        if (!ok)
            return false;
    }

    // The first function of that name in input order is the one.
    const syment *mainSym = nullptr;
    for (const auto &func : cFuncs)
        if (func->cName == "main") {
            mainSym = func->cSym;
            break;
        }
    if (!mainSym) {
        error = "unable to resolve symbol 'main'";
        return false;
    }

    // A kind-1 handler can interrupt main-line code; a kind-2 handler can
    // also interrupt every kind-1 handler with all that it reaches.
    std::vector<const syment *> kind1, kind2;
    for (const auto &func : cFuncs) {
        if (func->cIsInterrupt == 1)
            kind1.push_back(func->cSym);
        else if (func->cIsInterrupt == 2)
            kind2.push_back(func->cSym);
    }
    // Walks follow the calls alone, never the edges the walks add.
    const std::map<const syment *, std::set<const syment *>> snapshot = cCallGraph;
    std::set<const syment *> visited;
    for (const syment *handler : kind1) {
        visited.clear();
        propagateInterruptCalls(visited, snapshot, mainSym, handler);
    }
    for (const syment *handler : kind2) {
        // One visited set for all walks toward the same handler: a function
        // already visited has its edge, and so has all it reaches.
        visited.clear();
        propagateInterruptCalls(visited, snapshot, mainSym, handler);
        for (const syment *interrupted : kind1)
            propagateInterruptCalls(visited, snapshot, interrupted, handler);
    }

    if (higherOrder) {
        error = "higher order function calls not supported yet in the presence of the overlay storage class";
        return false;
    }
    return true;
}

void Linker::propagateInterruptCalls(std::set<const syment *> &visited,
                                     const std::map<const syment *, std::set<const syment *>> &callGraph,
                                     const syment *start, const syment *interrupt)
{
    // An explicit stack: a call chain may be thousands of functions deep.
    std::vector<const syment *> todo{start};
    visited.insert(start);
    while (!todo.empty()) {
        const syment *function = todo.back();
        todo.pop_back();
        cCallGraph[function].insert(interrupt);
        auto callees = callGraph.find(function);
        if (callees == callGraph.end())
            continue;
        for (const syment *callee : callees->second)
            if (visited.insert(callee).second)
                todo.push_back(callee);
    }
}

bool Linker::buildInterferenceGraph(std::string &error)
{
    std::vector<const syment *> withRecords;
    for (const auto &func : cFuncs)
        if (func->cHasActRec)
            withRecords.push_back(func->cSym);
    cInterferenceGraph.build(cCallGraph, withRecords);
    bool ok = true;
    for (const auto &func : cFuncs)
        if (func->cHasActRec && cInterferenceGraph.onCycle(func->cSym)) {
            error = "Recursion not supported for functions with locals of \"overlay\" storage class: " + func->cName;
            ok = false;
            break;
        }
    // The nodes served the graphs only; the graphs stay.
    cFuncs.clear();
    return ok;
}

bool Linker::ownsActRec(const std::string &section) const
{
    const ScnRecord *scn = cScn.find(section);
    return scn && scn->cActRecFunc;
}

bool Linker::buildScnActivationRecordMap(std::string &error)
{
    for (const auto &input : cCoff) {
        const Coff &coff = *input;
        const bool ok = forEachDefinedFunction(coff, [&](size_t i) {
            if (!hasAuxEntries(coff, i) || actRecScnNum(coff, i) == 0)
                return true;
            std::string section;
            if (!actRecSection(coff, i, section, error))
                return false;
            // Same-named records of several objects are one section, owned
            // by the last function that names it.
            cScn.intern(section).cActRecFunc = &coff.cSymbolTbl[i];
            return true;
        });
        if (!ok)
            return false;
    }
    // A record nobody owns would never be placed, yet its object still
    // contributes to it.
    for (const auto &input : cCoff)
        for (const auto &[name, header] : input->cScnHdr)
            if (Coff::getScnType(header) == Coff::actrec && !ownsActRec(name)) {
                error = "activation-record section '" + name + "' in file '" + input->cName +
                        "' belongs to no function.";
                return false;
            }
    return true;
}

namespace {

// The records placed in one block so far, grouped by the owner's position
// among the functions with records, so a new record meets only the placed
// records whose owners interfere with its own.
class PlacedRecords
{
public:
    explicit PlacedRecords(const InterferenceGraph &graph)
        : cGraph(graph), cByOwner(graph.trackedCount()), cMask(graph.rowWords(), 0)
    {
    }

    // The lowest offset at which `size` bytes overlap no placed record whose
    // owner interferes with `owner`. Records of size 0 overlap nothing.
    uint64_t lowestOffset(const syment *owner, uint64_t size)
    {
        const size_t t = owner ? cGraph.trackedIndex(owner) : InterferenceGraph::npos;
        if (size == 0 || t == InterferenceGraph::npos)
            return 0;
        cMeets.clear();
        const uint64_t *row = cGraph.interferenceRow(t);
        for (size_t word = 0; word < cMask.size(); ++word)
            for (uint64_t bits = row[word] & cMask[word]; bits != 0; bits &= bits - 1) {
                const size_t other = word * 64 + size_t(__builtin_ctzll(bits));
                cMeets.insert(cMeets.end(), cByOwner[other].begin(), cByOwner[other].end());
            }
        // The first gap from 0 up that is long enough: walking the
        // interfering records by offset, each one that reaches the candidate
        // range pushes it past its end.
        std::sort(cMeets.begin(), cMeets.end());
        uint64_t offset = 0;
        for (const auto &[start, length] : cMeets) {
            if (start >= offset + size)
                break;
            offset = std::max(offset, start + length);
        }
        return offset;
    }

    void add(const syment *owner, uint64_t offset, uint64_t size)
    {
        const size_t t = owner ? cGraph.trackedIndex(owner) : InterferenceGraph::npos;
        if (size == 0 || t == InterferenceGraph::npos)
            return;
        if (cByOwner[t].empty())
            cTouched.push_back(t);
        cByOwner[t].emplace_back(offset, size);
        cMask[t / 64] |= uint64_t(1) << (t % 64);
    }

    void clear()
    {
        for (size_t t : cTouched) {
            cByOwner[t].clear();
            cMask[t / 64] = 0;
        }
        cTouched.clear();
    }

private:
    const InterferenceGraph &cGraph;
    std::vector<std::vector<std::pair<uint64_t, uint64_t>>> cByOwner;  // (offset, size)
    std::vector<uint64_t> cMask;
    std::vector<size_t> cTouched;
    std::vector<std::pair<uint64_t, uint64_t>> cMeets;
};

} // namespace

bool Linker::allocateActUnassigned(ActRecSet &records, std::list<Memory> &memories, std::string &error)
{
    // (memory, its largest hole in bytes), smallest first; equal sizes keep
    // the order they came in, so the last of them is taken first.
    std::multiset<std::pair<Memory *, uint32_t>, pair_less> holes;
    for (Memory &memory : memories)
        if (!memory.isProtected() && memory.largestHole() != 0)
            holes.emplace(&memory, memory.largestHole());

    auto ownerOf = [this](const std::string &name) -> const syment * {
        const ScnRecord *scn = cScn.find(name);
        return scn ? scn->cActRecFunc : nullptr;
    };
    PlacedRecords placed(cInterferenceGraph);
    while (!records.empty()) {
        if (holes.empty()) {
            error = cannotFit(*records.begin());
            return false;
        }
        auto hole = std::prev(holes.end());
        Memory &memory = *hole->first;
        const uint64_t holeSize = hole->second;
        ActRecSet block;
        uint64_t blockSize = 0;
        placed.clear();
        // Largest first, so a record never spans one placed before it in the
        // block, and overlapping ranges are exactly the conflicts.
        while (!records.empty()) {
            auto record = std::prev(records.end());
            const uint64_t size = record->second;
            const syment *owner = ownerOf(record->first);
            const uint64_t offset = placed.lowestOffset(owner, size);
            if (offset + size > holeSize) {
                if (blockSize > 0)
                    break;  // the rest waits for the next hole
                error = cannotFit(*record);
                return false;
            }
            blockSize = std::max(blockSize, offset + size);
            block.emplace(record->first, uint32_t(offset));
            placed.add(owner, offset, size);
            records.erase(record);
        }
        const std::vector<Memory::Slot> slots = memory.addActRecs(block, uint32_t(blockSize));
        size_t next = 0;
        for (const auto &record : block)
            recordPlacement(cScn.intern(record.first), memory, slots[next++]);
        holes.erase(hole);
        if (memory.largestHole() > 0)
            holes.emplace(&memory, memory.largestHole());
    }
    return true;
}

#ifndef KY_INTERFERENCEGRAPH_H
#define KY_INTERFERENCEGRAPH_H

// Which functions of a call graph can be active at the same time: two
// functions interfere when either one reaches the other by one or more
// calls. Only the functions named as tracked (those with activation records)
// are ever asked about, so the closure is kept for them alone, as one bit
// row per tracked function.
//
// The closure is built on the strongly connected components of the graph:
// one pass over the edges per 64 tracked functions in each direction, so a
// call graph of thousands of functions costs milliseconds, where closing
// every function's set of callees until nothing changes costs the square of
// the graph. A function reaches itself exactly when it lies on a cycle.

#include "CoffFile.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

class InterferenceGraph
{
public:
    using CallGraph = std::map<const syment *, std::set<const syment *>>;

    // Builds the closure of `calls` for the `tracked` functions (which need
    // not occur in `calls`: a function that calls nothing and is never
    // called interferes with nothing).
    void build(const CallGraph &calls, const std::vector<const syment *> &tracked);
    void clear();

    // True when the function reaches itself by one or more calls.
    bool onCycle(const syment *function) const;
    // True when `from` reaches `to` by one or more calls; a walk of the
    // graph, for the occasional question.
    bool reaches(const syment *from, const syment *to) const;
    // Either reaches the other.
    bool interfere(const syment *a, const syment *b) const;

    // The position of a tracked function among the tracked ones; npos when
    // it is not tracked.
    static constexpr size_t npos = size_t(-1);
    size_t trackedIndex(const syment *function) const;
    size_t trackedCount() const { return cTracked.size(); }
    // Words of one row: bit t of the row of s is set when s and the t-th
    // tracked function interfere.
    size_t rowWords() const { return cWords; }
    const uint64_t *interferenceRow(size_t index) const { return &cInterfere[index * cWords]; }

private:
    std::unordered_map<const syment *, size_t> cTracked;
    // The components: of every node, whether each is a cycle, the calls
    // between them (those of component c: cSucc[cSuccFirst[c] ..
    // cSuccFirst[c + 1])).
    std::unordered_map<const syment *, uint32_t> cComponent;
    std::vector<bool> cComponentCyclic;
    std::vector<uint32_t> cSuccFirst;
    std::vector<uint32_t> cSucc;
    size_t cWords = 0;
    std::vector<uint64_t> cInterfere;  // per tracked: what it reaches or is reached from
};

#endif

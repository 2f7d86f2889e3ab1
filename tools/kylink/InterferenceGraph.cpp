#include "InterferenceGraph.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t unvisited = uint32_t(-1);

// The graph with its nodes numbered, its edges as one array per direction,
// and its strongly connected components.
struct Numbered
{
    std::vector<const syment *> nodes;
    std::unordered_map<const syment *, uint32_t> ids;
    std::vector<uint32_t> first;    // edges of node v: targets[first[v] .. first[v + 1])
    std::vector<uint32_t> targets;
    std::vector<bool> selfCall;
    std::vector<uint32_t> component;  // of each node; sinks get the lowest numbers
    uint32_t components = 0;

    uint32_t id(const syment *node)
    {
        auto [it, added] = ids.emplace(node, uint32_t(nodes.size()));
        if (added)
            nodes.push_back(node);
        return it->second;
    }
};

void number(Numbered &g, const InterferenceGraph::CallGraph &calls, const std::vector<const syment *> &tracked)
{
    for (const auto &[caller, callees] : calls) {
        g.id(caller);
        for (const syment *callee : callees)
            g.id(callee);
    }
    for (const syment *function : tracked)
        g.id(function);
    const size_t n = g.nodes.size();
    g.first.assign(n + 1, 0);
    g.selfCall.assign(n, false);
    for (const auto &[caller, callees] : calls)
        g.first[g.ids.at(caller) + 1] = uint32_t(callees.size());
    for (size_t v = 0; v < n; ++v)
        g.first[v + 1] += g.first[v];
    g.targets.resize(g.first[n]);
    for (const auto &[caller, callees] : calls) {
        const uint32_t v = g.ids.at(caller);
        uint32_t at = g.first[v];
        for (const syment *callee : callees) {
            const uint32_t u = g.ids.at(callee);
            g.targets[at++] = u;
            if (u == v)
                g.selfCall[v] = true;
        }
    }
}

// Tarjan's algorithm with an explicit stack, so a call chain of any depth
// cannot exhaust the program's own. Components are numbered as they are
// completed, which puts every callee's component before its caller's.
void findComponents(Numbered &g)
{
    const size_t n = g.nodes.size();
    std::vector<uint32_t> index(n, unvisited), low(n, 0);
    std::vector<bool> onStack(n, false);
    std::vector<uint32_t> stack;
    std::vector<std::pair<uint32_t, uint32_t>> frames;  // (node, next edge)
    g.component.assign(n, 0);
    uint32_t counter = 0;
    for (uint32_t root = 0; root < n; ++root) {
        if (index[root] != unvisited)
            continue;
        auto enter = [&](uint32_t v) {
            index[v] = low[v] = counter++;
            stack.push_back(v);
            onStack[v] = true;
            frames.emplace_back(v, g.first[v]);
        };
        enter(root);
        while (!frames.empty()) {
            auto &[v, next] = frames.back();
            if (next < g.first[v + 1]) {
                const uint32_t u = g.targets[next++];
                if (index[u] == unvisited)
                    enter(u);  // invalidates v and next; the loop reads them anew
                else if (onStack[u])
                    low[v] = std::min(low[v], index[u]);
                continue;
            }
            const uint32_t done = v;
            frames.pop_back();
            if (low[done] == index[done]) {
                uint32_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    g.component[w] = g.components;
                } while (w != done);
                ++g.components;
            }
            if (!frames.empty()) {
                const uint32_t parent = frames.back().first;
                low[parent] = std::min(low[parent], low[done]);
            }
        }
    }
}

} // namespace

void InterferenceGraph::clear()
{
    cTracked.clear();
    cCyclic.clear();
    cWords = 0;
    cReach.clear();
    cInterfere.clear();
}

void InterferenceGraph::build(const CallGraph &calls, const std::vector<const syment *> &tracked)
{
    clear();
    Numbered g;
    number(g, calls, tracked);
    findComponents(g);
    const size_t n = g.nodes.size();
    const uint32_t comps = g.components;

    // A component is a cycle when it has two functions or one that calls itself.
    std::vector<uint32_t> members(comps, 0);
    for (size_t v = 0; v < n; ++v)
        ++members[g.component[v]];
    std::vector<bool> cyclic(comps, false);
    for (size_t v = 0; v < n; ++v)
        cyclic[g.component[v]] = members[g.component[v]] > 1 || g.selfCall[v] || cyclic[g.component[v]];
    for (size_t v = 0; v < n; ++v)
        cCyclic.emplace(g.nodes[v], cyclic[g.component[v]]);

    // The calls between components, both ways; repeated ones cost a little
    // time, never a wrong bit.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (size_t v = 0; v < n; ++v)
        for (uint32_t e = g.first[v]; e < g.first[v + 1]; ++e) {
            const uint32_t from = g.component[v], to = g.component[g.targets[e]];
            if (from != to)
                edges.emplace_back(from, to);
        }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<uint32_t> succFirst(comps + 1, 0), predFirst(comps + 1, 0);
    for (const auto &[from, to] : edges) {
        ++succFirst[from + 1];
        ++predFirst[to + 1];
    }
    for (uint32_t c = 0; c < comps; ++c) {
        succFirst[c + 1] += succFirst[c];
        predFirst[c + 1] += predFirst[c];
    }
    std::vector<uint32_t> succ(edges.size()), pred(edges.size());
    {
        std::vector<uint32_t> succAt(succFirst.begin(), succFirst.end() - 1);
        std::vector<uint32_t> predAt(predFirst.begin(), predFirst.end() - 1);
        for (const auto &[from, to] : edges) {
            succ[succAt[from]++] = to;
            pred[predAt[to]++] = from;
        }
    }

    std::vector<uint32_t> trackedComponent;
    for (const syment *function : tracked)
        if (cTracked.emplace(function, cTracked.size()).second)
            trackedComponent.push_back(g.component[g.ids.at(function)]);
    const size_t count = trackedComponent.size();
    cWords = (count + 63) / 64;
    cReach.assign(count * cWords, 0);
    cInterfere.assign(count * cWords, 0);

    // One column of 64 tracked functions at a time: what each component
    // reaches (callees come first in component order) and what reaches it
    // (callers come last), as one word per component.
    std::vector<uint64_t> own(comps), forward(comps), backward(comps);
    for (size_t word = 0; word < cWords; ++word) {
        std::fill(own.begin(), own.end(), 0);
        const size_t from = word * 64, to = std::min(count, from + 64);
        for (size_t t = from; t < to; ++t)
            own[trackedComponent[t]] |= uint64_t(1) << (t - from);
        for (uint32_t c = 0; c < comps; ++c) {
            uint64_t bits = cyclic[c] ? own[c] : 0;
            for (uint32_t e = succFirst[c]; e < succFirst[c + 1]; ++e)
                bits |= forward[succ[e]] | own[succ[e]];
            forward[c] = bits;
        }
        for (uint32_t c = comps; c-- > 0;) {
            uint64_t bits = cyclic[c] ? own[c] : 0;
            for (uint32_t e = predFirst[c]; e < predFirst[c + 1]; ++e)
                bits |= backward[pred[e]] | own[pred[e]];
            backward[c] = bits;
        }
        for (size_t t = 0; t < count; ++t) {
            const uint32_t c = trackedComponent[t];
            cReach[t * cWords + word] = forward[c];
            cInterfere[t * cWords + word] = forward[c] | backward[c];
        }
    }
}

bool InterferenceGraph::onCycle(const syment *function) const
{
    auto it = cCyclic.find(function);
    return it != cCyclic.end() && it->second;
}

size_t InterferenceGraph::trackedIndex(const syment *function) const
{
    auto it = cTracked.find(function);
    return it == cTracked.end() ? npos : it->second;
}

bool InterferenceGraph::reaches(const syment *from, const syment *to) const
{
    const size_t a = trackedIndex(from), b = trackedIndex(to);
    if (a == npos || b == npos)
        return false;
    return (cReach[a * cWords + b / 64] >> (b % 64)) & 1;
}

bool InterferenceGraph::interfere(const syment *a, const syment *b) const
{
    const size_t x = trackedIndex(a), y = trackedIndex(b);
    if (x == npos || y == npos)
        return false;
    return (cInterfere[x * cWords + y / 64] >> (y % 64)) & 1;
}

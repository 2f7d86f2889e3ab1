/*
 * Turns a call graph into a bit table that tells in one lookup whether two tracked functions may
 * be active together. build() numbers the functions, condenses the graph into strongly connected
 * components and carries reachability bits along the edges between them, once from callees to
 * callers and once the other way. Both sweeps rest on the component numbers: an edge between two
 * components leads from the higher number to the lower, so one pass per direction is enough. The
 * queries read what the last build() left, and answer false or npos for functions it did not see.
 */
#include "InterferenceGraph.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t unvisited = uint32_t(-1);

// The graph with its nodes numbered, its edges as one array per direction,
// and its strongly connected components.
struct Numbered
{
    // nodes and ids are inverses: nodes[ids[f]] == f. Both grow only in id().
    std::vector<const syment *> nodes;
    std::unordered_map<const syment *, uint32_t> ids;
    std::vector<uint32_t> first;    // edges of node v: targets[first[v] .. first[v + 1])
    std::vector<uint32_t> targets;
    std::vector<bool> selfCall;
    std::vector<uint32_t> component;  // of each node; sinks get the lowest numbers
    uint32_t components = 0;

    uint32_t id(const syment *node)
    {
        // The next free number is offered; emplace leaves a known node's number as it is.
        auto [it, added] = ids.emplace(node, uint32_t(nodes.size()));
        if (added)
            nodes.push_back(node);
        return it->second;
    }
};

void number(Numbered &g, const InterferenceGraph::CallGraph &calls, const std::vector<const syment *> &tracked)
{
    // Every node must have its number before n is taken, since the arrays below are sized by it.
    // Tracked functions outside the graph get nodes without edges, so later lookups with at() find
    // them.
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
    // Counts go one place to the right so that the running sum turns them into starts. If A calls
    // B and C, and B calls C, the counts 0,2,1,0 become 0,2,3,3: A owns targets 0 and 1, B owns
    // target 2, C owns none.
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
        // Gives v its visiting number and opens a frame at its first edge; this takes the place of
        // a recursive call.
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
            // v refers into frames, so its value is copied before the pop.
            const uint32_t done = v;
            frames.pop_back();
            // No edge from done's subtree leads to an older open node, so done and all above it on
            // the stack form one component. If a and b call each other and b calls c, c becomes
            // component 0 and {a, b} component 1.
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
            // What a recursive call would do on return. If done has just closed a component, its
            // low exceeds the parent's and the minimum changes nothing.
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
    cComponent.clear();
    cComponentCyclic.clear();
    cSuccFirst.clear();
    cSucc.clear();
    cWords = 0;
    cInterfere.clear();
}

void InterferenceGraph::build(const CallGraph &calls, const std::vector<const syment *> &tracked)
{
    // Positions are taken from cTracked.size() below, so entries left from an earlier build would
    // shift them.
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

    // The calls between components, both ways; repeated ones cost a little
    // time, never a wrong bit.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    for (size_t v = 0; v < n; ++v)
        for (uint32_t e = g.first[v]; e < g.first[v + 1]; ++e) {
            // Edges inside a component are dropped; the cyclic flag stands for them.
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
        // Write cursors are copies, because the starts are still needed to delimit the lists.
        std::vector<uint32_t> succAt(succFirst.begin(), succFirst.end() - 1);
        std::vector<uint32_t> predAt(predFirst.begin(), predFirst.end() - 1);
        for (const auto &[from, to] : edges) {
            succ[succAt[from]++] = to;
            pred[predAt[to]++] = from;
        }
    }

    // A function listed twice keeps its first position: f, g, f gives f 0, g 1 and a count of 2.
    // Position t in cTracked and entry t here thus stay in step.
    std::vector<uint32_t> trackedComponent;
    for (const syment *function : tracked)
        if (cTracked.emplace(function, cTracked.size()).second)
            trackedComponent.push_back(g.component[g.ids.at(function)]);
    const size_t count = trackedComponent.size();
    // Rounded up to whole words: 64 functions take one word, 65 take two.
    cWords = (count + 63) / 64;
    cInterfere.assign(count * cWords, 0);
    cComponent.reserve(n);
    for (size_t v = 0; v < n; ++v)
        cComponent.emplace(g.nodes[v], g.component[v]);
    cComponentCyclic = cyclic;
    cSuccFirst = succFirst;
    cSucc = succ;

    // A batch of columns at a time (64 tracked functions to a column): what
    // each component reaches (callees come first in component order) and
    // what reaches it (callers come last). A batch of words per row keeps
    // the writes into the rows whole cache lines.
    constexpr size_t batch = 8;
    // forward and backward need no clearing between batches, as each row is assigned before
    // another row reads it.
    std::vector<uint64_t> own(comps * batch), forward(comps * batch), backward(comps * batch);
    for (size_t word0 = 0; word0 < cWords; word0 += batch) {
        const size_t words = std::min(batch, cWords - word0);
        std::fill(own.begin(), own.end(), 0);
        // from is a multiple of 64, so t % 64 is the same bit here and in the full row. With 1000
        // functions the second batch covers 512 to 999; function 600 is bit 24 of batch word 1,
        // which is row word 9.
        const size_t from = word0 * 64, to = std::min(count, (word0 + words) * 64);
        for (size_t t = from; t < to; ++t)
            own[trackedComponent[t] * batch + (t - from) / 64] |= uint64_t(1) << (t % 64);
        for (uint32_t c = 0; c < comps; ++c) {
            uint64_t *bits = &forward[c * batch];
            // Members of a cycle reach each other and themselves. Any other component starts
            // empty, so its function does not interfere with itself.
            for (size_t k = 0; k < batch; ++k)
                bits[k] = cyclic[c] ? own[c * batch + k] : 0;
            for (uint32_t e = succFirst[c]; e < succFirst[c + 1]; ++e)
                for (size_t k = 0; k < batch; ++k)
                    bits[k] |= forward[succ[e] * batch + k] | own[succ[e] * batch + k];
        }
        // Callers have higher numbers, so going down finds their rows complete. The test precedes
        // the decrement, which lets the unsigned counter stop after 0.
        for (uint32_t c = comps; c-- > 0;) {
            uint64_t *bits = &backward[c * batch];
            for (size_t k = 0; k < batch; ++k)
                bits[k] = cyclic[c] ? own[c * batch + k] : 0;
            for (uint32_t e = predFirst[c]; e < predFirst[c + 1]; ++e)
                for (size_t k = 0; k < batch; ++k)
                    bits[k] |= backward[pred[e] * batch + k] | own[pred[e] * batch + k];
        }
        for (size_t t = 0; t < count; ++t) {
            const size_t c = trackedComponent[t];
            // Only words, not batch, are copied: a short last batch would otherwise run into the
            // next function's row.
            for (size_t k = 0; k < words; ++k)
                cInterfere[t * cWords + word0 + k] = forward[c * batch + k] | backward[c * batch + k];
        }
    }
}

bool InterferenceGraph::onCycle(const syment *function) const
{
    // Answers for every function of the graph, tracked or not.
    auto it = cComponent.find(function);
    return it != cComponent.end() && cComponentCyclic[it->second];
}

size_t InterferenceGraph::trackedIndex(const syment *function) const
{
    auto it = cTracked.find(function);
    return it == cTracked.end() ? npos : it->second;
}

bool InterferenceGraph::reaches(const syment *from, const syment *to) const
{
    auto a = cComponent.find(from), b = cComponent.find(to);
    if (a == cComponent.end() || b == cComponent.end())
        return false;
    // Two different functions share a component only on a cycle, so the flag decides just the case
    // of a function asked about itself.
    if (a->second == b->second)
        return cComponentCyclic[a->second];
    // A walk of the components: asked by tests and traces, never per record.
    std::vector<bool> seen(cComponentCyclic.size(), false);
    std::vector<uint32_t> todo{a->second};
    while (!todo.empty()) {
        const uint32_t c = todo.back();
        todo.pop_back();
        for (uint32_t e = cSuccFirst[c]; e < cSuccFirst[c + 1]; ++e) {
            const uint32_t d = cSucc[e];
            // The target is tested on the edge, before seen. The start needs no mark, since edges
            // between components never lead back to it.
            if (d == b->second)
                return true;
            if (!seen[d]) {
                seen[d] = true;
                todo.push_back(d);
            }
        }
    }
    return false;
}

bool InterferenceGraph::interfere(const syment *a, const syment *b) const
{
    const size_t x = trackedIndex(a), y = trackedIndex(b);
    if (x == npos || y == npos)
        return false;
    // One row is enough, as it holds both directions. For y = 70 this is bit 6 of the row's word
    // 1.
    return (cInterfere[x * cWords + y / 64] >> (y % 64)) & 1;
}

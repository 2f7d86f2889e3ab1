// The overlay analysis on synthetic programs of n functions, 40 to an
// object: main heads a call tree (each function calls its two children and
// now and then one more function further down, often in another object,
// through an external reference), three interrupt handlers head small trees
// of their own, and every function has an activation record of 1 to 6
// bytes. Times the call graph, the interference graph, the record map and
// the packing into eight data banks, the best of several rounds, for n =
// 1,000 to 16,000, and how the total grows when n doubles; near-linear stays
// close to 2. For scale, the closure by passes until nothing changes is
// timed on the same call graphs for the small sizes.
// Exit status 1 when 8,000 functions take more than 2.5 times 4,000.
//
//   overlay_bench [rounds]

#include "Linker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int perObject = 40;
// The last 3 * 15 = 45 function numbers go to the handlers' trees, so a program must have more
// than 45 functions for main to get a place.
constexpr int handlers = 3;
constexpr int handlerTree = 15;

// The three vectors run in parallel, indexed by function number: the callees, a kind that is
// nonzero just at the head of a handler's tree, and the record's size in bytes. Function 0 is
// main.
struct Program {
    std::vector<std::vector<int>> calls;
    std::vector<uint32_t> kind;
    std::vector<int> record;
};

Program makeProgram(int n)
{
    Program p;
    p.calls.resize(n);
    p.kind.assign(n, 0);
    p.record.resize(n);
    // Seeding with n gives the same program for the same n on each call. The order of the draws
    // matters too: moving one changes the whole program.
    std::mt19937 random{uint32_t(n)};
    const int mainLine = n - handlers * handlerTree;
    for (int f = 0; f < mainLine; ++f) {
        // Functions are numbered like a binary heap: 3 calls 7 and 8. Callees have higher numbers
        // than their caller, so the call graph has no cycles and main reaches the whole main line.
        for (int child = 2 * f + 1; child <= 2 * f + 2 && child < mainLine; ++child)
            p.calls[f].push_back(child);
        // The extra callee lies between 4f + 4 and mainLine - 1, beyond both children, so no call
        // is listed twice. With n = 1,000 the main line has 955 functions, and function 10 picks
        // 44 + (0 to 910), at most 954. The condition also keeps the divisor above zero.
        if (random() % 4 == 0 && 4 * f + 8 < mainLine)
            p.calls[f].push_back(4 * f + 4 + int(random() % uint32_t(mainLine - 4 * f - 4)));
    }
    for (int h = 0; h < handlers; ++h) {
        const int base = mainLine + h * handlerTree;
        // The first two handlers get kind 1 and the last gets kind 2; load() passes the value on
        // in an entry of its own.
        p.kind[base] = h == handlers - 1 ? 2 : 1;
        for (int i = 0; i < handlerTree; ++i)
            for (int child = 2 * i + 1; child <= 2 * i + 2 && child < handlerTree; ++child)
                p.calls[base + i].push_back(base + child);
    }
    for (int f = 0; f < n; ++f)
        p.record[f] = 1 + int(random() % 6);
    return p;
}

// Built by appending: "x" + std::to_string trips a false warning of g++ 12 at -O2.
std::string named(const char *prefix, int number)
{
    return std::string(prefix).append(std::to_string(number));
}

std::string fname(int f)
{
    return f == 0 ? std::string("main") : named("f", f);
}

void setShortName(syment &entry, const std::string &name)
{
    // The name must fit the entry's inline field: the length is not checked and no terminator is
    // written. The longest here, such as f15999, has six characters.
    std::copy(name.begin(), name.end(), entry._n_name);
}

// The program's objects in the linker, references bound to definitions.
void load(Linker &linker, const Program &p)
{
    // Each object takes two passes: the first fixes every symbol's index, the second writes the
    // entries. A call entry holds its callee's index, and that callee may come later in the table.
    const int n = int(p.calls.size());
    std::vector<std::pair<size_t, size_t>> where(n);  // (object, symbol index)
    std::vector<std::vector<std::pair<size_t, int>>> refs;  // per object: (index, function)
    for (int first = 0; first < n; first += perObject) {
        const int last = std::min(n, first + perObject);
        auto coff = std::make_unique<Coff>();
        coff->cName = named("o", first / perObject).append(".o");
        scnhdr code;
        std::copy_n(".code", 5, code._s_name);
        code.s_flags = STYP_TEXT;
        coff->cScnHdr[".code"] = code;
        coff->cScnNum[1] = ".code";
        // For a function of another object, 0 means not numbered yet. That cannot clash with a
        // real index, because external references are numbered after at least one definition.
        std::vector<uint32_t> index(n, 0);
        uint32_t next = 0;
        for (int f = first; f < last; ++f) {
            index[f] = next;
            // A function takes its symbol, one function entry, one entry per call and one more for
            // a nonzero kind. With two calls and kind 0 that is four, so the next function starts
            // four further on.
            next += 2 + uint32_t(p.calls[f].size()) + (p.kind[f] ? 1 : 0);
        }
        refs.emplace_back();
        for (int f = first; f < last; ++f)
            for (int callee : p.calls[f])
                if ((callee < first || callee >= last) && index[callee] == 0) {
                    // Several calls from this object to the same outside function share one
                    // reference symbol.
                    index[callee] = next++;
                    refs.back().emplace_back(index[callee], callee);
                }
        for (int f = first; f < last; ++f) {
            const std::string rec = named("r", f);
            // Section 1 is .code, so the object's first record becomes section 2.
            const int number = int(coff->cScnNum.size()) + 1;
            scnhdr header;
            std::copy(rec.begin(), rec.end(), header._s_name);
            header.s_flags = STYP_ACTREC;
            coff->cScnHdr[rec] = header;
            coff->cScnNum[number] = rec;
            linker.cScnSize[rec] = uint32_t(p.record[f]);

            syment sym;
            setShortName(sym, fname(f));
            sym.n_scnum = 1;
            sym.n_type = DT_FCN << 4;
            sym.n_sclass = C_EXT;
            // This count must agree with the entries pushed below and with the sizes used in the
            // first pass.
            sym.n_numaux = uint8_t(1 + p.calls[f].size() + (p.kind[f] ? 1 : 0));
            where[f] = {linker.cCoff.size(), coff->cSymbolTbl.size()};
            coff->cSymbolTbl.push_back(sym);
            // cAuxKind has one element for each element of cSymbolTbl, so every push to one needs
            // a push to the other.
            coff->cAuxKind.push_back(AUX_NONE);
            aux_fcn fcn;
            fcn.x_actscnum = int16_t(number);
            coff->cSymbolTbl.push_back(asSyment(fcn));
            coff->cAuxKind.push_back(AUX_FCN);
            for (int callee : p.calls[f]) {
                coff->cSymbolTbl.push_back(asSyment(aux_fcn_calls{index[callee], 0, {}}));
                coff->cAuxKind.push_back(AUX_FCN_CALLS);
            }
            if (p.kind[f]) {
                coff->cSymbolTbl.push_back(asSyment(aux_fcn_calls{0, p.kind[f], {}}));
                coff->cAuxKind.push_back(AUX_FCN_CALLS);
            }
        }
        for (const auto &[at, callee] : refs.back()) {
            syment ref;
            setShortName(ref, fname(callee));
            ref.n_type = DT_FCN << 4;
            ref.n_sclass = C_EXT;
            // The two passes must agree on the position, or the call entries would name the wrong
            // symbols.
            if (coff->cSymbolTbl.size() != at)
                std::abort();
            coff->cSymbolTbl.push_back(ref);
            coff->cAuxKind.push_back(AUX_NONE);
        }
        linker.cCoff.push_back(std::move(coff));
    }
    // Binding waits until all objects are complete: a callee may be defined in a later object, and
    // the map holds addresses of table elements, which further pushes could move.
    for (size_t o = 0; o < refs.size(); ++o)
        for (const auto &[at, callee] : refs[o])
            linker.cExtRefDef[&linker.cCoff[o]->cSymbolTbl[at]] =
                &linker.cCoff[where[callee].first]->cSymbolTbl[where[callee].second];
}

struct Timing {
    double graph, interference, map, pack;
    size_t callEdges;
    uint64_t bytesUsed;
    double total() const { return graph + interference + map + pack; }
};

Timing run(const Program &p)
{
    // Each run needs a fresh linker, since the steps leave their results in it. Loading and making
    // the banks stay outside the timed part.
    Linker linker;
    load(linker, p);
    for (int b = 0; b < 8; ++b) {
        // Bank 1 covers 0x100 to 0x1FF, and all eight hold 2,048 bytes. Records average 3.5 bytes,
        // so even 1,000 functions need about 3,500 bytes laid end to end: packing depends on
        // records sharing addresses.
        const uint32_t start = 0x100 * uint32_t(b);
        linker.cDataBanks.emplace_back(named("gpr", b), start, start + 0xFF, ram, false, false, "");
        std::string err;
        if (!linker.cDataBanks.back().setRangeWidths(8, err))
            std::abort();
    }
    std::string error;
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    if (!linker.actRecScnExists() || !linker.buildCallGraph(error)) {
        std::fprintf(stderr, "call graph: %s\n", error.c_str());
        std::exit(2);
    }
    auto t1 = clock::now();
    if (!linker.buildInterferenceGraph(error)) {
        std::fprintf(stderr, "interference: %s\n", error.c_str());
        std::exit(2);
    }
    auto t2 = clock::now();
    if (!linker.buildScnActivationRecordMap(error)) {
        std::fprintf(stderr, "records: %s\n", error.c_str());
        std::exit(2);
    }
    auto t3 = clock::now();
    // Collecting the records counts towards the packing time.
    ActRecSet records;
    for (const auto &[name, owner] : linker.cScnActRecFunc)
        records.emplace(name, linker.cScnSize[name]);
    if (!linker.allocateActUnassigned(records, linker.cDataBanks, error)) {
        std::fprintf(stderr, "packing: %s\n", error.c_str());
        std::exit(2);
    }
    auto t4 = clock::now();
    size_t edges = 0;
    for (const auto &[f, callees] : linker.cCallGraph)
        edges += callees.size();
    uint64_t used = 0;
    // Everything outside a bank's largest hole counts as used, smaller holes included: a largest
    // hole of 200 bytes gives 256 - 200 = 56.
    for (const Memory &bank : linker.cDataBanks)
        used += 0x100 - bank.largestHole();
    auto s = [](clock::time_point a, clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    return {s(t0, t1), s(t1, t2), s(t2, t3), s(t3, t4), edges, used};
}

// The closure as repeated passes over every function's set until none grows.
double plainClosure(const Program &p)
{
    Linker linker;
    load(linker, p);
    std::string error;
    if (!linker.buildCallGraph(error))
        std::exit(2);
    auto t0 = std::chrono::steady_clock::now();
    // The copy is part of the measured time; building the call graph is not.
    auto closure = linker.cCallGraph;
    for (bool changed = true; changed;) {
        changed = false;
        for (auto &[f, set] : closure) {
            // The union goes into a copy, so the loop over the set does not also walk the elements
            // being added. Sets enlarged earlier in a pass already feed later ones.
            std::set<const syment *> grown = set;
            for (const syment *g : set) {
                auto it = closure.find(g);
                if (it != closure.end())
                    grown.insert(it->second.begin(), it->second.end());
            }
            // A union cannot lose elements, so comparing sizes is enough to detect a change, and
            // the passes must come to an end.
            if (grown.size() > set.size()) {
                set.swap(grown);
                changed = true;
            }
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char *argv[])
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<int> sizes = {1000, 2000, 4000, 8000, 16000};
    std::vector<Program> programs;
    for (int n : sizes)
        programs.push_back(makeProgram(n));
    std::vector<Timing> best(sizes.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < sizes.size(); ++i) {
            Timing t = run(programs[i]);
            // The first round is taken unconditionally because best starts with zero times, which
            // no run could beat. The four phases of a row thus come from one and the same round.
            if (r == 0 || t.total() < best[i].total())
                best[i] = t;
        }
    std::printf("%8s %10s %10s %12s %10s %10s %10s %10s %8s\n", "funcs", "edges", "graph s", "interfere s",
                "map s", "pack s", "total s", "bytes", "x2");
    for (size_t i = 0; i < sizes.size(); ++i) {
        const Timing &t = best[i];
        char growth[16] = "-";
        if (i > 0)
            std::snprintf(growth, sizeof growth, "%.2f", t.total() / best[i - 1].total());
        std::printf("%8d %10zu %10.4f %12.4f %10.4f %10.4f %10.4f %10llu %8s\n", sizes[i], t.callEdges, t.graph,
                    t.interference, t.map, t.pack, t.total(), (unsigned long long)t.bytesUsed, growth);
    }
    std::printf("\nclosure by passes until nothing changes, for scale:\n");
    for (size_t i = 0; i < 3; ++i)
        std::printf("%8d %10.4f s\n", sizes[i], plainClosure(programs[i]));
    // Indexes 3 and 2 stand for 8,000 and 4,000 functions, so changing the list of sizes means
    // changing them too. Growth from 0.010 to 0.024 s is 2.4 and passes.
    const double growth = best[3].total() / best[2].total();
    return growth > 2.5 ? 1 : 0;
}

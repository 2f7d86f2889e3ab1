// The overlay analysis against a plain model of it on random programs: the
// closure by repeated passes until nothing changes, and the packing by a
// scan of the placed records that restarts from the first at every conflict.
// The linker's faster forms must give the same graph, the same refusals and
// the same placement, record by record.
#include "LinkerFixtures.h"
#include "UtMisc.h"

#include <random>

namespace {

using Graph = std::map<const syment *, std::set<const syment *>>;

// Every function reachable by one or more calls, by passes until no set grows.
Graph closeByPasses(const Graph &calls)
{
    // A pass adds to each function's set the sets of the functions already in it. For a calling b
    // and b calling a, the set of a starts as b and gains a itself, so a function on a cycle ends
    // up in its own set. Sets only grow and the functions are finite, so the loop ends.
    Graph closure = calls;
    for (bool changed = true; changed;) {
        changed = false;
        for (auto &[f, set] : closure) {
            // The union is built in a copy, because a function that reaches itself would otherwise
            // insert a set into itself while it is being walked.
            std::set<const syment *> grown = set;
            for (const syment *g : set) {
                auto it = closure.find(g);
                if (it != closure.end())
                    grown.insert(it->second.begin(), it->second.end());
            }
            // Nothing is ever removed from a set, so comparing sizes is enough to notice a change.
            if (grown.size() > set.size()) {
                set = grown;
                changed = true;
            }
        }
    }
    return closure;
}

bool in(const Graph &g, const syment *a, const syment *b)
{
    auto it = g.find(a);
    return it != g.end() && it->second.count(b);
}

// The packing as a plain scan; returns the error text, empty on success.
std::string packByScans(ActRecSet records, std::list<Memory> &memories, const Graph &closure,
                        const NameMap<const syment *> &owner,
                        std::map<std::string, Memory *> &where)
{
    // Two records must stay apart when either function can reach the other, since both may then be
    // active at once. Otherwise they may share bytes.
    auto interfere = [&](const std::string &a, const std::string &b) {
        const syment *x = owner.at(a), *y = owner.at(b);
        return in(closure, x, y) || in(closure, y, x);
    };
    std::multiset<std::pair<Memory *, uint32_t>, pair_less> holes;
    for (Memory &m : memories)
        if (!m.isProtected() && m.largestHole() != 0)
            holes.emplace(&m, m.largestHole());
    auto message = [](const std::pair<std::string, uint32_t> &r) {
        return "section '" + r.first + "' can not fit the section. Section '" + r.first +
               "' length=" + hexPrint(r.second, 4);
    };
    // Each round fills the largest hole of one memory with as many records as fit, and the rest go
    // to the next round. Testing for leftover records before testing for holes makes an empty set
    // succeed even with full memories.
    for (;;) {
        if (records.empty())
            return "";
        if (holes.empty())
            return message(*records.begin());
        auto top = std::prev(holes.end());
        Memory *m = top->first;
        const uint64_t S = top->second;
        ActRecSet placed;
        // The set of placed records stores offsets where the input stores sizes, so the sizes need
        // a map of their own.
        std::map<std::string, uint32_t> sizeOf;
        uint64_t B = 0;
        while (!records.empty()) {
            // Records are taken from the end of the set, largest first, and the last inserted
            // first among equal sizes.
            auto r = std::prev(records.end());
            const uint64_t z = r->second;
            uint64_t o = 0;
            // A conflict moves the offset just past the placed record and starts over, because the
            // new offset may hit a record already passed. The offset only grows, so the scan ends.
            // Behind an interfering record of 4 bytes at 0, the next one moves to 4.
            for (auto p = placed.begin(); p != placed.end();) {
                const uint64_t q = p->second, w = sizeOf[p->first];
                // Testing the two ends of the new record is enough: records come largest first, so
                // a new one cannot enclose a placed one of nonzero size with both its ends
                // outside. With a zero size the subtraction may wrap, and the tests on w and z
                // below discard that result.
                const bool overlap = (o >= q && o <= q + w - 1) || (o + z - 1 >= q && o + z - 1 <= q + w - 1);
                if (w > 0 && z > 0 && overlap && interfere(p->first, r->first)) {
                    o = q + w;
                    p = placed.begin();
                } else {
                    ++p;
                }
            }
            // If the block already has bytes, it is committed and the record waits for another
            // memory. If it has none, the record is too big for the largest hole there is, and no
            // later round could place it.
            if (o + z > S) {
                if (B > 0)
                    break;
                return message(*r);
            }
            // The block reaches to the furthest end, not to the sum of the sizes: records of 4 and
            // 3 bytes need 4 when they can share and 7 when they interfere.
            B = std::max(B, o + z);
            placed.emplace(r->first, uint32_t(o));
            sizeOf[r->first] = r->second;
            where[r->first] = m;
            records.erase(r);
        }
        m->allocateActRecs(placed, uint32_t(B));
        // The stored size is out of date once the block is placed, so the entry is replaced by one
        // with the memory's new largest hole, if it has any left.
        holes.erase(top);
        if (m->largestHole() > 0)
            holes.emplace(m, m->largestHole());
    }
}

// A random program in one object: functions call later ones mostly, earlier
// ones now and then (a cycle), some are handlers, most have records.
Coff randomProgram(std::mt19937 &random, int functions)
{
    kytest::CoffBuilder b;
    b.name("rand.o");
    b.section(".code", STYP_TEXT, {0, 0});
    std::vector<int> scn(functions, 0);
    for (int f = 0; f < functions; ++f)
        if (random() % 5 != 0) {
            // Sizes run from 0 to 6, so empty records occur too. A section number of 0 is left for
            // functions without a record.
            scn[f] = b.bssSection("r" + std::to_string(f), random() % 7);
            b.coff().cScnHdr["r" + std::to_string(f)].s_flags = STYP_ACTREC;
        }
    std::vector<std::vector<int>> calls(functions);
    std::vector<uint32_t> kind(functions, 0);
    for (int f = 0; f < functions; ++f) {
        const int n = random() % 3;
        for (int k = 0; k < n; ++k) {
            // A forward call goes to a strictly later function and cannot form a cycle. One draw
            // in 25 may pick any function, the caller included, which is where recursion comes
            // from.
            const bool back = random() % 25 == 0;
            const int lo = back ? 0 : f + 1;
            if (lo < functions)
                calls[f].push_back(lo + int(random() % uint32_t(functions - lo)));
        }
        if (f > 0 && random() % 6 == 0)
            kind[f] = 1 + random() % 2;
    }
    // Calls name their target by symbol index and mostly point forward, so the indexes are worked
    // out before any symbol is written. A function takes its symbol, one function entry, one entry
    // per call and one more for a handler: main with two calls takes four, which puts f1 at 4.
    // This count must match the entries written below.
    std::vector<uint32_t> index(functions);
    uint32_t next = 0;
    for (int f = 0; f < functions; ++f) {
        index[f] = next;
        next += 2 + uint32_t(calls[f].size()) + (kind[f] ? 1 : 0);
    }
    for (int f = 0; f < functions; ++f) {
        b.symbol(f == 0 ? "main" : "f" + std::to_string(f), 0, 1, DT_FCN << 4, C_EXT);
        aux_fcn fcn;
        fcn.x_actscnum = int16_t(scn[f]);
        b.aux(fcn);
        for (int callee : calls[f])
            b.aux(aux_fcn_calls{index[callee], 0, {}});
        if (kind[f])
            b.aux(aux_fcn_calls{0, kind[f], {}});
    }
    return b.coff();
}

TEST(OverlayModelTest, RandomProgramsMatchThePlainModel)
{
    // The seed is fixed, so a run number in a failure message leads back to the same program every
    // time.
    std::mt19937 random(17);
    int placedRuns = 0, refusedRuns = 0, failedPacks = 0;
    for (int run = 0; run < 300; ++run) {
        Linker linker;
        linker.cCoff.push_back(std::make_unique<Coff>(randomProgram(random, 2 + int(random() % 30))));
        const Coff &coff = *linker.cCoff.front();
        for (const auto &[name, header] : coff.cScnHdr)
            if (Coff::getScnType(header) == Coff::actrec)
                linker.cScn.intern(name).setSize(coff.cRawData.count(name) ? coff.cRawData.at(name).size() : 0);
        std::string error;
        if (!linker.actRecScnExists())
            continue;
        ASSERT_TRUE(linker.buildCallGraph(error)) << error;
        std::vector<std::pair<const syment *, std::string>> withRecords;
        for (const auto &func : linker.cFuncs)
            if (func->cHasActRec)
                withRecords.emplace_back(func->cSym, func->cName);
        // The model starts from the linker's own call graph, so this test checks the closure and
        // the packing, not how calls are read from the object.
        const Graph closure = closeByPasses(linker.cCallGraph);

        std::string expected;
        // Recursion matters only for functions with records. They are searched in the order of
        // cFuncs, because the error must name the same function as the linker's.
        for (const auto &[sym, name] : withRecords)
            if (in(closure, sym, sym)) {
                expected = "Recursion not supported for functions with locals of \"overlay\" storage class: " + name;
                break;
            }
        const bool built = linker.buildInterferenceGraph(error);
        ASSERT_EQ(error, expected) << "run " << run;
        // The pairs are compared before a refusal is acted on, so the closure is checked for
        // recursive programs as well.
        for (const auto &[a, an] : withRecords)
            for (const auto &[b, bn] : withRecords)
                ASSERT_EQ(linker.cInterferenceGraph.reaches(a, b), in(closure, a, b)) << an << " " << bn;
        if (!built) {
            ++refusedRuns;
            continue;
        }
        ASSERT_TRUE(linker.buildScnActivationRecordMap(error)) << error;

        const int banks = 1 + int(random() % 3);
        for (int k = 0; k < banks; ++k) {
            // Starts are 0x100 apart and sizes stay between 2 and 15 bytes, so banks never overlap
            // and are small enough for some packings to fail.
            const uint32_t start = 0x100 * uint32_t(k), size = 2 + random() % 14;
            linker.cDataBanks.emplace_back("b" + std::to_string(k), start, start + size - 1, ram, random() % 5 == 0,
                                           false, "");
            ASSERT_TRUE(linker.cDataBanks.back().setRangeWidths(8, error));
            if (random() % 3 == 0)
                linker.cDataBanks.back().allocateSection("used", 1, false, 1);
        }
        // The copy has to be taken after the banks are set up and before the linker places
        // anything, so that both packings start from the same holes.
        std::list<Memory> model = linker.cDataBanks;
        ActRecSet records;
        NameMap<const syment *> owners;
        for (const ScnRecord *scn : linker.cScn.ordered())
            if (scn->cActRecFunc) {
                records.emplace(scn->cName, scn->cSize);
                owners.emplace(scn->cName, scn->cActRecFunc);
            }
        std::map<std::string, Memory *> modelWhere;
        const std::string modelError = packByScans(records, model, closure, owners, modelWhere);
        const bool placed = linker.allocateActUnassigned(records, linker.cDataBanks, error);
        ASSERT_EQ(placed, modelError.empty()) << "run " << run;
        ASSERT_EQ(error, modelError) << "run " << run;
        // After a failed packing this still covers the records placed in earlier rounds, so
        // partial results must agree too.
        for (const auto &[name, memory] : modelWhere) {
            const ScnRecord &scn = linker.cScn.at(name);
            ASSERT_TRUE(scn.isPlaced()) << name;
            // The model works on its own copies of the banks, so memories are compared by name and
            // not by pointer.
            ASSERT_EQ(scn.cMem->getName(), memory->getName()) << name;
            if (memory->isAllocated(name)) {
                ASSERT_EQ(scn.allocatedStart(), memory->getAllocatedStart(name)) << name;
            }
        }
        (placed ? placedRuns : failedPacks)++;
    }
    // The draws cover every outcome.
    EXPECT_GT(placedRuns, 20);
    // These lower bounds make the test fail if a change to the generator stops producing one of
    // the outcomes, which would otherwise leave it passing while checking less.
    EXPECT_GT(refusedRuns, 20);
    EXPECT_GT(failedPacks, 20);
}

} // namespace

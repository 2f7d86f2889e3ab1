// Activation records: which functions may share storage, the refusals, and
// the packing of the records into the data banks.
#include "LinkerFixtures.h"

#include "UtMisc.h"

#include <memory>

namespace {

using kytest::CoffBuilder;

// True once any section record has an owning function; the tests use it to tell whether the
// analysis got as far as assigning owners.
bool ownsAnyActRec(const Linker &linker)
{
    for (const ScnRecord *scn : linker.cScn.ordered())
        if (scn->cActRecFunc)
            return true;
    return false;
}

// One function of a fixture object: the size of its activation record (none
// when negative), the functions it calls by name (a name the object does not
// define becomes an external reference) and its interrupt kind.
struct Fn
{
    std::string name;
    // Zero is not the same as none: it makes a real record section of size 0.
    int record = -1;
    std::vector<std::string> calls = {};
    // Zero for an ordinary function. The tests use 1 and 2, where a handler of kind 2 can
    // interrupt one of kind 1 but handlers of the same kind do not interrupt each other.
    uint32_t interrupt = 0;
    // Adds a call whose target is unknown, written as NO_CALLEE in place of a symbol index.
    bool higherOrder = false;
};

// Each test runs in a folder of its own, where the whole link can find its objects.
class OverlayTest : public kytest::LinkerFolderTest
{
protected:
    // Adds an object defining the functions; each record is a section
    // "a_<function>" of the object. Returns the object's builder model.
    Coff &object(const std::vector<Fn> &fns)
    {
        CoffBuilder b;
        // The name follows from the position in the linker's list, which is why expected messages
        // can speak of 'obj0.o'.
        b.name("obj" + std::to_string(cLinker->cCoff.size()) + ".o");
        // Comes first so that it is section 1, the number given to every function symbol below.
        b.section(".code", STYP_TEXT, {0, 0});
        std::map<std::string, int> recordScn;
        for (const Fn &fn : fns)
            if (fn.record >= 0) {
                recordScn[fn.name] = b.bssSection("a_" + fn.name, uint32_t(fn.record));
                // The builder makes an ordinary uninitialised section, and replacing its flags
                // turns it into an activation record.
                b.coff().cScnHdr["a_" + fn.name].s_flags = STYP_ACTREC;
                // The linker's own section record needs the size as well, because place() reads it
                // from there and not from the object.
                cLinker->cScn.intern("a_" + fn.name).setSize(uint32_t(fn.record));
            }
        // Where every symbol will be: the functions, then the references.
        std::map<std::string, uint32_t> index;
        // Indexes are worked out before any entry is written, since a function may call one that
        // comes later in the table.
        uint32_t next = 0;
        for (const Fn &fn : fns) {
            index[fn.name] = next;
            // A function takes its symbol, one aux_fcn, one entry per call, and one more each for
            // an interrupt kind and a higher-order call. With two calls "main" fills entries 0 to
            // 3 and the next function starts at 4. This sum must match what the loop further down
            // writes, or the callee indexes point at the wrong entries.
            next += 2 + uint32_t(fn.calls.size()) + (fn.interrupt ? 1 : 0) + (fn.higherOrder ? 1 : 0);
        }
        std::vector<std::string> refs;
        for (const Fn &fn : fns)
            for (const std::string &callee : fn.calls)
                if (!index.count(callee)) {
                    // Entering the name in the index also stops a second call to the same
                    // undefined function from creating a second reference.
                    index[callee] = next++;
                    refs.push_back(callee);
                }
        for (const Fn &fn : fns) {
            b.symbol(fn.name, 0, 1, DT_FCN << 4, C_EXT);
            aux_fcn fcn;
            // Zero says that the function has no record; real section numbers start at 1.
            fcn.x_actscnum = int16_t(fn.record >= 0 ? recordScn[fn.name] : 0);
            b.aux(fcn);
            for (const std::string &callee : fn.calls) {
                aux_fcn_calls call;
                call.x_calleendx = index[callee];
                b.aux(call);
            }
            if (fn.interrupt) {
                // The interrupt kind travels in an aux entry of its own, in the same format as a
                // call.
                aux_fcn_calls kind;
                kind.x_is_interrupt = fn.interrupt;
                b.aux(kind);
            }
            if (fn.higherOrder) {
                aux_fcn_calls call;
                call.x_calleendx = NO_CALLEE;
                b.aux(call);
            }
        }
        // References have section number 0 and no aux entries, so each takes the single index set
        // aside for it above.
        for (const std::string &ref : refs)
            b.symbol(ref, 0, 0, DT_FCN << 4, C_EXT);
        // Each object lives on the heap behind its own pointer. The graphs and the reference map
        // are keyed by symbol address, and those addresses stay valid when more objects are added.
        cLinker->cCoff.push_back(std::make_unique<Coff>(b.coff()));
        return *cLinker->cCoff.back();
    }

    // The same name can be a definition in one object and a reference in another; the flag picks
    // which, by whether the section number is nonzero. The walk steps over aux entries, whose
    // bytes are not names.
    const syment *symbol(const std::string &name, bool defined = true)
    {
        for (const auto &coff : cLinker->cCoff)
            for (size_t i = 0; i < coff->cSymbolTbl.size(); i += 1 + coff->cSymbolTbl[i].n_numaux) {
                const syment &entry = coff->cSymbolTbl[i];
                if (Coff::getName(entry, coff->cStringTbl) == name && (entry.n_scnum != 0) == defined)
                    return &entry;
            }
        // Records a failure but still returns, so the caller goes on with a null pointer.
        ADD_FAILURE() << "no symbol " << name;
        return nullptr;
    }

    // What the link driver does before placement: bind references to
    // definitions, then the analysis.
    bool analyse(std::string &error)
    {
        // Fills the map from reference to definition that lets the call graph follow a call from
        // one object into another.
        for (const auto &coff : cLinker->cCoff)
            for (size_t i = 0; i < coff->cSymbolTbl.size(); i += 1 + coff->cSymbolTbl[i].n_numaux)
                if (Coff::isExtReference(coff->cSymbolTbl[i])) {
                    const std::string name = Coff::getName(coff->cSymbolTbl[i], coff->cStringTbl);
                    for (const auto &other : cLinker->cCoff)
                        for (syment &entry : other->cSymbolTbl)
                            if (Coff::isExtDefinition(entry) && Coff::getName(entry, other->cStringTbl) == name)
                                cLinker->cExtRefDef[&coff->cSymbolTbl[i]] = &entry;
                }
        // The interference graph is derived from the call graph, so the order is fixed. Without
        // activation records both are skipped, which is why recursion or a missing "main" is then
        // no error.
        if (cLinker->actRecScnExists() && (!cLinker->buildCallGraph(error) || !cLinker->buildInterferenceGraph(error)))
            return false;
        // Runs even when the graphs were skipped, so a record without an owner is still noticed.
        return cLinker->buildScnActivationRecordMap(error);
    }

    void bank(const std::string &name, uint32_t start, uint32_t end, bool isProtected = false)
    {
        cLinker->cDataBanks.emplace_back(name, start, end, ram, isProtected, false, "");
        std::string error;
        // Eight bits make one location one byte, so record sizes and bank addresses can be
        // compared directly.
        ASSERT_TRUE(cLinker->cDataBanks.back().setRangeWidths(8, error));
    }

    // The last step of placement: every owned record, in name order.
    bool place(std::string &error)
    {
        // Only records with an owner are collected, so analyse() has to come first.
        ActRecSet records;
        for (const ScnRecord *scn : cLinker->cScn.ordered())
            if (scn->cActRecFunc)
                records.emplace(scn->cName, scn->cSize);
        const bool placed = cLinker->allocateActUnassigned(records, cLinker->cDataBanks, error);
        // Placed records are taken out of the set, so success has to mean that it is empty and
        // failure that something is left.
        EXPECT_EQ(placed, records.empty());
        return placed;
    }

    // Gives bank and start address as one text, such as "gpr0:0x20", or "unplaced" for a section
    // that is unknown or has no place yet.
    std::string at(const std::string &fn)
    {
        const std::string scn = "a_" + fn;
        const ScnRecord *record = cLinker->cScn.find(scn);
        if (!record || !record->isPlaced())
            return "unplaced";
        return record->cMem->getName() + ":" + hexPrint(uint32_t(record->allocatedStart()), 1);
    }

    // A new linker for the next case of a table.
    void fresh() { cLinker = std::make_unique<Linker>(); }

    // Held by pointer so that fresh() can replace it. Symbol pointers taken from the old linker
    // are dead after that.
    std::unique_ptr<Linker> cLinker = std::make_unique<Linker>();
};

TEST_F(OverlayTest, CallersAndCalleesNeverShareFunctionsThatNeverMeetDo)
{
    // main -> a -> c, main -> b; b and c never meet, nor do a and b.
    object({{"main", 2, {"a", "b"}}, {"a", 4, {"c"}}});
    // The callers of "b" and "c" are in the first object, so the analysis has to cross objects
    // through external references.
    object({{"b", 4}, {"c", 3}});
    bank("gpr0", 0x20, 0x3F);
    std::string error;
    ASSERT_TRUE(analyse(error)) << error;
    ASSERT_TRUE(place(error)) << error;
    // Largest first (b before a: among equal sizes the later name), each at
    // the lowest offset that no interfering record covers.
    EXPECT_EQ(at("b"), "gpr0:0x20");
    EXPECT_EQ(at("a"), "gpr0:0x20");
    EXPECT_EQ(at("c"), "gpr0:0x24");
    EXPECT_EQ(at("main"), "gpr0:0x27");
    // One block for all four, and the rest of the bank stays free.
    EXPECT_EQ(cLinker->cDataBanks.front().getAllocatedSize("a_main"), 9u);
    EXPECT_EQ(cLinker->cDataBanks.front().largestHole(), 0x20u - 9u);
    // The graphs stay for the rest of the link; the nodes do not.
    EXPECT_TRUE(cLinker->cFuncs.empty());
    // The edge leads to the definition of "c" in the second object, not to the reference in the
    // first.
    EXPECT_EQ(cLinker->cCallGraph.at(symbol("a")), std::set<const syment *>{symbol("c")});
}

TEST_F(OverlayTest, InterruptHandlersInterfereWithAllTheyCanInterrupt)
{
    // isr1, isr2 interrupt main-line code; hi interrupts that and both isrs.
    object({{"main", 1, {"a"}},
            {"a", 1, {"b"}},
            {"b", 1},
            {"isr1", 1, {"x"}, 1},
            {"x", 1},
            {"isr2", 1, {"y"}, 1},
            {"y", 1},
            {"hi", 1, {"z"}, 2},
            {"z", 1},
            {"lone", 1}});
    std::string error;
    ASSERT_TRUE(analyse(error)) << error;
    // Interference spreads to everything a handler calls: "x" can run while "b" is active because
    // "isr1" can, so the two must not share storage.
    const InterferenceGraph &g = cLinker->cInterferenceGraph;
    struct Case {
        const char *a, *b;
        // False also covers "lone", which neither "main" nor a handler reaches, so its record may
        // overlap any other.
        bool interfere;
    } cases[] = {
        {"main", "isr1", true}, {"b", "isr1", true},  {"b", "x", true},    {"a", "y", true},
        {"isr1", "isr2", false}, {"x", "y", false},   {"x", "isr2", false}, {"hi", "b", true},
        {"z", "x", true},       {"z", "y", true},     {"z", "isr2", true}, {"lone", "main", false},
        {"lone", "isr1", false}, {"lone", "z", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.interfere(symbol(c.a), symbol(c.b)), c.interfere) << c.a << " " << c.b;
    // The edges go from the interrupted code to the handler.
    EXPECT_TRUE(g.reaches(symbol("b"), symbol("x")));
    // Reachability has a direction while interference does not: "b" and "x" interfere although
    // only one of them reaches the other.
    EXPECT_FALSE(g.reaches(symbol("x"), symbol("b")));
    // "y" is merely called by a handler, yet it has its own direct edge to the handler that can
    // interrupt it.
    EXPECT_TRUE(cLinker->cCallGraph.at(symbol("y")).count(symbol("hi")));
    // A function that is not reached from "main" or a handler gets no node in the call graph at
    // all.
    EXPECT_FALSE(cLinker->cCallGraph.count(symbol("lone")));
}

TEST_F(OverlayTest, RecursionAmongFunctionsWithRecordsIsRefused)
{
    // The message ends with one function name, which each case adds: a function that is on the
    // cycle and has a record.
    const std::string refused = "Recursion not supported for functions with locals of \"overlay\" storage class: ";
    struct Case {
        const char *what;
        std::vector<Fn> fns;
        // An empty text means that the analysis must succeed. In "through others" the cycle also
        // runs through "f", which has no record, so "g" is named. In the shared case "s" calls
        // nothing, but the handler can interrupt it and call it again, which closes the cycle from
        // "s" to "isr" and back. Where "main" is missing as well as a target, the missing "main"
        // is reported.
        std::string error;
    } cases[] = {
        {"calls itself", {{"main", 1, {"f"}}, {"f", 2, {"f"}}}, refused + "f"},
        {"through others", {{"main", 1, {"f"}}, {"f", -1, {"g"}}, {"g", 2, {"f"}}}, refused + "g"},
        {"first of several", {{"main", 1, {"g"}}, {"g", 2, {"h"}}, {"h", 2, {"g"}}}, refused + "g"},
        {"without a record", {{"main", 1, {"f"}}, {"f", -1, {"f"}}}, ""},
        {"main-line and handler share", {{"main", 1, {"s"}}, {"isr", -1, {"s"}, 1}, {"s", 2}}, refused + "s"},
        {"no main", {{"f", 2}}, "unable to resolve symbol 'main'"},
        {"no main, higher order", {{"f", 2, {}, 0, true}}, "unable to resolve symbol 'main'"},
        {"higher order",
         {{"main", 1, {}, 0, true}},
         "higher order function calls not supported yet in the presence of the overlay storage class"},
    };
    for (const Case &c : cases) {
        // Each case needs its own linker, or the objects of earlier cases would join the link and
        // the name 'obj0.o' would shift.
        fresh();
        object(c.fns);
        std::string error;
        EXPECT_EQ(analyse(error), c.error.empty()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST_F(OverlayTest, WithoutRecordsNothingIsAskedOf)
{
    // No main, a higher-order call and recursion: none matters.
    object({{"f", -1, {"f"}, 0, true}});
    std::string error;
    // This is the condition that makes analyse() skip both graphs, so the three oddities of "f"
    // are never looked at.
    EXPECT_FALSE(cLinker->actRecScnExists());
    ASSERT_TRUE(analyse(error)) << error;
    EXPECT_TRUE(cLinker->cCallGraph.empty());
    EXPECT_FALSE(ownsAnyActRec(*cLinker));
    bank("gpr0", 0x20, 0x2F);
    // An empty set of records counts as placed.
    EXPECT_TRUE(place(error));
}

TEST_F(OverlayTest, ARecordThatCannotFitFailsWithItsNameAndSize)
{
    // Three records that all interfere: 6 and 4 fill a 10-byte hole.
    const std::vector<Fn> chain = {{"main", 6, {"p"}}, {"p", 4, {"q"}}, {"q", 4}};
    // "main" is largest and goes first, at offset 0. Of the two four-byte records the later name,
    // "q", comes next and ends the ten bytes exactly. "p" would need offset 10, past the end, so
    // it is the one named.
    const std::string noRoomForP = "section 'a_p' can not fit the section. Section 'a_p' length=0x00000004";
    {
        object(chain);
        bank("gpr0", 0x20, 0x29);
        std::string error;
        ASSERT_TRUE(analyse(error)) << error;
        // Fails with just one bank: after the first round there is no other hole to carry "p" over
        // to.
        EXPECT_FALSE(place(error));
        EXPECT_EQ(error, noRoomForP);
        // What was placed stays placed, in a block of the whole hole.
        EXPECT_EQ(at("main"), "gpr0:0x20");
        EXPECT_EQ(at("q"), "gpr0:0x26");
        // The block spans all ten bytes of the hole and is booked under "a_q", the last record
        // that went in.
        EXPECT_EQ(cLinker->cDataBanks.front().getAllocatedSize("a_q"), 10u);
    }
    {
        // The next round takes the largest hole of any usable bank; a
        // protected one is never used.
        fresh();
        object(chain);
        bank("gpr0", 0x20, 0x29);
        // With 64 bytes this would be the largest hole by far, so skipping it shows that
        // protection is checked before size.
        bank("prot", 0x40, 0x7F, true);
        bank("gpr1", 0x30, 0x33);
        std::string error;
        ASSERT_TRUE(analyse(error)) << error;
        ASSERT_TRUE(place(error)) << error;
        EXPECT_EQ(at("main"), "gpr0:0x20");
        EXPECT_EQ(at("q"), "gpr0:0x26");
        // "p" needs four bytes and "gpr1" has four, so an exact fit is enough. It starts at offset
        // 0 because no interfering record is in that bank.
        EXPECT_EQ(at("p"), "gpr1:0x30");
    }
}

TEST_F(OverlayTest, PackingEdgeCases)
{
    struct Case {
        const char *what;
        std::vector<Fn> fns;
        // Name, first address, last address (inclusive) and protection, in the order that bank()
        // takes them.
        std::vector<std::tuple<std::string, uint32_t, uint32_t, bool>> banks;
        // Only the functions listed are checked, so the failing cases leave it empty.
        std::map<std::string, std::string> where;
        // A record of size 0 may start at the same address as an interfering one because it covers
        // no byte. The 17 bytes of "big" exceed the 16-byte hole by one. With no usable bank "f"
        // is named, the first by name of the two smallest, although packing begins with the
        // largest.
        std::string error;
    } cases[] = {
        {"a record of size 0 takes offset 0",
         {{"main", 3, {"e"}}, {"e", 0}},
         {{"gpr0", 0x20, 0x2F, false}},
         {{"main", "gpr0:0x20"}, {"e", "gpr0:0x20"}},
         ""},
        {"larger than any hole",
         {{"main", 2, {"big"}}, {"big", 0x11}},
         {{"gpr0", 0x20, 0x2F, false}},
         {},
         "section 'a_big' can not fit the section. Section 'a_big' length=0x00000011"},
        {"no usable bank: the smallest record is named",
         {{"main", 3, {"f"}}, {"f", 2}, {"g", 2}},
         {{"prot", 0x20, 0x2F, true}},
         {},
         "section 'a_f' can not fit the section. Section 'a_f' length=0x00000002"},
        {"the largest hole first, the later bank among equals",
         {{"main", 2}},
         {{"gpr0", 0x20, 0x2F, false}, {"gpr1", 0xA0, 0xAF, false}},
         {{"main", "gpr1:0xa0"}},
         ""},
    };
    for (const Case &c : cases) {
        fresh();
        object(c.fns);
        for (const auto &[name, start, end, prot] : c.banks)
            bank(name, start, end, prot);
        std::string error;
        // The analysis has to succeed in every case here; what is on trial is the packing.
        ASSERT_TRUE(analyse(error)) << c.what << ": " << error;
        EXPECT_EQ(place(error), c.error.empty()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        for (const auto &[fn, where] : c.where)
            EXPECT_EQ(at(fn), where) << c.what << ": " << fn;
    }
}

// Objects that break what the analysis relies on are refused by name, never
// read past their tables.
TEST_F(OverlayTest, MalformedInputsAreRefused)
{
    struct Case {
        const char *what;
        // Damages the object after it has joined the linker. The lambdas capture nothing, so they
        // convert to a plain function pointer.
        void (*spoil)(Coff &);
        std::string error;
    } cases[] = {
        {"callee beyond the table",
         [](Coff &c) { c.cSymbolTbl[2] = asSyment(aux_fcn_calls{99, 0, {}}); },
         "function 'main' in file 'obj0.o' calls symbol index 99, beyond the file's symbol table."},
        {"record section number the file lacks",
         [](Coff &c) {
             // Aux entries are stored in the form of symbol entries, so the change is made on a
             // typed copy that then has to be written back.
             aux_fcn fcn = asAux<aux_fcn>(c.cSymbolTbl[1]);
             fcn.x_actscnum = 7;
             c.cSymbolTbl[1] = asSyment(fcn);
         },
         "function 'main' in file 'obj0.o' names activation-record section number 7, which the file does not "
         "have."},
        {"record section of another kind",
         [](Coff &c) {
             aux_fcn fcn = asAux<aux_fcn>(c.cSymbolTbl[1]);
             // Section 1 does exist but is ".code", so the number passes the range check and the
             // kind of section is what gets refused.
             fcn.x_actscnum = 1;
             c.cSymbolTbl[1] = asSyment(fcn);
         },
         "function 'main' in file 'obj0.o' names section '.code' as its activation record, which is not one."},
        {"function without aux entries at the end of the table",
         [](Coff &c) {
             syment f;
             Coff::setName(f, c.cStringTbl, "tail");
             f.n_scnum = 1;
             f.n_type = DT_FCN << 4;
             f.n_sclass = C_STAT;
             // Claims two aux entries while being the last entry in the table, so following the
             // count would read past the end.
             f.n_numaux = 2;
             c.cSymbolTbl.push_back(f);
             // The list of aux kinds runs parallel to the symbol table and has to grow with it.
             c.cAuxKind.push_back(AUX_NONE);
         },
         "function 'tail' in file 'obj0.o' has no aux entries."},
        {"record owned by no function",
         [](Coff &c) {
             scnhdr h;
             Coff::setName(h, c.cStringTbl, "a_lost");
             h.s_flags = STYP_ACTREC;
             c.cScnHdr["a_lost"] = h;
             // Takes the next free number, so the section is properly part of the file; the one
             // thing missing is an aux_fcn that names it.
             c.cScnNum[int(c.cScnNum.size()) + 1] = "a_lost";
         },
         "activation-record section 'a_lost' in file 'obj0.o' belongs to no function."},
    };
    for (const Case &c : cases) {
        fresh();
        // object() returns the linker's own copy, so the damage reaches what the analysis reads.
        // The record of "main" makes sure that the graphs are built.
        c.spoil(object({{"main", 2, {"f"}}, {"f", -1}}));
        std::string error;
        EXPECT_FALSE(analyse(error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST_F(OverlayTest, AnUnownedRecordIsRefusedEvenWithoutAnyFunctionRecords)
{
    Coff &coff = object({{"main", -1}});
    // Changing the flag in the object's header does not make actRecScnExists() true. The graphs
    // are skipped, and the refusal comes from the step that assigns owners to records.
    coff.cScnHdr[".code"].s_flags = STYP_ACTREC;
    std::string error;
    EXPECT_FALSE(cLinker->actRecScnExists());
    EXPECT_FALSE(analyse(error));
    EXPECT_EQ(error, "activation-record section '.code' in file 'obj0.o' belongs to no function.");
}

TEST_F(OverlayTest, TheLinkStopsAtRecursionBeforePlacement)
{
    // The cycle includes "main" itself, and since both functions have records the message names
    // "main", where the walk begins.
    Coff &coff = object({{"main", 2, {"f"}}, {"f", 1, {"main"}}});
    coff.cOptHdr.proc_type = kytest::MIDRO_A;
    coff.cName = "rec.o";
    // The object goes through a real file here, and it has to be prepared by preWrite() before it
    // can be written.
    ASSERT_TRUE(coff.preWrite());
    ASSERT_TRUE(coff.write());
    // A second linker reads the file back, so the whole run is tested and not the shortened
    // sequence in analyse().
    Linker linker;
    std::string error;
    ASSERT_TRUE(linker.AddObjectFile("rec.o", error));
    // No code page or data bank was added, yet the error is about recursion and not about a lack
    // of room, so the run ended before placement.
    EXPECT_FALSE(linker.run(error));
    EXPECT_EQ(error, "Recursion not supported for functions with locals of \"overlay\" storage class: main");
    // Owners are assigned after the graphs are built, so a stop at recursion leaves every record
    // without one.
    EXPECT_FALSE(ownsAnyActRec(linker));
}

} // namespace

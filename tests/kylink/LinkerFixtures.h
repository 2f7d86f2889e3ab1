#ifndef KY_TEST_LINKERFIXTURES_H
#define KY_TEST_LINKERFIXTURES_H

// Small input objects and libraries for the linker core's tests, written
// into a private folder that is the current folder while a test runs: the
// linker looks for objects there first.

#include "ArFile.h"
#include "Coff.h"
#include "Linker.h"
#include "support/CoffBuilder.h"
#include "support/RunProgram.h"

#include <memory>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kytest {

// Processor-type codes of devices in the database.
constexpr uint16_t MIDRO_A = 0x5A1B;  // 3D1013A
constexpr uint16_t MIDRO_B = 0x6F8E;  // 3D1015A
constexpr uint16_t TARNA_A = 0xB661;  // 2R1016A
constexpr uint16_t ENHAR_A = 0x1584;  // 6N1020

// An object with one 2-byte code section when it defines anything, the
// external definitions `defs` and the external references `refs`.
inline CoffBuilder objectBuilder(const std::vector<std::string> &defs, const std::vector<std::string> &refs = {},
                                 uint16_t proc = MIDRO_A, uint16_t flags = 0)
{
    CoffBuilder b;
    b.procType(proc).flags(flags);
    b.section(".code", STYP_TEXT, {0x00, 0x00});
    for (const std::string &name : defs)
        b.symbol(name, 0, 1, 0, C_EXT);
    for (const std::string &name : refs)
        b.symbol(name, 0, 0, 0, C_EXT);
    return b;
}

// A section of `size` zero bytes (s_size comes from the contents once the
// object is laid out).
inline int sized(CoffBuilder &b, const std::string &name, uint32_t flags, uint32_t size, uint32_t address = 0)
{
    return b.section(name, flags, std::vector<uint8_t>(size, 0), address);
}

// Hands built objects to the linker as if read, laid out and named o0.o,
// o1.o ... in order.
inline void setInputs(Linker &linker, const std::vector<CoffBuilder> &objects)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        auto coff = std::make_unique<Coff>(objects[i].coff());
        coff->cName = "o" + std::to_string(i) + ".o";
        EXPECT_TRUE(coff->preWrite());
        linker.cCoff.push_back(std::move(coff));
    }
}

inline Memory romMemory(const std::string &name, uint32_t start, uint32_t end, bool isProtected = false)
{
    return Memory(name, start, end, rom, isProtected, false, "");
}

inline Memory ramMemory(const std::string &name, uint32_t start, uint32_t end, bool isProtected = false)
{
    return Memory(name, start, end, ram, isProtected, false, "");
}

// The phases from the target checks to the initialisation table, as the
// driver runs them; false at the first that fails.
inline bool placeAndLoad(Linker &linker, std::string &error)
{
    if (!linker.verifyProcessor(error) || !linker.buildSectionAttribs(error) || !linker.verifySectionDesc(error))
        return false;
    linker.mergeStringTbls();
    return linker.buildExtSymDef(error) && linker.buildExtRefDef(error) && linker.mapSections(error) &&
           linker.loadSections(error) && linker.indexSections(error) && linker.buildInitTable(error);
}

// One library member: its name, its definitions and its references.
struct Member
{
    std::string name;
    std::vector<std::string> defs;
    std::vector<std::string> refs;
};

class LinkerFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cOldDir = std::filesystem::current_path();
        std::filesystem::current_path(cDir.path());
    }
    void TearDown() override { std::filesystem::current_path(cOldDir); }

    // Writes a file (folders made as needed) relative to the test's folder.
    void put(const std::string &name, const std::string &bytes)
    {
        const std::filesystem::path path(name);
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        writeFile(name, bytes);
    }
    void putObject(const std::string &name, const std::vector<std::string> &defs,
                   const std::vector<std::string> &refs = {}, uint16_t proc = MIDRO_A, uint16_t flags = 0)
    {
        put(name, objectBuilder(defs, refs, proc, flags).image());
    }
    void putLibrary(const std::string &name, const std::vector<Member> &members)
    {
        Archive library;
        library.cName = name;
        for (const Member &m : members) {
            auto coff = std::make_unique<Coff>(objectBuilder(m.defs, m.refs).coff());
            coff->cName = m.name;
            library.addMember(std::move(coff));
        }
        ASSERT_TRUE(library.makeSymbols());
        ASSERT_TRUE(library.write());
    }

    std::vector<std::string> inputNames(const Linker &linker) const
    {
        std::vector<std::string> names;
        for (const auto &coff : linker.cCoff)
            names.push_back(coff->cName);
        return names;
    }

    TempDir cDir;
    std::filesystem::path cOldDir;
};

} // namespace kytest

#endif

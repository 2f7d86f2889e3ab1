// Where a read model's tables live: one block per object, sized from the
// file's counts, never more than the file's records justify; copies and
// grown tables move to the heap and outlive the block's reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>

#include "ByteCodec.h"
#include "Coff.h"
#include "UtError.h"
#include "support/CoffBuilder.h"

namespace {

using kytest::CoffBuilder;

std::unique_ptr<Coff> readImage(const std::string &image, std::string &out)
{
    FILE *stream = std::tmpfile();
    std::fwrite(image.data(), 1, image.size(), stream);
    testing::internal::CaptureStdout();
    std::unique_ptr<Coff> coff = Coff::read(stream, 0, "t.o");
    out = testing::internal::GetCapturedStdout();
    std::fclose(stream);
    return coff;
}

CoffBuilder twoSections()
{
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {1, 2, 3, 4});
    b.section(".data", STYP_DATA, {5, 6});
    const uint32_t main = b.symbol("a_long_function_name", 0, 1, DT_FCN << 4, C_EXT);
    b.aux(aux_fcn{});
    b.symbol("var", 0, 2, 0, C_EXT);
    b.reloc(".code", 0, main, RELOCT_CALL);
    b.reloc(".code", 2, main, RELOCT_CALL);
    b.reloc(".data", 0, main, RELOCT_LOW);
    b.line(".code", 0, 10, 0, main);
    b.line(".data", 0, 20, 0);
    return b;
}

TEST(CoffTables, EveryDecodedTableLiesInOneBlockSizedFromTheCounts)
{
    std::string out;
    std::unique_ptr<Coff> coff = readImage(twoSections().image(), out);
    ASSERT_TRUE(coff) << out;
    const std::shared_ptr<TableArena> arena = coff->cSymbolTbl.get_allocator().arena();
    ASSERT_TRUE(arena);
    EXPECT_EQ(coff->cAuxKind.get_allocator().arena(), arena);
    EXPECT_TRUE(arena->holds(coff->cSymbolTbl.data()));
    EXPECT_TRUE(arena->holds(coff->cAuxKind.data()));
    for (const char *name : {".code", ".data"}) {
        EXPECT_TRUE(arena->holds(coff->cRelocInfo.at(name).data())) << name;
        EXPECT_TRUE(arena->holds(coff->cLineInfo.at(name).data())) << name;
    }
    // 3 entries, 3 relocations, 2 line numbers, and a little alignment slack
    // for each of the six tables; a block this small comes from the heap.
    const size_t records = 3 * (sizeof(syment) + sizeof(int)) + 3 * sizeof(reloc) + 2 * sizeof(coff_lineno);
    EXPECT_GE(arena->size(), records);
    EXPECT_LE(arena->size(), records + 6 * 8);
    EXPECT_FALSE(arena->mapped());
}

TEST(CoffTables, CopiesAndGrownTablesOutliveTheReadersBlock)
{
    const std::string image = twoSections().image();
    std::string out;
    std::unique_ptr<Coff> coff = readImage(image, out);
    ASSERT_TRUE(coff) << out;
    Coff copy(*coff);
    EXPECT_FALSE(copy.cSymbolTbl.get_allocator().arena());
    EXPECT_FALSE(copy.cRelocInfo.at(".code").get_allocator().arena());

    // A read table that grows past its block keeps its entries.
    Coff::RelocList &relocs = coff->cRelocInfo.at(".code");
    for (uint32_t i = 0; i < 1000; ++i)
        relocs.push_back(reloc{i, 0, 0, RELOCT_CALL});
    EXPECT_EQ(relocs[1].r_vaddr, 2u);
    EXPECT_EQ(relocs.back().r_vaddr, 999u);
    // A table moved out of the model keeps its block alive.
    Coff::SymbolTbl symbols = std::move(coff->cSymbolTbl);
    coff.reset();
    ASSERT_EQ(symbols.size(), 3u);
    EXPECT_EQ(symbols[2].n_scnum, 2);

    copy.cName = "copy.o";
    EXPECT_EQ(kytest::streamImage(copy), image);
}

long peakKib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Sections whose headers all claim the same full relocation list: each
// count alone lies inside the file, together they would decode to far more
// than the file holds. The reader refuses the second one, and its tables'
// block must not have been sized from all of them first.
TEST(CoffTables, CountsThatOverlapDoNotMultiplyTheBlock)
{
    constexpr uint32_t sections = 300, relocs = 0xFFFF;
    const uint32_t headers = FILHSZ + OPTHSZ, listPos = headers + SCNHSZ * sections + 4;
    std::string image(listPos + RELSZ * relocs + 4, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(image.data());
    putLe16(bytes, COFF_MAGIC);
    putLe16(bytes + 2, uint16_t(sections));
    putLe16(bytes + 16, OPTHSZ);
    for (uint32_t j = 0; j < sections; ++j) {
        unsigned char *h = bytes + headers + SCNHSZ * j;
        std::snprintf(reinterpret_cast<char *>(h), 9, ".s%05u", j);
        putLe32(h + 16, 1);                    // s_size
        putLe32(h + 20, listPos - 4);          // s_scnptr
        putLe32(h + 24, listPos);              // s_relptr
        putLe16(h + 32, uint16_t(relocs));     // s_nreloc
    }
    // The string table (length 4) follows the list; no symbols.
    putLe32(bytes + image.size() - 4, 4);

    const long before = peakKib();
    std::string out;
    EXPECT_FALSE(readImage(image, out));
    EXPECT_EQ(out, "Error - Coff file 't.o' could not read relocation info.\n");
    // Sized from every header, the block would take 236 MB.
    EXPECT_LT(peakKib() - before, 64 * 1024);
}

} // namespace

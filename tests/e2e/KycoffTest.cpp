#include "Coff.h"
#include "Version.h"
#include "support/CoffBuilder.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string banner()
{
    return std::string(Version::coffdump()) + "\n" + Version::notice() + "\n\n";
}

kytest::RunResult kycoff(const std::vector<std::string> &args, const std::string &dir)
{
    return kytest::runProgram(kytest::binPath("kycoff"), args, dir);
}

// One code section with a call relocation and a line entry, a ".file"
// symbol and a function: every part of the image is present.
std::string sampleImage()
{
    kytest::CoffBuilder b;
    b.section(".code", STYP_TEXT, {0x01, 0x02});
    b.fileSymbol("a.asm");
    uint32_t main = b.symbol("_main", 0, 1, DT_FCN << 4, C_EXT);
    b.aux(aux_fcn{});
    b.reloc(".code", 0, main, RELOCT_CALL);
    b.line(".code", 0, 3, 0, main);
    return b.image();
}

// The dump text itself is fixed, field by field, by the one golden dump of
// the printer's tests; here kycoff must print exactly what the model prints.
std::string dumpOf(const std::string &image)
{
    FILE *stream = std::tmpfile();
    std::fwrite(image.data(), 1, image.size(), stream);
    std::unique_ptr<Coff> coff = Coff::read(stream, 0, "sample.o");
    std::fclose(stream);
    EXPECT_TRUE(coff);
    std::ostringstream text;
    if (coff)
        coff->print(text);
    return text.str();
}

TEST(Kycoff, CleanObject)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("clean.o"), sampleImage());
    kytest::RunResult r = kycoff({"clean.o"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + dumpOf(sampleImage()) + "\nCoff::verify() PASSED.\nSize=188\nErrors    : 0\n\n");
    EXPECT_EQ(r.err, "");
}

// The file reads, so it is dumped whole; the failed check shows in the
// verdict and the count, not in the status.
TEST(Kycoff, ObjectFailingVerification)
{
    kytest::TempDir dir;
    std::string image = sampleImage();
    const uint32_t relocAt = 0x4e;
    kytest::patch32(image, relocAt + 4, 9);
    kytest::writeFile(dir.file("bad.o"), image);
    kytest::RunResult r = kycoff({"bad.o"}, dir.path());
    const std::string dump = dumpOf(image);
    EXPECT_NE(dump.find("r_symndx=9"), std::string::npos);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + dump + "Error - Coff file 'bad.o', section '.code' reloc[0] has an invalid r_symndx.\n"
                         "\nCoff::verify() FAILED.\nSize=188\nErrors    : 1\n\n");
}

TEST(Kycoff, UnreadableFiles)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("text.o"), "this is not an object file");
    struct Case
    {
        const char *file;
        const char *message;
    };
    for (const Case &c : {Case{"missing.o", "Could not open Coff file 'missing.o' for reading."},
                          Case{"text.o", "Coff file 'text.o' does not appear to be a valid COFF file."}}) {
        kytest::RunResult r = kycoff({c.file}, dir.path());
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, banner() + "Error - " + c.message + "\nErrors    : 1\n\n");
    }
}

TEST(Kycoff, WrongArgumentCount)
{
    kytest::TempDir dir;
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, std::vector<std::string>{"a.o", "b.o"}}) {
        kytest::RunResult r = kycoff(args, dir.path());
        EXPECT_EQ(r.status, 1) << args.size();
        EXPECT_EQ(r.out, banner() + "Usage: kycoff <coffFile>\n");
    }
}

} // namespace

#include "Coff.h"
#include "Version.h"
#include "support/CoffBuilder.h"
#include "support/RunProgram.h"

#include <gtest/gtest.h>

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

const char *const sampleDump = "CoffFile: \n"
                               "\n"
                               "File Header: \n"
                               "f_magic=4660\n"
                               "f_nscns=1\n"
                               "f_timdat=0 (Thu Jan 01 00:00:00 1970) \n"
                               "f_symptr=0x0000006a\n"
                               "f_nsyms=4\n"
                               "f_opthdr=16\n"
                               "f_flags=0x0000\n"
                               "\n"
                               "Optional Header: \n"
                               "magic=22136\n"
                               "vstamp=1\n"
                               "proc_type=0x00002550\n"
                               "rom_width_bits=14\n"
                               "ram_width_bits=8\n"
                               "\n"
                               "Section Header: \n"
                               "_s_name=.code\n"
                               "s_paddr=0x00000000\n"
                               "s_vaddr=0x00000000\n"
                               "s_size=0x00000002\n"
                               "s_scnptr=0x0000004c\n"
                               "s_relptr=0x0000004e\n"
                               "s_lnnoptr=0x0000005a\n"
                               "s_nreloc=1\n"
                               "s_nlnno=1\n"
                               "s_flags=0x00000020\n"
                               "\n"
                               "Line Number: l_srcndx=0, l_lnno=3, l_paddr=0x00000000, l_flags=0x0001, l_fcnndx=2\n"
                               "\n"
                               "Relocation: r_vaddr=0x00000000, r_symndx=2, r_offset=0, r_type=1\n"
                               "\n"
                               "Raw Data: \n"
                               "0102\n"
                               "\n"
                               "\n"
                               "Symbol Table: \n"
                               "Index[0]= Symbol: _n_name=.file, n_value=0x00000000, n_scnum=-2, n_type=0x0000, "
                               "n_sclass=103, n_numaux=1\n"
                               "Index[1]= Aux File: x_offset=4, x_incline=0, x_flags=0x00\n"
                               "Index[2]= Symbol: _n_name=_main, n_value=0x00000000, n_scnum=1, n_type=0x0020, "
                               "n_sclass=2, n_numaux=1\n"
                               "Index[3]= Aux Fcn: x_tagndx=0 (unused?), x_size=0 (unused?), x_lnnoptr=0x0000005a, "
                               "x_endndx=0, x_actscnum=0\n"
                               "\n"
                               "String Table: \n"
                               "Offset[4]= a.asm\n"
                               "\n";

TEST(Kycoff, CleanObject)
{
    kytest::TempDir dir;
    kytest::writeFile(dir.file("clean.o"), sampleImage());
    kytest::RunResult r = kycoff({"clean.o"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner() + sampleDump + "\nCoff::verify() PASSED.\nSize=188\nErrors    : 0\n\n");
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
    std::string dump = sampleDump;
    dump.replace(dump.find("r_symndx=2"), 10, "r_symndx=9");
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

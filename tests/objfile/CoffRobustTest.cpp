// Valid object files cut at every length and with bytes changed: each one
// gives a model or the reader's own error, never a crash or a read past a
// buffer (the sanitizer build catches those).

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Coff.h"
#include "UtError.h"
#include "support/CoffBuilder.h"

namespace {

using kytest::CoffBuilder;

// The reader's fatal path for an unknown long section name ends in
// Error::terminate; the terminate handler turns it into an exception, so
// every image is read in this process.
constexpr int FATAL_EXIT = 1;

// Carries no data, because the type alone tells readAll that reading stopped on the fatal path.
struct Terminated
{
};

// A handler that returned would hand control back to Error::terminate, so this one leaves by
// throwing. The exit code passed in is ignored, and readAll records FATAL_EXIT itself.
[[noreturn]] void throwOnTerminate(int)
{
    throw Terminated();
}

struct Outcome
{
    int status = 0;   // 0, or FATAL_EXIT after the fatal path
    std::string out;  // what reading this image printed
};

// Reads each image, then lays the model out and writes it, as the tools
// would.
std::vector<Outcome> readAll(const std::vector<std::string> &images)
{
    // The handler is shared by the whole process, so the previous one is kept and put back after
    // the loop. Otherwise later tests in this program would get an exception in place of a real
    // termination.
    Error::TerminateHandler previous = Error::setTerminateHandler(throwOnTerminate);
    std::vector<Outcome> outcomes;
    for (const std::string &image : images) {
        Outcome outcome;
        // Capture starts and ends once per image, so each outcome holds only its own text.
        // Googletest allows one stdout capture at a time, so the fatal path must also reach the
        // matching GetCapturedStdout below.
        testing::internal::CaptureStdout();
        FILE *in = std::tmpfile();
        std::fwrite(image.data(), 1, image.size(), in);
        try {
            std::unique_ptr<Coff> coff = Coff::read(in, 0, "t.o");
            // A null model means the reader refused the image, and its message is already in the
            // captured text. For a model, the results of preWrite and write are dropped on purpose
            // of the check that follows: a message from either would land in the same text, and
            // isReaderMessage accepts none of theirs.
            if (coff) {
                FILE *out = std::tmpfile();
                coff->size();
                coff->preWrite();
                coff->write(out, 0);
                std::fclose(out);
            }
        } catch (const Terminated &) {
            outcome.status = FATAL_EXIT;
        }
        std::fclose(in);
        outcome.out = testing::internal::GetCapturedStdout();
        outcomes.push_back(outcome);
    }
    Error::setTerminateHandler(previous);
    return outcomes;
}

// The fixed texts must match the whole line. The duplicate-name message quotes a section name that
// may be corrupt, so only its beginning and end are compared.
bool isReaderMessage(const std::string &line)
{
    static const char *texts[] = {
        "could not read file header.",          "does not appear to be a valid COFF file.",
        "could not read optional file header.", "missing optional file header.",
        "could not read string table length.",  "could not read string table.",
        "could not read symbol table.",         "could not read section header.",
        "could not read raw data.",             "could not read line numbers.",
        "could not read relocation info.",
    };
    for (const char *text : texts)
        if (line == std::string("Error - Coff file 't.o' ") + text)
            return true;
    const std::string twice = "Error - Coff file 't.o' has more than one section named '";
    // The length test keeps the closing quote apart from the opening one. Without it a line ending
    // in "named '." would pass, because the prefix's own quote and the dot already form the
    // expected ending. An empty name, "named ''.", is accepted.
    return line.rfind(twice, 0) == 0 && line.size() >= twice.size() + 2 && line.substr(line.size() - 2) == "'.";
}

// Only the reader's messages, and after the fatal path its name message and
// the summary.
void expectReaderOutcome(int status, const std::string &out, const std::string &what)
{
    // A failed ASSERT returns from this function only, so the caller still checks the remaining
    // images.
    ASSERT_TRUE(status == 0 || status == FATAL_EXIT) << what << ": status " << status << "\n" << out;
    std::string rest = out;
    if (status == FATAL_EXIT) {
        // The summary's figures vary, so the search stops at its first label, and everything from
        // the name message onward is cut off. Messages printed before it stay in rest and are
        // checked like any others.
        const std::string tail = "Error - Unable to find section name in string table.\nErrors    : ";
        size_t at = rest.find(tail);
        ASSERT_NE(at, std::string::npos) << what << "\n" << out;
        rest.erase(at);
    }
    // Empty output skips the loop and passes, which is the case of an image read without
    // complaint. Text after the last newline fails the ASSERT, so a half-printed message is not
    // overlooked.
    for (size_t start = 0; start < rest.size();) {
        size_t end = rest.find('\n', start);
        ASSERT_NE(end, std::string::npos) << what;
        std::string line = rest.substr(start, end - start);
        EXPECT_TRUE(isReaderMessage(line)) << what << ": " << line;
        start = end + 1;
    }
}

// Gives the cuts and changes many kinds of record to hit: a short and a long section name, a
// section without raw bytes, and symbols with one or two aux entries. The long name lies in the
// string table, so damage to it can reach the fatal path.
CoffBuilder richSample()
{
    CoffBuilder b;
    b.section(".code", STYP_TEXT, {0x01, 0x28, 0x02, 0x30});
    b.section("a_long_section_name", STYP_DATA, {0xAA, 0xBB});
    b.bssSection(".udata", 16);
    uint32_t file = b.fileSymbol("source_file.asm");
    uint32_t main = b.symbol("_main_function", 0, 1, DT_FCN << 4, C_EXT);
    b.aux(aux_fcn{});
    b.aux(aux_fcn_calls{});
    b.symbol(".bf", 0, 1, 0, C_FCN);
    b.aux(aux_bobf{});
    b.reloc(".code", 0, main, RELOCT_CALL);
    b.reloc("a_long_section_name", 1, main, RELOCT_LOW);
    b.line(".code", file, 10, 0, main);
    b.line(".code", file, 11, 2, main);
    return b;
}

std::vector<std::pair<std::string, std::string>> validFiles()
{
    CoffBuilder older;
    older.section(".code", STYP_TEXT, {1, 2, 3, 4});
    older.section("long_older_name", STYP_DATA, {5});
    older.symbol(".file", 0, N_DEBUG, 0, C_FILE);
    older.rawAux("older.asm");
    older.symbol("f", 0, 1, DT_FCN << 4, C_EXT);
    older.aux(aux_fcn{});
    // Symbol indexes count aux entries too: ".file" is 0, its aux entry 1 and "f" 2, so the
    // relocation names the function.
    older.reloc(".code", 0, 2, RELOCT_GOTO);
    older.gnuLine(".code", 2, 0);
    older.gnuLine(".code", 0, 7);

    CoffBuilder noSymbols;
    noSymbols.section("first_long_name", STYP_TEXT, {1, 2});
    // Index 0 has no entry behind it here, so the reader and the layout both meet a relocation
    // that points into an empty table.
    noSymbols.reloc("first_long_name", 0, 0, RELOCT_LOW);
    noSymbols.line("first_long_name", 0, 1, 0);

    return {{"current layout", richSample().image()},
            {"older layout", older.olderImage(4)},
            {"no symbols", noSymbols.image()}};
}

// The two lists run in parallel: what[i] describes images[i] and must exist for each image, since
// only the number of outcomes is checked.
void expectAllReaderOutcomes(const std::vector<std::string> &images, const std::vector<std::string> &what)
{
    std::vector<Outcome> outcomes = readAll(images);
    ASSERT_EQ(outcomes.size(), images.size());
    for (size_t i = 0; i < images.size(); ++i)
        expectReaderOutcome(outcomes[i].status, outcomes[i].out, what[i]);
}

TEST(CoffRobust, EveryCutGivesAModelOrAnError)
{
    std::vector<std::string> images, what;
    // Both ends are included, so an image of n bytes gives n + 1 files, from the empty one to the
    // uncut one.
    for (const auto &[name, image] : validFiles())
        for (size_t length = 0; length <= image.size(); ++length) {
            images.push_back(image.substr(0, length));
            what.push_back(name + " cut at " + std::to_string(length));
        }
    expectAllReaderOutcomes(images, what);
}

TEST(CoffRobust, ChangedBytesGiveAModelOrAnError)
{
    // The seed is fixed and the standard defines this generator's sequence, so a failing round
    // comes back on the next run. Adding or removing a call to random() shifts all later images.
    std::mt19937 random(20240611);
    // Corrupt counts, sizes and pointers are mostly small numbers, all ones
    // or plain noise.
    const unsigned char typical[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x10, 0x7F, 0x80, 0xFE, 0xFF};
    std::vector<std::string> images, what;
    for (const auto &[name, image] : validFiles())
        for (int round = 0; round < 3000; ++round) {
            std::string changed = image;
            // One to four changes are made. An offset can be drawn twice, in which case the later
            // value stands, and a drawn value can equal the old byte, so an image may come out
            // with fewer changes or none.
            int changes = 1 + int(random() % 4);
            std::string where;
            for (int i = 0; i < changes; ++i) {
                size_t at = random() % changed.size();
                // About half the values come from the list and the rest can be any byte.
                unsigned char value =
                    random() % 2 ? typical[random() % sizeof typical] : static_cast<unsigned char>(random());
                changed[at] = char(value);
                where += ' ';
                where += std::to_string(at);
                where += '=';
                where += std::to_string(value);
            }
            images.push_back(changed);
            what.push_back(name + " changed at" + where);
        }
    expectAllReaderOutcomes(images, what);
}

} // namespace

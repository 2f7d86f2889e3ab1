/*
 * Exercises the archiver's single command slot through its printed dump and the results of
 * AddCommand and run. An empty slot refuses to run, the first command fills it, and a later
 * command is turned away without changing what is stored.
 */
#include "Archiver.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(Archiver, KeepsTheFirstCommandOnly)
{
    Archiver archiver;
    std::ostringstream before;
    archiver.print(before);
    // A fresh archiver already shows cmdCreate, so only cHasCmd=0 tells an empty slot from a
    // stored create command.
    EXPECT_EQ(before.str(), "Archiver:\n  cCmd=cmdCreate\n  cArchive=\n  cMembers=\n  cHasCmd=0\n");
    EXPECT_FALSE(archiver.run()) << "no command stored";

    std::string error;
    EXPECT_TRUE(archiver.AddCommand(ArParserClient::remove, "x.lib", {"a.o", "obj/B.O"}, error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(archiver.AddCommand(ArParserClient::list, "y.lib", {}, error));
    EXPECT_EQ(error, "") << "a second command is refused without a reason";

    std::ostringstream after;
    archiver.print(after);
    EXPECT_EQ(after.str(), "Archiver:\n  cCmd=cmdDelete\n  cArchive=x.lib\n  cMembers=\n    a.o\n    obj/B.O\n  cHasCmd=1\n");
}

TEST(Archiver, DumpNamesEveryCommand)
{
    const char *names[] = {"cmdCreate", "cmdList", "cmdDelete", "cmdReplace", "cmdExtract"};
    for (int cmd = 0; cmd <= 4; ++cmd) {
        // The slot takes one command, so each value needs a new archiver; a shared one would keep
        // showing cmdCreate from the first pass.
        Archiver archiver;
        std::string error;
        archiver.AddCommand(static_cast<ArParserClient::Command>(cmd), "x.lib", {}, error);
        std::ostringstream out;
        archiver.print(out);
        EXPECT_NE(out.str().find(std::string("  cCmd=") + names[cmd] + "\n"), std::string::npos) << out.str();
    }
    // A value outside the five commands is named, not indexed, and runs nothing.
    Archiver archiver;
    std::string error;
    archiver.AddCommand(static_cast<ArParserClient::Command>(7), "x.lib", {}, error);
    std::ostringstream out;
    archiver.print(out);
    EXPECT_NE(out.str().find("  cCmd=undefined\n"), std::string::npos) << out.str();
    EXPECT_FALSE(archiver.run());
}

} // namespace

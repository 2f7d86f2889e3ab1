// The frame's value and label services on the stand-in simulator: signal
// types, value normalisation, PC clamping, name lists, label rules.

#include "BuilderFixture.h"

namespace {

using namespace kytest;
using namespace ky::stim;
using namespace kp::com;

class ServicesTest : public BuilderTest
{
protected:
    ServicesTest() { make(); }
};

TEST_F(ServicesTest, SignalTypes)
{
    uint32_t type = 0, width = 0;
    EXPECT_TRUE(dlg().GetSignalType("RB0", type, width));
    EXPECT_EQ(type, 6u);
    EXPECT_EQ(width, 1u);
    EXPECT_TRUE(dlg().GetSignalType("PORTB.RB", type, width));
    EXPECT_EQ(type, 101u);
    EXPECT_EQ(width, 8u);
    EXPECT_FALSE(dlg().GetSignalType("rb0", type, width)); // exact, letter case included
    EXPECT_FALSE(dlg().GetSignalType("NOPE", type, width));
}

TEST_F(ServicesTest, ValidateSignalValue)
{
    // exact is the returned flag; trimming alone keeps it true, as " 1 " shows. Of a value that is
    // too long the last digits stay: "abc" gives "BC" for REGA. A character outside the number
    // base turns into 0: for REGA.F4, "12" becomes "10" and is padded to "0010". An unknown name
    // has its value trimmed and reported as not exact.
    struct Case
    {
        const char *name, *value;
        bool exact;
        const char *result;
    } cases[] = {
        {"RB0", " 1 ", true, "1"},         {"RB0", "10", false, "0"},      {"RB0", "7", false, "0"},
        {"REGA.B0", "0", true, "0"},        {"RB0", "", false, ""},         {"RB0", "x", false, "X"},
        {"REGA.F4", "12", false, "0010"},  {"REGA.F4", "0110", true, "0110"}, {"REGA.F4", "1111111", false, "1111"},
        {"PORTB.RB", "abc1", false, "00000001"}, {"REGA", "1g", false, "10"}, {"REGA", "abc", false, "BC"},
        {"WREG16", "f", false, "F"},       {"NOPE", "  zz ", false, "zz"},
    };
    for (const Case &c : cases) {
        std::string value = c.value;
        EXPECT_EQ(dlg().ValidateSignalValue(c.name, value), c.exact) << c.name << " " << c.value;
        EXPECT_EQ(value, c.result) << c.name << " " << c.value;
    }
    // A 16-bit register with the width code 2 takes four digits.
    cIde->config().properties[93] = 2;
    dlg().UpdateDevice();
    std::string value = "f";
    dlg().ValidateSignalValue("WREG16", value);
    EXPECT_EQ(value, "000F");
}

TEST_F(ServicesTest, ClampPcValue)
{
    struct Case
    {
        // Numbers come back as three hex digits. FFFF lies above the top and drops to 7FF, "0x"
        // and blanks are removed, and "main" passes as a program label; "zz" is neither label nor
        // number and becomes 000.
        const char *value, *result;
    } cases[] = {{"FFFF", "7FF"}, {"1f", "01F"}, {" 0x20 ", "020"}, {"main", "main"}, {"zz", "000"}, {"a", "00A"}};
    for (const Case &c : cases) {
        std::string value = c.value;
        dlg().ClampPcValue(value);
        EXPECT_EQ(value, c.result) << c.value;
    }
    // A program memory that starts above 0.
    cIde->config().properties[4] = 0x100;
    dlg().UpdateDevice();
    std::string low = "10";
    dlg().ClampPcValue(low);
    // 10 lies below the new start 0x100 and is raised to it.
    EXPECT_EQ(low, "100");
}

TEST_F(ServicesTest, NameListsAreExactMembership)
{
    EXPECT_TRUE(dlg().IsProgramLabel("main"));
    EXPECT_TRUE(dlg().IsProgramLabel("loop"));
    // "ai" sits inside "main", and "main|loop" would be found in names joined by bars, so a plain
    // text search would accept both.
    EXPECT_FALSE(dlg().IsProgramLabel("ai"));
    EXPECT_FALSE(dlg().IsProgramLabel("main|loop"));
    EXPECT_FALSE(dlg().IsProgramLabel(""));
    EXPECT_TRUE(dlg().IsInNameList("REGC", 0));
    EXPECT_FALSE(dlg().IsInNameList("REG", 0));
    EXPECT_FALSE(dlg().IsInNameList("REGC", 9));
    EXPECT_EQ(dlg().GetSignalList(-1), "");
}

TEST_F(ServicesTest, LabelInUseAsksTheOtherLabelPages)
{
    page(2).rowLabels = {"CLK1"};
    page(4).rowLabels = {"TR1"};
    page(1).rowLabels = {"ADV"}; // the Advanced page holds no row labels to ask
    EXPECT_TRUE(dlg().IsLabelInUse("CLK1", CPageFrame::kAdvancedPage));
    // The second argument names the asking page, whose own labels are left out; otherwise a row
    // could clash with itself.
    EXPECT_FALSE(dlg().IsLabelInUse("CLK1", CPageFrame::kClockPage));
    EXPECT_TRUE(dlg().IsLabelInUse("TR1", CPageFrame::kInjectionPage));
    EXPECT_FALSE(dlg().IsLabelInUse("TR1", CPageFrame::kTracePage));
    EXPECT_FALSE(dlg().IsLabelInUse("ADV", CPageFrame::kAdvancedPage));
}

TEST_F(ServicesTest, LabelRules)
{
    constexpr uint32_t kError = kp::ui::MB_OK | kp::ui::MB_ICONERROR;
    constexpr uint32_t kWarning = kp::ui::MB_OK | kp::ui::MB_ICONWARNING;
    struct Case
    {
        const char *label;
        const char *warning;
        const char *error;
        const char *result;
    } cases[] = {
        {"_a", nullptr, "A label must start with an alphabetic character.", "_a"},
        {"a_", nullptr, "A label may not end with an underline character.", "a_"},
        {"a__b", nullptr, "A label may not include two successive underline characters.", "a__b"},
        {"ab$c", nullptr, nullptr, "ab"},
        {"$ab", "A label can use only letters, digits, and underline characters.",
         "A label must start with an alphabetic character.", "$ab"},
        {"", nullptr, "A label must start with an alphabetic character.", ""},
        {"process", nullptr, "A label may not be a SCL reserved word.", "process"},
        {"Clk_1", nullptr, nullptr, "Clk_1"},
    };
    for (const Case &c : cases) {
        // Boxes are queued in the order they appear: "$ab" warns first, then fails because nothing
        // usable stands before the "$". "ab$c" is cut to "ab" without a box.
        if (c.warning)
            cBoxes.expect(c.warning, kp::ui::IDOK, "Ordenmark", kWarning);
        if (c.error)
            cBoxes.expect(c.error, kp::ui::IDOK, "Ordenmark", kError);
        std::string label = c.label;
        EXPECT_EQ(dlg().ValidateLabel(label), c.error == nullptr) << c.label;
        EXPECT_EQ(label, c.result) << c.label;
        // A box that never appeared is caught here, beside the label it belongs to.
        EXPECT_EQ(cBoxes.pending(), 0u) << c.label;
    }
}

TEST_F(ServicesTest, ProjectDirectory)
{
    std::string folder;
    EXPECT_TRUE(dlg().GetProjectDirectory(folder));
    EXPECT_EQ(folder, cDir.path());
    cIde->config().failing.insert("GetDirectory");
    EXPECT_FALSE(dlg().GetProjectDirectory(folder));
    // A failed query empties the string, so the earlier folder does not linger in it.
    EXPECT_EQ(folder, "");
}

} // namespace

// The option text an assembly gets from the main window's controls.
#include "FormMain.h"

std::string TFormMain::BuildOptionString() const
{
    // The source name leads: the first token of an option text is skipped,
    // as the program's own name is on a command line. Nothing is cut here;
    // the driver refuses what is too long.
    std::string options = cSourceFile->text();
    const std::pair<const kp::ui::Button *, char> switches[] = {
        {cCaseSensitive, 'c'}, {cEnhancedMode, 'y'},       {cErrorFile, 'e'},
        {cListFile, 'l'},      {cCrossReferenceFile, 'x'}, {cObjectFile, 'o'},
    };
    for (const auto &[box, letter] : switches)
        options += std::string(" /") + letter + (box->checked() ? "+" : "-");
    static const char *const radix[] = {"", " /rHex", " /rDec", " /rOct"};
    static const char *const warning[] = {"", " /w0", " /w1", " /w2"};
    static const char *const hex[] = {"", " /aINHX8M", " /aINHX8S", " /aINHX32"};
    static const char *const macro[] = {"", " /m+", " /m-"};
    const auto choice = [](const RadioGroup &group, const char *const *texts) {
        const int32_t index = group.itemIndex();
        return index > 0 ? std::string(texts[index]) : std::string();
    };
    options += choice(cDefaultRadix, radix);
    options += choice(cWarningLevel, warning);
    options += choice(cHexOutput, hex);
    options += choice(cMacroExpansion, macro);
    if (cProcessor->text() != "Default")
        options += " /p" + cProcessor->text();
    options += " /t" + std::to_string(cTabSize->value());
    options += " " + cExtraOptions->text();
    return options;
}

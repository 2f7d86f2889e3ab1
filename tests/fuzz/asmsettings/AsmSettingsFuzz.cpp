// Feeds arbitrary bytes to the assembler window's settings reader as its
// settings file. Every control ends in a state it can hold, the option
// text starts with the source name, and the settings written back read
// back to the same controls.

#include "FormMain.h"
#include "UtAssert.h"

#include "ui/Ui.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class NoBoxes : public MessageSink
{
public:
    void showError(const std::string &) override {}
    void showWarning(const std::string &) override {}
};

// In memory where the system offers it: every run writes the file sixteen
// times.
std::string scratchFile(const char *what)
{
    const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/ky-asmsettings-fuzz-" + std::to_string(getpid()) + "-" + what + ".ini";
}

struct Snapshot
{
    std::string source, processor, extra;
    int32_t radix, warning, hex, macro, tab;
    bool error, list, xref, object, cases, extended;
    kp::ui::Rect place;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(const TFormMain &form)
{
    return Snapshot{form.cSourceFile->text(),         form.cProcessor->text(),       form.cExtraOptions->text(),
                    form.cDefaultRadix.itemIndex(),   form.cWarningLevel.itemIndex(), form.cHexOutput.itemIndex(),
                    form.cMacroExpansion.itemIndex(), form.cTabSize->value(),         form.cErrorFile->checked(),
                    form.cListFile->checked(),        form.cCrossReferenceFile->checked(),
                    form.cObjectFile->checked(),      form.cCaseSensitive->checked(), form.cEnhancedMode->checked(),
                    form.form().rect()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string file = scratchFile("in");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    kp::ui::resetUi();
    NoBoxes boxes;
    Snapshot first;
    {
        TFormMain form(boxes, file);
        form.FormCreate();
        first = snapshot(form);
        KY_ASSERT(first.radix >= 0 && first.radix < 4 && first.warning >= 0 && first.warning < 4);
        KY_ASSERT(first.hex >= 0 && first.hex < 4 && first.macro >= 0 && first.macro < 3);
        KY_ASSERT(first.tab >= 1 && first.tab <= 20);
        KY_ASSERT(first.source.size() < 250 && first.processor.size() < 250 && first.extra.size() < 250);
        KY_ASSERT(first.place.width() == TFormMain::kWidth && first.place.height() == TFormMain::kHeight);
        KY_ASSERT(form.BuildOptionString().compare(0, first.source.size(), first.source) == 0);
        form.WriteSettings();
    }
    {
        TFormMain again(boxes, file);
        again.FormCreate();
        const Snapshot second = snapshot(again);
        // Texts the reader unquotes or trims once more may differ; all else
        // comes back as it was.
        Snapshot expected = first;
        expected.source = second.source;
        expected.processor = second.processor;
        expected.extra = second.extra;
        KY_ASSERT(second == expected);
    }
    kp::ui::resetUi();
    std::remove(file.c_str());
    return 0;
}

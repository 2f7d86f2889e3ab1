#ifndef KY_BUILDER_PAGEFRAME_H
#define KY_BUILDER_PAGEFRAME_H

#include "ui/Window.h"

#include <cstdint>
#include <string>

namespace ky::stim {

// What the builder's pages call of their frame (CWavequillDlg): the value,
// time and label services of SCL generation and the name lists. Abstract,
// so a page can also be tested on a frame of its own; the texts helpers
// that need no state are static.
class CPageFrame
{
public:
    // The caption of every message box of the builder.
    static constexpr const char *kCaption = "Ordenmark";
    // Pages as IsLabelInUse's asking page.
    static constexpr int kAdvancedPage = 1;
    static constexpr int kClockPage = 2;
    static constexpr int kInjectionPage = 3;
    static constexpr int kTracePage = 4;
    // Signal lists (GetStimNames id types 0, 2, 4, 1, 3, 5, 16, 12, 8).
    static constexpr int kSignalLists = 9;

    // ---- Name lists ----
    // The names of signal list `index` (0..8) joined by "|" (empty when the
    // simulator gave none), and its first name alone.
    virtual const std::string &GetSignalList(int index) const = 0;
    virtual const std::string &GetFirstSignal(int index) const = 0;
    // True when `name` is one of the whole names of signal list `index`.
    virtual bool IsInNameList(const std::string &name, int index) const = 0;
    // "|" followed by every host symbol, each followed by "|".
    virtual const std::string &GetProgramLabels() const = 0;
    // True when the text is exactly one of the program labels.
    virtual bool IsProgramLabel(const std::string &text) const = 0;

    // ---- Value services ----
    // The signal's type and width: id-6 names are single bits (6, 1),
    // others come from IStimCtrl::GetSFRFieldType. False when not found.
    virtual bool GetSignalType(const std::string &name, uint32_t &type, uint32_t &width) = 0;
    // Normalises a grid cell's value for the signal; true only when a
    // single-bit or binary value already was exact.
    virtual bool ValidateSignalValue(const std::string &name, std::string &value) = 0;
    // A program label stays; anything else is read as a hex address,
    // clamped into program memory and written with the address's digits.
    virtual void ClampPcValue(std::string &value) = 0;
    // True when another label page (Clock, Injection, Trace, except the
    // asking one) names a row with the label.
    virtual bool IsLabelInUse(const std::string &label, int askingPage) = 0;
    // The label rules with their message boxes; an accepted label is cut
    // to its leading run of letters, digits and "_".
    virtual bool ValidateLabel(std::string &label) = 0;
    // The host's project folder; false when the host gives none.
    virtual bool GetProjectDirectory(std::string &folder) = 0;
    // The window that owns the builder's message boxes.
    virtual kp::ui::Window *GetFrameWindow() const = 0;

    // ---- Helpers without state ----
    // Level k: 4 x k blanks (0..9; other levels are clamped).
    static std::string Indent(int level);
    // Whole port, latch and tris registers become their bit fields and a
    // non-empty value 16 binary digits.
    static void MapPortRegisterToBits(std::string &name, std::string &value);
    // Exactly n upper-case hex digits from the value's last n characters.
    static void FormatHexDigits(std::string &value, int n);
    // The value as written after "<=" or a comparison for a signal type.
    static std::string FormatSignalValue(uint32_t type, uint32_t width, const std::string &value);
    // The unit a time is written with ("cyc" -> "ic", "h:m:s" -> "sec",
    // converting the time to seconds; others as they are).
    static std::string SclTimeUnit(std::string &time, const std::string &unit);
    static bool HmsToSeconds(std::string &text);
    static void SecondsToHms(std::string &text);
    static bool ConvertHmsCell(std::string &text);
    static bool NormalizeDecimal(std::string &text);
    static bool IsAllDigits(const std::string &text);
    // The text's leading hexadecimal number ("0x" allowed, blanks before it
    // skipped), saturating at 0xFFFFFFFF; 0 when there is none.
    static uint32_t ReadHex(const std::string &text);

protected:
    ~CPageFrame() = default;
};

} // namespace ky::stim

#endif

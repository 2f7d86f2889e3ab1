// CWavequillDlg: the name lists and the value and label services its
// pages call.

#include "WavequillDlg.h"

#include "com/TaskMem.h"
#include "com/Text16.h"
#include "ui/Services.h"

#include <array>
#include <cstdio>

namespace ky::stim {

using namespace kp::com;

namespace {

// The id types of the nine signal lists, in list order.
constexpr uint32_t kListIdTypes[CPageFrame::kSignalLists] = {0, 2, 4, 1, 3, 5, 16, 12, 8};
// Single-bit signals, asked afresh by GetSignalType.
constexpr uint32_t kBitSignals = 6;
// An enumerator that never ends must not hang the window.
constexpr size_t kMaxNames = 100000;
// Widths beyond any register; a larger one from the simulator is cut.
constexpr uint32_t kMaxFieldWidth = 32;

// Every name an id type gives; false when the call fails.
bool stimNames(IStimCtrl *stimCtrl, uint32_t idType, std::vector<std::string> &names)
{
    // Cleared before the call, so after a failure the caller holds no names left from the id type
    // asked before.
    names.clear();
    ComPtr<IEnumStimSignals> signals;
    if (!stimCtrl || failed(stimCtrl->GetStimNames(idType, signals.put())) || !signals)
        return false;
    signals->Reset();
    for (size_t count = 0; count < kMaxNames; ++count) {
        ComPtr<IStimSignal> signal;
        uint32_t fetched = 0;
        // The failure test alone would not end the loop: an enumerator that has run out normally
        // answers S_FALSE, which is a success code. The count of zero or the empty pointer catches
        // that case.
        if (failed(signals->Next(1, signal.put(), &fetched)) || fetched == 0 || !signal)
            break;
        char16_t *name = signal->Name();
        // The name is copied into UTF-8 before the block is freed; the caller of Name owns that
        // block.
        names.push_back(toUtf8(name));
        if (name)
            CoTaskMemFree(name);
    }
    return true;
}

// Matches a whole entry of a bar-separated list, case included. An empty name is refused first
// because a list such as "|main|" has empty entries at both ends that it would match. With
// "P0|P01" and "P01", the first entry "P0" differs, start moves to 3, and the last entry, which
// runs to the end of the text, matches.
bool inBarList(const std::string &list, const std::string &name)
{
    if (name.empty() || name.find('|') != std::string::npos)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t bar = list.find('|', start);
        const size_t end = bar == std::string::npos ? list.size() : bar;
        if (list.compare(start, end - start, name) == 0 && end - start == name.size())
            return true;
        if (bar == std::string::npos)
            return false;
        start = bar + 1;
    }
}

// Strips spaces and tabs at both ends and keeps those inside. Text made of blanks alone becomes
// empty, which ValidateSignalValue then rejects.
std::string trimBlanks(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Plain ASCII ranges keep the answer independent of the C locale and false for every byte of a
// multi-byte UTF-8 character.
bool isLabelChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The name lists belong to the process, not to one builder: every instance
// reads what the latest Initialize of any instance loaded.
struct NameLists
{
    std::array<std::string, CPageFrame::kSignalLists> cSignalLists;
    std::array<std::string, CPageFrame::kSignalLists> cFirstSignals;
    // Starts and ends with a bar even when empty, so RefreshSymbolList can append each name
    // followed by one bar.
    std::string cProgramLabels = "|";
};

// The getters hand out references into this one object, so a text obtained earlier changes when
// the lists are loaded again. Copy it if it must outlast a reload.
NameLists &nameLists()
{
    static NameLists lists;
    return lists;
}

} // namespace

void CWavequillDlg::LoadSignalLists()
{
    std::vector<std::string> names;
    for (int i = 0; i < kSignalLists; ++i) {
        // Both texts are emptied before the simulator is asked, so a list that cannot be read ends
        // up empty and not stale. The loop then goes on to the next list.
        nameLists().cSignalLists[static_cast<size_t>(i)].clear();
        nameLists().cFirstSignals[static_cast<size_t>(i)].clear();
        if (!cStimCtrl || !stimNames(cStimCtrl.get(), kListIdTypes[i], names))
            continue;
        std::string &list = nameLists().cSignalLists[static_cast<size_t>(i)];
        // Joins with bars between the names and none at the ends: "A", "B", "C" give "A|B|C", with
        // "A" as the first signal.
        for (size_t k = 0; k < names.size(); ++k) {
            if (k == 0) {
                nameLists().cFirstSignals[static_cast<size_t>(i)] = names[k];
                list = names[k];
            } else {
                list += "|" + names[k];
            }
        }
    }
}

void CWavequillDlg::RefreshSymbolList()
{
    if (!cHost)
        return;
    // Past this point a failure leaves the bare "|", meaning no labels. Without a host the
    // function has already returned and the former labels stay. Two symbols main and loop give
    // "|main|loop|".
    nameLists().cProgramLabels.assign(1, '|');
    ComPtr<IUnknown> source;
    ComPtr<ISymbolProvider> provider;
    ComPtr<IEnumProgramSymbols> symbols;
    if (failed(cHost->GetSymbolSource(source.put())) || !source || failed(source.as(provider)) || !provider ||
        failed(provider->EnumSymbols(0, 0, symbols.put())) || !symbols)
        return;
    for (size_t count = 0; count < kMaxNames; ++count) {
        ComPtr<IProgramSymbol> symbol;
        uint32_t fetched = 0;
        // Stops at anything but S_OK, so S_FALSE at the end of the symbols ends the loop without
        // looking at fetched.
        if (symbols->Next(1, symbol.put(), &fetched) != S_OK || !symbol)
            break;
        char16_t *name = symbol->Name();
        nameLists().cProgramLabels += toUtf8(name) + "|";
        if (name)
            CoTaskMemFree(name);
    }
}

const std::string &CWavequillDlg::GetSignalList(int index) const
{
    // A static empty text gives an index out of range something to refer to after the call
    // returns.
    static const std::string none;
    return index >= 0 && index < kSignalLists ? nameLists().cSignalLists[static_cast<size_t>(index)] : none;
}

const std::string &CWavequillDlg::GetFirstSignal(int index) const
{
    static const std::string none;
    return index >= 0 && index < kSignalLists ? nameLists().cFirstSignals[static_cast<size_t>(index)] : none;
}

bool CWavequillDlg::IsInNameList(const std::string &name, int index) const
{
    return index >= 0 && index < kSignalLists && inBarList(nameLists().cSignalLists[static_cast<size_t>(index)], name);
}

const std::string &CWavequillDlg::GetProgramLabels() const
{
    return nameLists().cProgramLabels;
}

bool CWavequillDlg::IsProgramLabel(const std::string &text) const
{
    return inBarList(nameLists().cProgramLabels, text);
}

// Single-bit signals are looked up by name first and reported as type 6, width 1. A name with a
// "." skips that lookup, and a name not found there goes to the simulator's field query. On
// failure both outputs are 0.
bool CWavequillDlg::GetSignalType(const std::string &name, uint32_t &type, uint32_t &width)
{
    type = 0;
    width = 0;
    if (!cStimCtrl)
        return false;
    if (name.find('.') == std::string::npos) {
        std::vector<std::string> bits;
        if (stimNames(cStimCtrl.get(), kBitSignals, bits))
            for (const std::string &bit : bits)
                if (bit == name) {
                    type = 6;
                    width = 1;
                    return true;
                }
    }
    std::u16string wide = toUtf16(name);
    uint32_t fieldType = 0, fieldWidth = 0;
    if (failed(cStimCtrl->GetSFRFieldType(wide.data(), &fieldType, &fieldWidth)))
        return false;
    type = fieldType;
    width = fieldWidth;
    return true;
}

// Rewrites value into the form its signal type takes. True means a single-bit or binary value was
// already right after trimming; false also covers values that were corrected, "X" and every
// hexadecimal value, so it does not by itself mean that value is unusable.
bool CWavequillDlg::ValidateSignalValue(const std::string &name, std::string &value)
{
    value = trimBlanks(value);
    if (value.empty())
        return false;
    if (value == "x" || value == "X") {
        value = "X";
        return false;
    }
    uint32_t type = 0, width = 0;
    if (!GetSignalType(name, type, width))
        return false;
    if (type == 6 || type == 100) {
        // Keeps the last character when it is a binary digit and falls back to "0" otherwise: "01"
        // becomes "1" and "7" becomes "0", both with a false result.
        const bool exact = value == "0" || value == "1";
        const char last = value.back();
        value = last == '0' || last == '1' ? std::string(1, last) : "0";
        return exact;
    }
    if (type == 101) {
        width = std::min(width, kMaxFieldWidth);
        if (value.size() == width && value.find_first_not_of("01") == std::string::npos)
            return true;
        // Aligns the text to the right, drops surplus characters on the left and turns anything
        // but "1" into "0". For width 4, "1x1" becomes "0101" and "10110" becomes "0110".
        std::string bits(width, '0');
        for (size_t k = 0; k < width && k < value.size(); ++k)
            if (value[value.size() - 1 - k] == '1')
                bits[width - 1 - k] = '1';
        value = bits;
        return false;
    }
    // Two digits need width code 1 with an 8-bit field, four need code 2 with a 16-bit field;
    // every other pairing asks for one.
    const int digits = cRegisterWidthCode == 1 && width == 8 ? 2 : cRegisterWidthCode == 2 && width == 16 ? 4 : 1;
    FormatHexDigits(value, digits);
    return false;
}

void CWavequillDlg::ClampPcValue(std::string &value)
{
    if (IsProgramLabel(value))
        return;
    uint32_t address = ReadHex(trimBlanks(value));
    // The upper bound is raised to at least the lower one because std::clamp is undefined when
    // they cross. With bounds 100 and 1FF in hexadecimal, "200" becomes 1FF and "20" becomes 100.
    address = std::clamp(address, cLowestPc, std::max(cLowestPc, cHighestPc));
    char text[16];
    std::snprintf(text, sizeof text, "%X", address);
    value = text;
    FormatHexDigits(value, cPcDigits);
}

bool CWavequillDlg::IsLabelInUse(const std::string &label, int askingPage)
{
    // The asking page is left out, so it has to look for duplicates among its own rows itself.
    // page() gives null while no pages exist, and the label then counts as free.
    for (const int index : {kClockPage, kInjectionPage, kTracePage})
        if (index != askingPage)
            if (CStimPage *other = page(static_cast<size_t>(index)); other && other->FindLabel(label, -1))
                return true;
    return false;
}

bool CWavequillDlg::ValidateLabel(std::string &label)
{
    if (!label.empty() && !isLabelChar(label[0]))
        MessageBox("A label can use only letters, digits, and underline characters.",
                   kp::ui::MB_OK | kp::ui::MB_ICONWARNING);
    // Keeps the leading run of label characters, so "clk$2" is tested and stored as "clk".
    size_t run = 0;
    while (run < label.size() && isLabelChar(label[run]))
        ++run;
    const std::string cut = label.substr(0, run);
    // Stays 0 without a simulator, in which case the reserved word test is passed over.
    int32_t reserved = 0;
    if (cStimCtrl) {
        std::u16string wide = toUtf16(cut);
        cStimCtrl->IsSCLReservedWord(wide.data(), &reserved);
    }
    const char *fault = nullptr;
    if (reserved)
        fault = "A label may not be a SCL reserved word.";
    else if (cut.empty() || !isLetter(cut[0]))
        fault = "A label must start with an alphabetic character.";
    else if (cut.back() == '_')
        fault = "A label may not end with an underline character.";
    else if (cut.find("__") != std::string::npos)
        fault = "A label may not include two successive underline characters.";
    // On a fault the caller's text is left as it was; the shortened form is stored after all tests
    // have passed.
    if (fault) {
        MessageBox(fault, kp::ui::MB_OK | kp::ui::MB_ICONERROR);
        return false;
    }
    label = cut;
    return true;
}

} // namespace ky::stim

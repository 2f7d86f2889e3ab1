// CONFIG setting=value[, setting=value ...]: configuration bytes built from
// named settings of the device's descriptor.

#include "Config.h"

#include "CodeGen.h"
#include "ObjFile.h"
#include "Report.h"
#include "ToolBox.h"

namespace {

const uint32_t kAbsoluteRomData = kSectionAbsolute | kSectionRomData;

std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

// Joins the bits of all settings by OR, so they must already stand at their place in the byte:
// 0x01 and 0x06 give 0x07. A setting that no CONFIG line named adds its default.
uint8_t registerByte(const ConfigRegisterState &reg)
{
    uint8_t byte = 0;
    for (const ConfigSettingState &setting : reg.cSettings)
        byte = static_cast<uint8_t>(byte | setting.cBits);
    return byte;
}

// The first CONFIG of pass 1 looks the device up and starts every setting
// at its default.
void lookUpDevice(AsmState &st)
{
    ConfigRunState &run = st.config.cConfigRun;
    // Set before the search, so a device without a descriptor is not searched for again; cMissing
    // then makes dirConfig report the error on its lines.
    run.cLookedUp = true;
    const ConfigDevice *device = findConfigDescriptor("ZIV" + st.cod.cProcessorName);
    if (!device) {
        run.cMissing = true;
        return;
    }
    for (const ConfigRegisterRow &row : device->cRegisters) {
        ConfigRegisterState reg;
        reg.cAddress = row.cAddress;
        // Registers and settings are stored in descriptor order, and applyConfigSetting relies on
        // it when it uses the same two indexes in the descriptor and in this state.
        for (const ConfigSetting &setting : row.cSettings)
            reg.cSettings.push_back({setting.cName, setting.cDefault, false});
        run.cRegisters.push_back(reg);
    }
    if (st.opt.cObjectSwitch) {
        // The section suffix is the object file's name without its directory, cut to 32 characters
        // and in upper case: out/main.o gives MAIN.O.
        std::string::size_type slash = st.obj.cObjectName.find_last_of("/\\");
        std::string name = slash == std::string::npos ? st.obj.cObjectName : st.obj.cObjectName.substr(slash + 1);
        run.cSuffix = upperCase(name.substr(0, 32));
    }
}

// The comparison is exact, and the caller has put the name in upper case. Returns null when the
// setting has no such value.
const ConfigValue *findValue(const ConfigSetting &setting, const std::string &name)
{
    for (const ConfigValue &value : setting.cValues)
        if (value.cName == name)
            return &value;
    return nullptr;
}

// Applies one "NAME=VALUE" field; the register it set, or -1 after a report.
int32_t applyConfigSetting(AsmState &st, const std::string &field)
{
    // dirConfig has made sure of an equals sign and removed the blanks. The first equals sign
    // splits the field, so "A=B=C" has the value "B=C", which must then match as a whole.
    std::string text = upperCase(field);
    std::string::size_type equals = text.find('=');
    std::string name = text.substr(0, equals);
    std::string value = text.substr(equals + 1);
    if (name.empty()) {
        reportError(st, kErrMissingArguments, "configuration byte setting is missing");
        return -1;
    }
    if (value.empty()) {
        reportError(st, kErrMissingArguments, "value for configuration byte setting " + quoted(name));
        return -1;
    }
    const ConfigDevice *device = findConfigDescriptor("ZIV" + st.cod.cProcessorName);
    std::vector<ConfigRegisterState> &registers = st.config.cConfigRun.cRegisters;
    // The loop does not run without a descriptor, and the field then ends in the "not found"
    // report. Testing both sizes keeps the shared indexes inside both lists.
    for (size_t r = 0; device && r < registers.size() && r < device->cRegisters.size(); ++r) {
        const ConfigRegisterRow &row = device->cRegisters[r];
        for (size_t s = 0; s < row.cSettings.size() && s < registers[r].cSettings.size(); ++s) {
            if (row.cSettings[s].cName != name)
                continue;
            const ConfigValue *found = findValue(row.cSettings[s], value);
            if (!found) {
                reportError(st, kErrConfigDirective,
                            "value " + quoted(value) + " not valid for setting " + quoted(name));
                return -1;
            }
            ConfigSettingState &state = registers[r].cSettings[s];
            // A setting may be given once per pass, even with the same value. dirConfig clears the
            // marks when pass 2 starts, or the same source line would count as a second
            // definition.
            if (state.cSet) {
                reportError(st, kErrConfigDirective, "multiple definitions found for setting " + quoted(name));
                return -1;
            }
            // Replaces the default instead of adding to it, so a value may also clear bits that
            // the default had set.
            state.cBits = found->cBits;
            state.cSet = true;
            return static_cast<int32_t>(r);
        }
    }
    reportError(st, kErrConfigDirective,
                "setting " + quoted(name) + " not found for the processor " + st.cod.cProcessorName);
    return -1;
}

// In object mode each register gets a section of its own the first time
// one of its settings is accepted in a pass; pass 2 puts its byte there.
void placeRegister(AsmState &st, ConfigRegisterState &reg)
{
    st.image.cLocation = reg.cAddress;
    // In absolute mode the bytes are emitted at the end of dirConfig instead. In object mode
    // cOpened lets later settings of the same register pass without a second section.
    if (!st.opt.cObjectSwitch || reg.cOpened)
        return;
    reg.cOpened = true;
    char digits[8];
    // Six hex digits and the terminator fit the eight characters, as the mask cuts the address to
    // 24 bits. Register 0x300001 in MAIN.O gets the section .config_300001_MAIN.O.
    std::snprintf(digits, sizeof digits, "%06X", reg.cAddress & 0xFFFFFFu);
    updateSectionSize(st);
    switchSection(st, ".config_" + std::string(digits) + "_" + st.config.cConfigRun.cSuffix, reg.cAddress,
                  kAbsoluteRomData, 0);
    if (st.cPass1)
        return;
    st.config.cConfigWord = true;
    // The byte goes out with the register's first setting of pass 2 and is complete even so,
    // because the bits collected from all lines in pass 1 are still held.
    emitByte(st, registerByte(reg));
    st.config.cConfigWord = false;
    updateSectionSize(st);
    leaveNoSection(st);
}

} // namespace

void dirConfig(AsmState &st, const std::string &, const std::string &operand)
{
    ConfigRunState &run = st.config.cConfigRun;
    // No report is made here when no processor has been chosen, unlike __CONFIG and __IDLOCS.
    if (st.proc.cCoreType == 0)
        return;
    if (st.proc.cGenericRow) {
        reportError(st, kErrConfigDirective, "directives must be used for a specific device");
        return;
    }
    // Each of the two directives leaves a mark for the other: cUsed from pass 1, cFusesUsed from
    // pass 2. A CONFIG line is therefore refused in pass 2 once a __CONFIG line has been met in
    // that pass.
    if (st.cPass1)
        run.cUsed = true;
    else if (run.cFusesUsed) {
        reportError(st, kErrConfigMixed);
        return;
    }
    if (st.cPass1 && !run.cLookedUp)
        lookUpDevice(st);
    // Kept in a local because cPass2Started changes at once, while the end of the function must
    // still know that this is the first line of pass 2.
    bool firstOfPass2 = !st.cPass1 && !run.cPass2Started;
    if (firstOfPass2) {
        run.cPass2Started = true;
        // Clears the marks but not the bits: the sections are opened again and the settings
        // accepted again, while the values gathered in pass 1 stay.
        for (ConfigRegisterState &reg : run.cRegisters) {
            reg.cOpened = false;
            for (ConfigSettingState &setting : reg.cSettings)
                setting.cSet = false;
        }
    }
    if (run.cMissing) {
        reportError(st, kErrConfigDirective,
                    "processor " + quoted(st.cod.cProcessorName) + " is invalid for CONFIG directive");
        return;
    }

    std::string::size_type pos = 0;
    bool emptyField = false;
    // Fields are applied from left to right and the first bad one ends the line, so the settings
    // before it remain in force.
    while (pos < operand.size()) {
        std::string field = nextField(operand, pos, ",");
        if (field.empty()) {
            emptyField = true;
            break;
        }
        if (field.find('=') == std::string::npos) {
            reportError(st, kErrConfigDirective, "missing \"=\" in parameter " + quoted(field));
            run.cFieldFailed = true;
            break;
        }
        // Blanks and tabs are dropped inside the field as well, so "WDT = ON" is looked up as
        // "WDT=ON".
        std::string compact;
        for (char c : field)
            if (c != ' ' && c != '\t')
                compact += c;
        int32_t reg = applyConfigSetting(st, compact);
        if (reg < 0) {
            run.cFieldFailed = true;
            break;
        }
        placeRegister(st, run.cRegisters[static_cast<size_t>(reg)]);
    }
    std::string trimmed = trimBlanks(operand);
    // Checks the operand's own last character, so a list with nothing after its last comma is
    // reported even when the loop saw no empty field.
    bool endsInComma = !trimmed.empty() && trimmed.back() == ',';
    if ((emptyField || endsInComma) && !run.cFieldFailed)
        reportError(st, kErrConfigDirective, "missing setting=value pair in parameter list");

    // In absolute mode the first CONFIG of pass 2 places every register,
    // with the settings of all CONFIG lines of pass 1.
    if (firstOfPass2 && !st.opt.cObjectSwitch) {
        st.config.cConfigWord = true;
        for (ConfigRegisterState &reg : run.cRegisters) {
            // A register without settings in the descriptor is left out altogether; emitting it
            // would write a 0 there.
            if (reg.cSettings.empty())
                continue;
            st.image.cLocation = reg.cAddress;
            emitByte(st, registerByte(reg));
        }
        st.config.cConfigWord = false;
    }
    st.list.cLineFlags |= kLineNoCodeBit;
}

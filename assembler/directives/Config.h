#ifndef KY_CONFIG_H
#define KY_CONFIG_H

#include "NewTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// The configuration words and ID locations (__CONFIG and __FUSES, CONFIG,
// __IDLOCS) and the usable memory (__MAXRAM, __MAXROM, __BADRAM,
// __BADROM).

// ---- Config.cpp: the CONFIG settings of the devices that have them ----
struct ConfigValue
{
    std::string cName;
    uint8_t cBits = 0;
};

struct ConfigSetting
{
    std::string cName;
    uint8_t cDefault = 0;
    std::vector<ConfigValue> cValues;
};

struct ConfigRegisterRow
{
    uint32_t cAddress = 0;
    std::vector<ConfigSetting> cSettings;
};

struct ConfigDevice
{
    std::string cName; // with the family prefix
    std::vector<ConfigRegisterRow> cRegisters;
};

// Every device of the compiled-in settings data, in its order.
const std::vector<ConfigDevice> &configDevices();
// The device of that name (the family prefix included), or null.
const ConfigDevice *findConfigDescriptor(const std::string &name);
// Reads settings data; on a malformed line, false with its number and why.
bool parseConfigData(const std::string &text, std::vector<ConfigDevice> &devices, std::string &problem);

// ---- ConfigFuses.cpp: __CONFIG, __FUSES and __IDLOCS ----
void dirFuses(AsmState &st, const std::string &label, const std::string &operand);
void dirIdlocs(AsmState &st, const std::string &label, const std::string &operand);

// ---- ConfigSettings.cpp: CONFIG ----
void dirConfig(AsmState &st, const std::string &label, const std::string &operand);

// ---- ConfigLimits.cpp: __MAXRAM, __MAXROM, __BADRAM, __BADROM ----
void dirMaxram(AsmState &st, const std::string &label, const std::string &operand);
void dirMaxrom(AsmState &st, const std::string &label, const std::string &operand);
// __MAXROM's checks and effect, shared with LIST M=; false when refused.
bool setMaximumRom(AsmState &st, int32_t value);
void dirBadram(AsmState &st, const std::string &label, const std::string &operand);
void dirBadrom(AsmState &st, const std::string &label, const std::string &operand);

#endif

// The target of the link, fixed from the inputs, and the checks that every
// input was built for it and that configuration settings come from one place.
#include "Linker.h"

#include "UtMisc.h"
#include "qdproc.h"

#include <map>

namespace {

uint16_t procCode(const Coff &coff)
{
    return uint16_t(coff.cOptHdr.proc_type & 0xFFFF);
}

bool isGeneric(const Coff &coff)
{
    return (coff.cFileHdr.f_flags & F_FAMILY) != 0;
}

bool isExtendedModule(const Coff &coff)
{
    return (coff.cFileHdr.f_flags & F_EXTENDED) != 0;
}

bool unsupported(const Coff &coff, std::string &error)
{
    if (isDvsProcTypeSupported(procCode(coff)))
        return false;
    error = "Unsupported processor type in file '" + coff.cName + "'";
    return true;
}

} // namespace

bool Linker::verifyProcessor(std::string &error)
{
    // The target is the device of the first device-specific object, or of
    // the first object when every one was built for a whole family.
    for (size_t i = 0; i < cCoff.size(); ++i) {
        const Coff &coff = *cCoff[i];
        if (unsupported(coff, error))
            return false;
        const int device = convertDvsProcType(procCode(coff));
        if (i == 0 || !isGeneric(coff)) {
            cDevice = device;
            cInstSet = getInstSet(device);
            cRomWidthBits = getRomWidth(device);
            cRamWidthBits = getRamWidth(device);
        }
        if (!isGeneric(coff))
            break;
    }

    for (size_t i = 0; i < cCoff.size(); ++i) {
        const Coff &coff = *cCoff[i];
        if (unsupported(coff, error))
            return false;
        const int device = convertDvsProcType(procCode(coff));
        const bool agrees = isGeneric(coff) ? getInstSet(device) == cInstSet : device == cDevice;
        if (!agrees) {
            error = "processor types do not agree across all input files.";
            return false;
        }
        if (i == 0)
            cExtended = isExtendedModule(coff);
        else if (isExtendedModule(coff) != cExtended) {
            error = "mixing extended and non-extended mode modules not allowed.";
            return false;
        }
    }

    // Every memory takes the word width of its kind, used or not. A window
    // too large for byte sizes of that width ends the link here.
    for (std::list<Memory> *list : {&cCodePage, &cDataBanks, &cShareBanks, &cAccessBanks})
        for (Memory &memory : *list)
            if (!memory.setRangeWidths(list == &cCodePage ? cRomWidthBits : cRamWidthBits, error))
                return false;
    return true;
}

bool Linker::verifyConfigurationSettings(std::string &error)
{
    const Coff *configDecl = nullptr;  // the object with the "_configuration" symbol
    const Coff *configDirective = nullptr;  // the last object with a ".config" section
    const Coff *configAddress = nullptr;  // the last object with a ".config_" section
    std::map<uint32_t, std::string> addressOwner;

    for (const auto &input : cCoff) {
        const Coff &coff = *input;
        const Coff::SymbolTbl &table = coff.cSymbolTbl;
        for (size_t i = 0; i < table.size(); i += size_t(table[i].n_numaux) + 1) {
            if (Coff::getName(table[i], coff.cStringTbl) != "_configuration")
                continue;
            if (configDecl) {
                error = "The _CONFIG_DECL macro can only be specified in one module.  Found in '" + coff.cName +
                        "', previously found in '" + configDecl->cName + "'";
                return false;
            }
            configDecl = &coff;
        }

        for (const auto &[number, name] : coff.cScnNum) {
            if (name == ".config") {
                configDirective = &coff;
                continue;
            }
            if (name.compare(0, 8, ".config_") != 0)
                continue;
            configAddress = &coff;
            auto header = coff.cScnHdr.find(name);
            const uint32_t address = header == coff.cScnHdr.end() ? 0 : header->second.s_paddr;
            auto [owner, fresh] = addressOwner.emplace(address, coff.cName);
            if (!fresh) {
                error = "Configuration settings have been specified for address " + hexPrint(address, 4) +
                        " in more than one object module.  Found in '" + coff.cName + "', previously found in '" +
                        owner->second + "'";
                return false;
            }
        }

        if (configDirective && configAddress) {
            error = "KYASM's __CONFIG directive (found in '" + configDirective->cName +
                    "') cannot be used with either Kyrandel Zinth's #pragma config directive or KYASM's CONFIG "
                    "directive (found in '" +
                    configAddress->cName + "')";
            return false;
        }
        if (configDecl && configDirective) {
            error = "The _CONFIG_DECL macro (found in '" + configDecl->cName +
                    "') cannot be used with KYASM's __CONFIG directive (found in '" + configDirective->cName + "')";
            return false;
        }
        if (configDecl && configAddress) {
            error = "The _CONFIG_DECL macro (found in '" + configDecl->cName +
                    "') cannot be used with either Kyrandel Zinth's #pragma config directive or KYASM's CONFIG "
                    "directive (found in '" +
                    configAddress->cName + "')";
            return false;
        }
    }
    return true;
}

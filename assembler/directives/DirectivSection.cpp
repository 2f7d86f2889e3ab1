/*
 * Opens the sections of object mode. dirSection looks up the directive's default name and flags,
 * checks them against the mode and core, and calls openSection, which moves the location counter
 * and switches sections; dirOrg uses openSection too.
 */
#include "Directiv.h"

#include "AsmInit.h"
#include "ObjFile.h"
#include "Parse.h"
#include "Report.h"
#include "ToolBox.h"

namespace {

struct SectionKind
{
    DirHandler cHandler;
    const char *cDefaultName;
    uint32_t cFlags;
};

// Code and CodePack share name and flags; the packed argument of openSection tells them apart.
const SectionKind kSectionKinds[] = {
    {DirHandler::Code, ".code", kSectionCode},
    {DirHandler::CodePack, ".code", kSectionCode},
    {DirHandler::Idata, ".idata", kSectionData},
    {DirHandler::IdataAcs, ".idata_acs", kSectionAccess | kSectionData},
    {DirHandler::Udata, ".udata", kSectionUdata},
    {DirHandler::UdataAcs, ".udata_acs", kSectionAccess | kSectionUdata},
    {DirHandler::UdataOvr, ".udata_ovr", kSectionOverlay | kSectionUdata},
    {DirHandler::UdataShr, ".udata_shr", kSectionShared | kSectionUdata},
    {DirHandler::AccessOvr, ".access_ovr", kSectionAccess | kSectionOverlay | kSectionUdata},
};

} // namespace

void openSection(AsmState &st, const std::string &name, const std::string &address, uint32_t flags, bool packed)
{
    // Must run first, while the location counter still belongs to the section being left.
    updateSectionSize(st);
    uint32_t start = 0;
    if (!trimBlanks(address).empty()) {
        start = static_cast<uint32_t>(evaluate(st, address, false));
        // The location counter is in bytes. Core type 7 gives byte addresses, the others words, so
        // 0x100 becomes 0x200; switchSection still gets the address as written.
        st.image.cLocation = st.proc.cCoreType == 7 ? start : start * 2;
        flags |= kSectionAbsolute;
    } else {
        st.image.cLocation = 0;
    }
    // The section entry's access byte tells a packed code section.
    switchSection(st, name, start, flags, packed ? 1 : 0);
}

void dirSection(AsmState &st, uint8_t handler, const std::string &label, const std::string &operand)
{
    const SectionKind *kind = nullptr;
    for (const SectionKind &entry : kSectionKinds)
        if (static_cast<uint8_t>(entry.cHandler) == handler)
            kind = &entry;
    if (!kind)
        return;
    if (!st.opt.cObjectSwitch) {
        reportError(st, kErrOnlyInObjectMode);
        return;
    }
    if ((kind->cHandler == DirHandler::Idata || kind->cHandler == DirHandler::IdataAcs) && st.proc.cCoreType == 1) {
        reportError(st, kErrIllegalDirective, "IDATA");
        return;
    }
    bool packed = kind->cHandler == DirHandler::CodePack;
    if (packed && st.proc.cCoreType != 7) {
        reportError(st, kErrCodePackUnavailable);
        // After the report an ordinary code section is opened all the same, so the following code
        // has a section.
        packed = false;
    }
    // The label names the section here, not an address.
    openSection(st, label.empty() ? std::string(kind->cDefaultName) : label, operand, kind->cFlags, packed);
}

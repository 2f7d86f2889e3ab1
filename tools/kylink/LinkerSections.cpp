// One set of attributes per section name, merged from every input, and the
// checks of the SECTION directives against them.
#include "Linker.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Folds the section headers of the inputs into one record per name in cScn, then tests linker
// command file directives against the result. The first occurrence of a name fills its record, and
// later ones must agree with it while they enlarge its size. verifySectionDesc reads the types
// stored by buildSectionAttribs, so it has work to do only after that merge. Both stop at the
// first problem, put a message in error and return false, leaving cScn as far as it was filled.
// The small functions at the end tie a data section to its ROM image by size and by name.
std::string mismatch(const char *what, const std::string &section)
{
    return std::string("section ") + what + " types for '" + section + "' do not match across input files.";
}

std::string tooLarge(const std::string &section)
{
    return "section '" + section + "' is larger than 0xffffffff bytes.";
}

// At least one digit must follow the prefix, and nothing but digits: ".fill_0" and ".fill_12"
// match, ".fill_" and ".fill_1a" do not.
bool isFillName(const std::string &name)
{
    const std::string prefix = ".fill_";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

} // namespace

// Rounds up for program types and returns other sizes unchanged. With two bytes per location, 5
// bytes become (5 + 1) / 2 * 2 = 6. The result is 64-bit because rounding 0xffffffff gives
// 0x100000000, which callers must be able to see and refuse.
uint64_t Linker::wholeLocations(Coff::ScnType type, uint32_t size) const
{
    // Each contribution is loaded on a whole location, the last one too, so
    // a section counts every contribution in whole locations.
    const bool program = type == Coff::text || type == Coff::romdata;
    const uint64_t perLocation = program ? uint64_t(bytesPerLocation(rom)) : 1;
    return (uint64_t(size) + perLocation - 1) / perLocation * perLocation;
}

bool Linker::buildSectionAttribs(std::string &error)
{
    // The first input that holds each name, for messages; the names are the
    // inputs' own, which outlive this phase.
    std::vector<std::pair<const std::string *, const Coff *>> firstHolder;
    // Room for every name at once: each input adds its own names mostly.
    size_t sections = 0;
    for (const auto &input : cCoff)
        sections += input->cScnNum.size();
    cScn.reserve(sections);
    for (size_t input = 0; input < cCoff.size(); ++input) {
        const Coff &coff = *cCoff[input];
        for (const auto &[number, name] : coff.cScnNum) {
            // The lookup is by name and throws if a numbered section has no header.
            const scnhdr &header = coff.cScnHdr.at(name);
            const Coff::ScnType type = Coff::getScnType(header);
            ScnRecord &scn = cScn.intern(name);
            // Binding comes before the first-or-later test, so each input's section number leads
            // to the shared record in both cases.
            cScn.bind(input, number, scn);
            // An unset cHasSize marks the first occurrence of the name, whose attributes become
            // the reference for the rest.
            if (!scn.cHasSize) {
                // The memories tell sections apart by name; an empty one
                // would pass for a free hole.
                if (name.empty()) {
                    error = "a section in file '" + coff.cName + "' has an empty name.";
                    return false;
                }
                // Testing the first occurrence is enough: a recorded type is never none, so a
                // later header of unknown type fails the type comparison below.
                if (type == Coff::none) {
                    error = "unknown section type for '" + name + "' in file '" + coff.cName + "'.";
                    return false;
                }
                firstHolder.emplace_back(&name, &coff);
                const uint64_t whole = wholeLocations(type, header.s_size);
                if (whole > UINT32_MAX) {
                    error = tooLarge(name);
                    return false;
                }
                scn.setSize(uint32_t(whole));
                scn.setType(type);
                scn.cHasFlags = true;
                scn.cAbs = Coff::isAbs(header);
                scn.cShare = Coff::isShared(header);
                scn.cAccess = Coff::isAccess(header);
                if (scn.cAbs) {
                    scn.cAbsStart = header.s_paddr;
                    scn.cAbsSize = scn.cSize;
                }
                scn.cOverlay = Coff::isOverlay(header);
                continue;
            }

            // A reference, so the merging below changes the record itself.
            uint32_t &size = scn.cSize;
            // Compared before any size is merged, because this flag decides how sizes combine.
            // Occurrences of 0x10 and 0x18 data bytes give 0x18 when overlaid and 0x28 otherwise.
            if (Coff::isOverlay(header) != scn.cOverlay) {
                error = mismatch("overlay", name);
                return false;
            }
            if (scn.cOverlay) {
                // Overlaid occurrences share storage: the largest one counts.
                const uint64_t whole = wholeLocations(scn.cType, header.s_size);
                if (whole > UINT32_MAX) {
                    error = tooLarge(name);
                    return false;
                }
                if (whole > size)
                    size = uint32_t(whole);
                if (Coff::isAbs(header) != scn.cAbs) {
                    error = mismatch("absolute", name);
                    return false;
                }
                if (scn.cAbs) {
                    // Occurrences that share storage at a fixed address must all name the same
                    // address.
                    if (header.s_paddr != scn.cAbsStart) {
                        error = "starting addresses for absolute overlay section '" + name +
                                "' do not match across all input files.";
                        return false;
                    }
                    // Keeps the absolute extent equal to the merged size, which this occurrence
                    // may just have raised.
                    scn.cAbsSize = size;
                }
            } else {
                // Both operands are 64-bit, so the sum cannot wrap before it is compared with the
                // 32-bit limit.
                const uint64_t total = uint64_t(size) + wholeLocations(scn.cType, header.s_size);
                if (total > UINT32_MAX) {
                    error = tooLarge(name);
                    return false;
                }
                size = uint32_t(total);
            }
            if (type != scn.cType) {
                error = "section types for '" + name + "' do not match across input files.";
                return false;
            }
            if (Coff::isShared(header) != scn.cShare) {
                error = mismatch("share", name);
                return false;
            }
            if (Coff::isAccess(header) != scn.cAccess) {
                error = mismatch("access", name);
                return false;
            }
            // Contributions without overlay are laid one after another, which a single fixed
            // address cannot express. One absolute occurrence on either side is enough to fail.
            if (!scn.cOverlay && (Coff::isAbs(header) || scn.cAbs)) {
                error = "section '" + name + "' type is non-overlay and absolute but occurs in more than one input file.";
                return false;
            }
        }
    }

    // The linker makes sections of these names itself; an input section of
    // the same name would be taken for one of them. Of several, the first
    // in name order is reported.
    const std::pair<const std::string *, const Coff *> *reserved = nullptr;
    // Runs after all inputs are merged, since a data section may turn up in a later input than the
    // section named like its image.
    for (const auto &entry : firstHolder) {
        const std::string &name = *entry.first;
        const std::string ram = getInitRamName(name);
        // An unchanged name has no image suffix and needs no lookup. "x_i" is refused only if "x"
        // is a known data section.
        const ScnRecord *data = ram != name ? cScn.find(ram) : nullptr;
        const bool image = data && data->type() == Coff::data;
        if ((name == cInitTableName || (cStackDescSet && name == cStackName) || isFillName(name) || image) &&
            (!reserved || name < *reserved->first))
            reserved = &entry;
    }
    if (reserved) {
        error = "section '" + *reserved->first + "' in file '" + reserved->second->cName +
                "' has a name that the linker reserves for a section it makes.";
        return false;
    }
    return true;
}

bool Linker::verifySectionDesc(std::string &error)
{
    for (const SectionDesc &desc : cSectionDescs) {
        const ScnRecord *known = cScn.find(desc.getName());
        // A directive for a name without a recorded type has nothing to contradict and passes.
        if (!known || !known->cHasType)
            continue;
        const std::string &name = desc.getName();
        const std::string tail = " memory attribute specified in the linker command file.";
        switch (known->cType) {
        case Coff::text:
            if (!desc.getRunMemory().empty()) {
                error = "section '" + name + "' contains code and can not have a 'RAM'" + tail;
                return false;
            }
            break;
        case Coff::data:
            if (!desc.getLoadMemory().empty()) {
                error = "section '" + name + "' contains initialized data and can not have a 'ROM'" + tail;
                return false;
            }
            break;
        case Coff::bss:
            if (!desc.getLoadMemory().empty()) {
                error = "section '" + name + "' contains uninitialized data and can not have a 'ROM'" + tail;
                return false;
            }
            break;
        case Coff::romdata:
            if (!desc.getRunMemory().empty()) {
                error = "section '" + name + "' contains initialized rom data and can not have a 'RAM'" + tail;
                return false;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

// With 14-bit words 10 data bytes need 20 bytes of image, with 16-bit words 10.
uint64_t Linker::getInitImageSize(uint64_t size) const
{
    // 12- and 14-bit program words hold one data byte per two-byte word.
    return cRomWidthBits % 8 != 0 ? 2 * size : size;
}

std::string Linker::getInitImageName(const std::string &name) const
{
    return name + "_i";
}

// Undoes getInitImageName. A name without the suffix comes back unchanged, which
// buildSectionAttribs uses as its test; so does a bare "_i", so a non-empty name never becomes
// empty.
std::string Linker::getInitRamName(const std::string &name) const
{
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "_i") == 0)
        return name.substr(0, name.size() - 2);
    return name;
}

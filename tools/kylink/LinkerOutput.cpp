// The absolute output object: every input's sections, symbols, contents and
// line numbers renumbered into one object, with the images of the
// initialised data, the ".cinit" table and the stack section added.
#include "Linker.h"

#include "ByteCodec.h"
#include "UtAssert.h"
#include "UtDebug.h"
#include "UtMisc.h"
#include "qdinst.h"
#include "qdproc.h"

#include <iostream>
#include <unordered_map>
#include <unordered_set>

namespace {

// Largest count a 16-bit field of the object file holds.
constexpr size_t maxCount = 0xFFFF;
// Symbols hold their section's number in a signed 16-bit field.
constexpr size_t maxSections = 0x7FFF;

// Bytes of the index fields within an 18-byte aux entry.
constexpr size_t tagIndexAt = 0;
constexpr size_t endIndexAt = 12;

// Adds base to the 32-bit index at byte `at` of the aux entry; the old value
// goes to `old` for the trace.
void rebase(syment &aux, size_t at, uint32_t base, uint32_t &old)
{
    unsigned char image[SYMESZ];
    encode(aux, image);
    old = getLe32(image + at);
    putLe32(image + at, old + base);
    decode(image, aux);
}

} // namespace

std::string Linker::tooManySections(size_t count) const
{
    return "output file '" + cOutputFile + "' would have " + std::to_string(count) +
           " sections, more than an object file can hold (" + std::to_string(maxSections) + ").";
}

bool Linker::buildOutputScnNum(std::string &error)
{
    std::unordered_set<std::string> numbered;
    const auto enter = [&](const std::string &name) {
        if (!numbered.insert(name).second)
            return false;
        cOutput.cScnNum[int(numbered.size())] = name;
        return true;
    };
    for (const auto &coff : cCoff)
        for (const auto &[number, name] : coff->cScnNum) {
            const ScnRecord *scn = cScn.find(name);
            // An image follows its section, when that section is first numbered.
            if (enter(name) && scn && scn->type() == Coff::data)
                enter(getInitImageName(name));
        }
    enter(cInitTableName);
    if (cStackDescSet)
        enter(cStackName);

    if (Debug("Linker::buildOutputScnNum"))
        for (const auto &[number, name] : cOutput.cScnNum)
            std::cout << "Linker::buildOutputScnNum() - cOutput.cScnNum[" << number << "]='" << name << "'\n";
    if (cOutput.cScnNum.size() > maxSections) {
        error = tooManySections(cOutput.cScnNum.size());
        return false;
    }
    return true;
}

bool Linker::buildOutputSymbolTbl(std::string &)
{
    cSymIndexBase.clear();
    if (cStrip)
        return true;
    const bool trace = bool(Debug("Linker::buildOutputSymbolTbl"));

    std::unordered_map<std::string, int16_t> outputNumber;
    for (const auto &[number, name] : cOutput.cScnNum)
        outputNumber[name] = int16_t(number);

    uint64_t base = 0;
    Coff::SymbolTbl &out = cOutput.cSymbolTbl;
    Coff::AuxKindTbl &kinds = cOutput.cAuxKind;
    size_t total = 0;
    for (const auto &coff : cCoff)
        total += coff->cSymbolTbl.size();
    out.reserve(out.size() + total);
    kinds.reserve(kinds.size() + total);

    for (const auto &coff : cCoff) {
        // Base of the next input: the symbol table is indexed in 32 bits.
        KY_ASSERT(base <= UINT32_MAX);
        const uint32_t b = uint32_t(base);
        cSymIndexBase.push_back(b);
        // Input section number to output number, looked up once per section.
        std::unordered_map<int, int16_t> renumber;
        for (const auto &[number, name] : coff->cScnNum)
            renumber[number] = outputNumber.at(name);

        // Every entry is copied in order with the kind the input gives it,
        // so the output reads back as the input did even where an entry's
        // aux count disagrees with the entries that follow it.
        const Coff::SymbolTbl &table = coff->cSymbolTbl;
        KY_ASSERT(coff->cAuxKind.size() == table.size());
        for (size_t i = 0; i < table.size(); ++i) {
            syment entry = table[i];
            const int kind = coff->cAuxKind[i];
            if (kind == AUX_NONE) {
                if (entry.n_scnum > 0) {
                    // Checked by the reader: every positive number names a section.
                    auto found = renumber.find(entry.n_scnum);
                    KY_ASSERT(found != renumber.end());
                    if (trace)
                        std::cout << "Linker::buildOutputSymbolTbl() -  file '" << coff->cName << "', symbol[" << i
                                  << "] n_scnum from " << entry.n_scnum << " to " << found->second << '\n';
                    entry.n_scnum = found->second;
                }
                out.push_back(entry);
                kinds.push_back(AUX_NONE);
                continue;
            }
            // Further aux entries (the calls of a function) are copied as
            // they are: nothing reads their indexes from the output.
            if (kind != AUX_FCN_CALLS) {
                uint32_t oldTag = 0, oldEnd = 0;
                std::string line;
                switch (kind) {
                case AUX_TAG:
                    rebase(entry, endIndexAt, b, oldEnd);
                    line = "- aux_tag x_endndx from " + std::to_string(oldEnd) + " to " + std::to_string(oldEnd + b);
                    break;
                case AUX_EOS:
                    rebase(entry, tagIndexAt, b, oldTag);
                    line = "- aux_eos x_tagndx from " + std::to_string(oldTag) + " to " + std::to_string(oldTag + b);
                    break;
                case AUX_FCN:
                    rebase(entry, tagIndexAt, b, oldTag);
                    rebase(entry, endIndexAt, b, oldEnd);
                    line = "- aux_fcn x_tagndx from " + std::to_string(oldTag) + " to " + std::to_string(oldTag + b) +
                           ", x_endndx from " + std::to_string(oldEnd) + " to " + std::to_string(oldEnd + b);
                    break;
                case AUX_ARR:
                    rebase(entry, tagIndexAt, b, oldTag);
                    line = "- aux_arr x_tagndx from " + std::to_string(oldTag) + " to " + std::to_string(oldTag + b);
                    break;
                case AUX_BOBF:
                    rebase(entry, endIndexAt, b, oldEnd);
                    line = "- aux_bobf x_endndx from " + std::to_string(oldEnd) + " to " + std::to_string(oldEnd + b);
                    break;
                case AUX_VAR:
                    rebase(entry, tagIndexAt, b, oldTag);
                    line = "- aux_var x_tagndx from " + std::to_string(oldTag) + " to " + std::to_string(oldTag + b);
                    break;
                default:
                    line = " no x_tagndx or x_endndx to update";
                    break;
                }
                if (trace)
                    std::cout << "Linker::buildOutputSymbolTbl() -  file '" << coff->cName << "', symbol[" << i << "]"
                              << line << '\n';
            }
            out.push_back(entry);
            kinds.push_back(kind);
        }
        base += table.size();
    }
    return true;
}

Data Linker::initImage(const Data &bytes) const
{
    if (getInitImageSize(bytes.size()) == bytes.size())
        return bytes;
    // A 12- or 14-bit program word holds one byte: the start-up code reads
    // each byte back by calling its RETLW word.
    KY_ASSERT(uint64_t(bytes.size()) * 2 <= UINT32_MAX);
    Data image(bytes.size() * 2);
    unsigned char *out = image.bytes();
    const unsigned char *in = bytes.bytes();
    for (uint32_t k = 0; k < bytes.size(); ++k) {
        uint16_t word = 0;
        setInstType(&word, INST_RETLW, cInstSet);
        setOperandOne(&word, in[k], cInstSet);
        putLe16(out + 2 * size_t(k), word);
    }
    return image;
}

bool Linker::buildOutputRawData(std::string &)
{
    const bool trace = bool(Debug("Linker::buildOutputRawData"));
    // Each section's output contents, found by one hash of its name: the
    // contents are keyed in name order, which a walk of every input's
    // sections would pay for on each contribution.
    NameMap<Data *> outputData;
    outputData.reserve(cScn.size());
    for (const ScnRecord *scn : cScn.ordered()) {
        if (!scn->cHasSize)
            continue;
        auto entry = cOutput.cRawData.insert_or_assign(cOutput.cRawData.end(), scn->cName, Data(scn->cSize));
        outputData.emplace(scn->cName, &entry->second);
    }

    for (size_t input = 0; input < cCoff.size(); ++input) {
        const Coff &coff = *cCoff[input];
        const std::string key = inputKey(input);
        for (const auto &[number, name] : coff.cScnNum) {
            const ScnRecord *found = cScn.find(input, number, name);
            KY_ASSERT(found);
            const ScnRecord &scn = *found;
            KY_ASSERT(scn.cHasType && scn.isPlaced());
            if (scn.cType == Coff::bss)
                continue;
            const Memory &memory = *scn.cMem;
            const uint64_t allocStart = scn.allocatedStart();
            const uint64_t loadStart = scn.loadedStart(key);
            const uint32_t size = scn.loadedSize(key);
            // An empty section may have no contents entry at all.
            static const Data none;
            auto held = coff.cRawData.find(name);
            const Data &contents = held == coff.cRawData.end() ? none : held->second;
            KY_ASSERT(size == contents.size());
            KY_ASSERT(loadStart >= allocStart);
            const uint64_t startByte = (loadStart - allocStart) * uint64_t(bytesPerLocation(memory.type()));
            Data &output = *outputData.at(name);
            // Placement keeps every contribution inside its section.
            KY_ASSERT(startByte + size <= output.size());
            if (trace) {
                std::cout << "Linker::buildOutputRawData() - input file '" << coff.cName << "', section '" << name
                          << "' \n";
                std::cout << "   allocStart=" << hexPrint(uint32_t(allocStart), 4)
                          << " loadStart=" << hexPrint(uint32_t(loadStart), 4) << " startByte=" << startByte
                          << " size=" << size << '\n';
                std::cout << "  input raw data: \n";
                contents.print(std::cout);
                std::cout << "  output raw data before: \n";
                output.print(std::cout);
            }
            if (size > 0)
                std::copy(contents.bytes(), contents.bytes() + size, output.bytes() + startByte);
            if (trace) {
                std::cout << "  output raw data after: \n";
                output.print(std::cout);
            }
        }
    }

    for (const ScnRecord *scn : cScn.ordered()) {
        if (!scn->cHasSize)
            continue;
        KY_ASSERT(scn->cHasType);
        if (scn->cType != Coff::data)
            continue;
        const std::string &name = scn->cName;
        const uint32_t size = scn->cSize;
        const std::string image = getInitImageName(name);
        cOutput.cRawData[image] = initImage(cOutput.cRawData[name]);
        if (trace) {
            std::cout << "Linker::buildOutputRawData() - init section '" << name
                      << "', initSize=" << cOutput.cRawData[image].size() << " size=" << size << '\n';
            std::cout << "  output raw data after: \n";
            cOutput.cRawData[image].print(std::cout);
        }
    }

    Data &table = cOutput.cRawData[cInitTableName];
    table = initImage(cInitTable);
    if (trace) {
        std::cout << "Linker::buildOutputRawData() - init table section '" << cInitTableName
                  << "', romSize=" << table.size() << " size=" << cInitTable.size() << '\n';
        std::cout << "  output raw data after: \n";
        table.print(std::cout);
    }

    if (cStackDescSet)
        cOutput.cRawData[cStackName] = Data(cStackDesc.getSize());
    return true;
}

bool Linker::buildOutputLineInfo(std::string &)
{
    if (cStrip)
        return true;
    const bool trace = bool(Debug("Linker::buildOutputLineInfo"));
    for (size_t input = 0; input < cCoff.size(); ++input) {
        const Coff &coff = *cCoff[input];
        const uint32_t base = cSymIndexBase.at(input);
        for (const auto &[number, name] : coff.cScnNum) {
            const ScnRecord *found = cScn.find(input, number, name);
            KY_ASSERT(found);
            const ScnRecord &scn = *found;
            KY_ASSERT(scn.cHasType);
            if (scn.cType != Coff::text)
                continue;
            auto lines = coff.cLineInfo.find(name);
            if (lines == coff.cLineInfo.end())
                continue;
            Coff::LineList &out = cOutput.cLineInfo[name];
            for (coff_lineno entry : lines->second) {
                if (trace)
                    std::cout << "Linker::buildOutputLineInfo() - file '" << coff.cName << "', section '" << name
                              << "', fixing up l_srcndx from " << entry.l_srcndx << " to " << entry.l_srcndx + base
                              << " l_fcnndx from " << entry.l_fcnndx << " to " << entry.l_fcnndx + base << '\n';
                entry.l_srcndx += base;
                entry.l_fcnndx += base;
                out.push_back(entry);
            }
        }
    }
    return true;
}

bool Linker::addInitScnNames(std::string &)
{
    for (const ScnRecord *scn : cScn.ordered()) {
        if (scn->type() != Coff::data)
            continue;
        const std::string image = getInitImageName(scn->cName);
        // A name of up to eight characters is held in the header itself.
        if (image.size() > SYMNMLEN)
            cOutput.addString(image);
    }
    return true;
}

bool Linker::buildOutputScnHdrs(std::string &)
{
    const auto makeHeader = [&](const std::string &name, Coff::ScnType type, bool absolute, bool shared,
                                bool access) {
        scnhdr &header = cOutput.cScnHdr[name];
        Coff::setName(header, cOutput.cStringTbl, name);
        const ScnRecord *scn = cScn.find(name);
        // Every section of the output was placed before it is built.
        KY_ASSERT(scn && scn->isPlaced());
        header.s_paddr = uint32_t(scn->allocatedStart());
        header.s_vaddr = 0;
        Coff::setScnFlags(header, type, absolute, shared, access);
    };
    for (const ScnRecord *scn : cScn.ordered()) {
        if (!scn->cHasType)
            continue;
        const bool flags = scn->cHasFlags;
        makeHeader(scn->cName, scn->cType, flags && scn->cAbs, flags && scn->cShare, flags && scn->cAccess);
        if (scn->cType == Coff::data)
            makeHeader(getInitImageName(scn->cName), Coff::romdata, false, false, false);
    }
    makeHeader(cInitTableName, Coff::romdata, false, false, false);
    if (cStackDescSet)
        makeHeader(cStackName, Coff::bss, false, false, false);
    return true;
}

bool Linker::buildOutputHdrs(std::string &)
{
    KY_ASSERT(!cCoff.empty());
    const Coff &first = *cCoff.front();
    cOutput.cFileHdr.f_magic = first.cFileHdr.f_magic;
    cOutput.cFileHdr.f_opthdr = OPTHSZ;
    uint16_t flags = cStrip ? 0x0086 : 0x0002;
    if (cExtended)
        flags |= 0x4000;
    cOutput.cFileHdr.f_flags = flags;
    cOutput.cOptHdr.magic = first.cOptHdr.magic;
    cOutput.cOptHdr.vstamp = first.cOptHdr.vstamp;
    cOutput.cOptHdr.proc_type = getDvsProcType(cDevice);
    cOutput.cOptHdr.rom_width_bits = cRomWidthBits;
    cOutput.cOptHdr.ram_width_bits = cRamWidthBits;
    cOutput.cName = cOutputFile;
    return true;
}

bool Linker::verifyOutputCounts(std::string &error) const
{
    if (cOutput.cScnNum.size() > maxCount) {
        error = "output file '" + cOutputFile + "' would have " + std::to_string(cOutput.cScnNum.size()) +
                " sections, more than an object file can hold (65535).";
        return false;
    }
    for (const auto &[name, lines] : cOutput.cLineInfo)
        if (lines.size() > maxCount) {
            error = "section '" + name + "' of output file '" + cOutputFile + "' would have " +
                    std::to_string(lines.size()) + " line numbers, more than an object file can hold (65535).";
            return false;
        }
    // The output holds no relocation entries; a count is checked all the
    // same, so a future change cannot write a cut one.
    for (const auto &[name, relocs] : cOutput.cRelocInfo)
        if (relocs.size() > maxCount) {
            error = "section '" + name + "' of output file '" + cOutputFile + "' would have " +
                    std::to_string(relocs.size()) + " relocation entries, more than an object file can hold (65535).";
            return false;
        }
    return true;
}

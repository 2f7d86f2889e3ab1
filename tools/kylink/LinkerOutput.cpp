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

#include <algorithm>
#include <iostream>
#include <memory>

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

// The trace line of one aux entry whose indexes were rebased.
void traceRebase(const std::string &file, size_t i, int kind, uint32_t b, uint32_t oldTag, uint32_t oldEnd)
{
    const auto from = [b](const char *field, uint32_t old) {
        return std::string(field) + " from " + std::to_string(old) + " to " + std::to_string(old + b);
    };
    std::string line;
    switch (kind) {
    case AUX_TAG: line = "- aux_tag " + from("x_endndx", oldEnd); break;
    case AUX_EOS: line = "- aux_eos " + from("x_tagndx", oldTag); break;
    case AUX_FCN: line = "- aux_fcn " + from("x_tagndx", oldTag) + ", " + from("x_endndx", oldEnd); break;
    case AUX_ARR: line = "- aux_arr " + from("x_tagndx", oldTag); break;
    case AUX_BOBF: line = "- aux_bobf " + from("x_endndx", oldEnd); break;
    case AUX_VAR: line = "- aux_var " + from("x_tagndx", oldTag); break;
    default: line = " no x_tagndx or x_endndx to update"; break;
    }
    std::cout << "Linker::buildOutputSymbolTbl() -  file '" << file << "', symbol[" << i << "]" << line << '\n';
}

} // namespace

std::string Linker::tooManySections(size_t count) const
{
    return "output file '" + cOutputFile + "' would have " + std::to_string(count) +
           " sections, more than an object file can hold (" + std::to_string(maxSections) + ").";
}

bool Linker::buildOutputScnNum(std::string &error)
{
    // The numbers are the records' places; each record's memory and start
    // are looked up here once, for the contents and the headers.
    for (size_t place = 0; place < cOutputScn.size(); ++place) {
        OutputScn &scn = cOutputScn[place];
        cOutput.cScnNum.insert_or_assign(cOutput.cScnNum.end(), int(place + 1), *scn.cName);
        if (!scn.cRecord)
            scn.cRecord = cScn.find(*scn.cName);
        if (!scn.cRecord || !scn.cRecord->isPlaced())
            continue;
        scn.cMemory = scn.cRecord->cMem;
        scn.cStart = scn.cRecord->allocatedStart();
    }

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

    uint64_t base = 0;
    Coff::SymbolTbl &out = cOutput.cSymbolTbl;
    Coff::AuxKindTbl &kinds = cOutput.cAuxKind;
    size_t total = 0;
    for (const auto &coff : cCoff)
        total += coff->cSymbolTbl.size();
    out.reserve(out.size() + total);
    kinds.reserve(kinds.size() + total);
    cSymIndexBase.reserve(cCoff.size());

    for (size_t input = 0; input < cCoff.size(); ++input) {
        const Coff &coff = *cCoff[input];
        // Base of the next input: the symbol table is indexed in 32 bits.
        KY_ASSERT(base <= UINT32_MAX);
        const uint32_t b = uint32_t(base);
        cSymIndexBase.push_back(b);

        // Every entry is copied in order with the kind the input gives it,
        // so the output reads back as the input did even where an entry's
        // aux count disagrees with the entries that follow it.
        const Coff::SymbolTbl &table = coff.cSymbolTbl;
        KY_ASSERT(coff.cAuxKind.size() == table.size());
        for (size_t i = 0; i < table.size(); ++i) {
            syment entry = table[i];
            const int kind = coff.cAuxKind[i];
            if (kind == AUX_NONE) {
                if (entry.n_scnum > 0) {
                    // Checked by the reader: every positive number names a section.
                    const InputScn *scn = inputScn(input, entry.n_scnum);
                    KY_ASSERT(scn);
                    const int16_t number = int16_t(scn->cOutput + 1);
                    if (trace)
                        std::cout << "Linker::buildOutputSymbolTbl() -  file '" << coff.cName << "', symbol[" << i
                                  << "] n_scnum from " << entry.n_scnum << " to " << number << '\n';
                    entry.n_scnum = number;
                }
                out.push_back(entry);
                kinds.push_back(AUX_NONE);
                continue;
            }
            // Further aux entries (the calls of a function) are copied as
            // they are: nothing reads their indexes from the output.
            if (kind != AUX_FCN_CALLS) {
                uint32_t oldTag = 0, oldEnd = 0;
                switch (kind) {
                case AUX_TAG:
                case AUX_BOBF:
                    rebase(entry, endIndexAt, b, oldEnd);
                    break;
                case AUX_EOS:
                case AUX_ARR:
                case AUX_VAR:
                    rebase(entry, tagIndexAt, b, oldTag);
                    break;
                case AUX_FCN:
                    rebase(entry, tagIndexAt, b, oldTag);
                    rebase(entry, endIndexAt, b, oldEnd);
                    break;
                default:
                    break;
                }
                if (trace)
                    traceRebase(coff.cName, i, kind, b, oldTag, oldEnd);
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
    const size_t count = cOutputScn.size();
    // Every output section's contents by its place, and its size in bytes
    // for the merged ones.
    std::vector<Data> contents(count);
    std::vector<uint32_t> sizes(count);
    for (size_t place = 0; place < count; ++place) {
        const OutputScn &scn = cOutputScn[place];
        if (scn.cRole != OutputScn::merged)
            continue;
        sizes[place] = scn.cRecord->cHasSize ? scn.cRecord->cSize : 0;
    }

    for (size_t input = 0; input < cCoff.size(); ++input) {
        const Coff &coff = *cCoff[input];
        const InputScn *placed = cInputScn.data() + cInputScnFirst.at(input);
        for (const Coff::ScnRef &ref : coff.cScnIndex) {
            const InputScn &in = *placed++;
            const OutputScn &scn = cOutputScn[in.cOutput];
            if (scn.cType == Coff::bss)
                continue;
            const std::string &name = *ref.name;
            KY_ASSERT(scn.cMemory);
            const uint64_t allocStart = scn.cStart;
            const uint64_t loadStart = in.cLoad;
            // An empty section may have no contents.
            static const Data none;
            const Data &from = ref.contents ? *ref.contents : none;
            const uint32_t size = from.size();
            KY_ASSERT(loadStart >= allocStart);
            const uint64_t startByte = (loadStart - allocStart) * uint64_t(bytesPerLocation(scn.cMemory->type()));
            Data &output = contents[in.cOutput];
            const uint32_t outputSize = sizes[in.cOutput];
            // Placement keeps every contribution inside its section.
            KY_ASSERT(startByte + size <= outputSize);
            // A contribution that is the whole section is shared, not
            // copied: the output is only read from here on.
            const bool whole = startByte == 0 && size == outputSize && output.size() == 0;
            if (output.size() == 0 && (trace || (size > 0 && !whole)))
                output = Data(outputSize);
            if (trace) {
                std::cout << "Linker::buildOutputRawData() - input file '" << coff.cName << "', section '" << name
                          << "' \n";
                std::cout << "   allocStart=" << hexPrint(uint32_t(allocStart), 4)
                          << " loadStart=" << hexPrint(uint32_t(loadStart), 4) << " startByte=" << startByte
                          << " size=" << size << '\n';
                std::cout << "  input raw data: \n";
                from.print(std::cout);
                std::cout << "  output raw data before: \n";
                output.print(std::cout);
            }
            if (size > 0) {
                if (whole && output.size() == 0)
                    output = from;
                else
                    std::copy(from.bytes(), from.bytes() + size, output.bytes() + startByte);
            }
            if (trace) {
                std::cout << "  output raw data after: \n";
                output.print(std::cout);
            }
        }
    }

    // The sections no contribution wrote are zeros, uninitialised data
    // among them: they all view one zero block, which costs no memory
    // until someone writes into it.
    uint32_t zeroSize = 0;
    for (size_t place = 0; place < count; ++place)
        if (contents[place].size() == 0)
            zeroSize = std::max(zeroSize, sizes[place]);
    if (zeroSize > 0) {
        const auto zeros = std::make_shared<const Data>(Data(zeroSize));
        for (size_t place = 0; place < count; ++place)
            if (contents[place].size() == 0 && sizes[place] > 0)
                contents[place] = Data(sizes[place], zeros->bytes(), zeros);
    }

    for (uint32_t place : cOutputOrder) {
        const OutputScn &scn = cOutputScn[place];
        if (scn.cRole != OutputScn::merged || scn.cType != Coff::data)
            continue;
        Data &image = contents[scn.cImage];
        image = initImage(contents[place]);
        if (trace) {
            std::cout << "Linker::buildOutputRawData() - init section '" << *scn.cName
                      << "', initSize=" << image.size() << " size=" << sizes[place] << '\n';
            std::cout << "  output raw data after: \n";
            image.print(std::cout);
        }
    }

    for (size_t place = 0; place < count; ++place) {
        const OutputScn &scn = cOutputScn[place];
        if (scn.cRole == OutputScn::table) {
            Data &table = contents[place];
            table = initImage(cInitTable);
            if (trace) {
                std::cout << "Linker::buildOutputRawData() - init table section '" << cInitTableName
                          << "', romSize=" << table.size() << " size=" << cInitTable.size() << '\n';
                std::cout << "  output raw data after: \n";
                table.print(std::cout);
            }
        } else if (scn.cRole == OutputScn::stack) {
            contents[place] = Data(cStackDesc.getSize());
        }
    }

    // In name order, each one goes at the end of the map.
    for (uint32_t place : cOutputOrder)
        cOutput.cRawData.insert_or_assign(cOutput.cRawData.end(), *cOutputScn[place].cName,
                                          std::move(contents[place]));
    return true;
}

bool Linker::buildOutputLineInfo(std::string &)
{
    if (cStrip)
        return true;
    const bool trace = bool(Debug("Linker::buildOutputLineInfo"));
    // The lists of the output's code sections that have line numbers, by
    // the section's place; most sections have none.
    constexpr uint32_t noLines = UINT32_MAX;
    std::vector<uint32_t> slot(cOutputScn.size(), noLines);
    std::vector<Coff::LineList> lists;
    for (size_t input = 0; input < cCoff.size(); ++input) {
        const Coff &coff = *cCoff[input];
        const uint32_t base = cSymIndexBase.at(input);
        const InputScn *placed = cInputScn.data() + cInputScnFirst.at(input);
        for (const Coff::ScnRef &ref : coff.cScnIndex) {
            const uint32_t place = (placed++)->cOutput;
            if (cOutputScn[place].cType != Coff::text || !ref.lines)
                continue;
            if (slot[place] == noLines) {
                slot[place] = uint32_t(lists.size());
                lists.emplace_back().reserve(ref.lines->size());
            }
            Coff::LineList &out = lists[slot[place]];
            for (coff_lineno entry : *ref.lines) {
                if (trace)
                    std::cout << "Linker::buildOutputLineInfo() - file '" << coff.cName << "', section '"
                              << *ref.name << "', fixing up l_srcndx from " << entry.l_srcndx << " to "
                              << entry.l_srcndx + base << " l_fcnndx from " << entry.l_fcnndx << " to "
                              << entry.l_fcnndx + base << '\n';
                entry.l_srcndx += base;
                entry.l_fcnndx += base;
                out.push_back(entry);
            }
        }
    }
    // Every section gets its list, most of them empty, in name order: the
    // writer then finds them all and adds none.
    for (uint32_t place : cOutputOrder) {
        Coff::LineList &out = cOutput.cLineInfo.try_emplace(cOutput.cLineInfo.end(), *cOutputScn[place].cName)->second;
        if (slot[place] == noLines)
            continue;
        Coff::LineList &lines = lists[slot[place]];
        if (out.empty())
            out = std::move(lines);
        else
            out.insert(out.end(), lines.begin(), lines.end());
    }
    return true;
}

bool Linker::addInitScnNames(std::string &)
{
    for (uint32_t place : cOutputOrder) {
        const OutputScn &scn = cOutputScn[place];
        if (scn.cRole != OutputScn::merged || scn.cType != Coff::data)
            continue;
        const std::string &image = *cOutputScn[scn.cImage].cName;
        // A name of up to eight characters is held in the header itself.
        if (image.size() > SYMNMLEN)
            cOutput.addString(image);
    }
    return true;
}

bool Linker::buildOutputScnHdrs(std::string &)
{
    // In name order, each one goes at the end of the map.
    for (uint32_t place : cOutputOrder) {
        const OutputScn &scn = cOutputScn[place];
        const std::string &name = *scn.cName;
        // Every section of the output was placed before it is built.
        KY_ASSERT(scn.cMemory);
        scnhdr &header = cOutput.cScnHdr.try_emplace(cOutput.cScnHdr.end(), name)->second;
        // The output holds no relocation entries; each section has its
        // empty list, which the writer would otherwise add.
        cOutput.cRelocInfo.try_emplace(cOutput.cRelocInfo.end(), name);
        Coff::setName(header, cOutput.cStringTbl, name);
        header.s_paddr = uint32_t(scn.cStart);
        header.s_vaddr = 0;
        const ScnRecord &record = *scn.cRecord;
        if (scn.cRole == OutputScn::merged && record.cHasFlags)
            Coff::setScnFlags(header, scn.cType, record.cAbs, record.cShare, record.cAccess);
        else
            Coff::setScnFlags(header, scn.cType, false, false, false);
    }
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

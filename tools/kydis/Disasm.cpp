// Disasm: the walk over each code section, the choice of text per address,
// and the listing.
#include "Disasm.h"

#include "ByteCodec.h"
#include "UtDebug.h"
#include "UtError.h"
#include "UtMisc.h"
#include "qdinst.h"
#include "qdproc.h"

#include <climits>
#include <cstdio>
#include <iostream>

namespace {

const char *const location = "Disasm::Disasm()";

} // namespace

// Builds the whole model: the text and labels of each code section are kept in cCode and cLabels
// for print(). Section numbers whose name has no header, and sections that are not code, are
// passed over.
Disasm::Disasm(const Coff &coff)
{
    setUp(coff);
    for (const auto &[number, name] : coff.cScnNum) {
        auto header = coff.cScnHdr.find(name);
        if (header == coff.cScnHdr.end() || Coff::getScnType(header->second) != Coff::text)
            continue;
        disassembleSection(coff, number, name, header->second);
    }
}

// Makes the same walk as the other constructor but throws the text away. list() uses it to have
// whatever decoding reports come out before the first listing line.
Disasm::Disasm(const Coff &coff, Checking)
{
    setUp(coff);
    const Emit nothing = [](int32_t, const std::string *, const std::string &) {};
    for (const auto &[number, name] : coff.cScnNum) {
        auto header = coff.cScnHdr.find(name);
        if (header == coff.cScnHdr.end() || Coff::getScnType(header->second) != Coff::text)
            continue;
        walkSection(coff, number, name, header->second, nothing);
    }
}

// Has to run before any walk, since walkSection() and decode() depend on the step, family and mode
// set here.
void Disasm::setUp(const Coff &coff)
{
    // The device database treats an unknown code as a broken invariant, so
    // an object from elsewhere is turned away before it is asked.
    const uint16_t procType = uint16_t(coff.cOptHdr.proc_type & 0xFFFF);
    if (!isDvsProcTypeSupported(procType))
        Error::report(Error::error, location,
                      "Coff file '" + coff.cName + "' has an unknown processor type " + hexPrint(procType, 2) + ".",
                      true);

    cDevice = convertDvsProcType(procType);
    const uint32_t romWidth = getRomWidth(cDevice);
    // Bytes per location and address step differ by family. A 14-bit device has (14 + 7) / 8 = 2
    // bytes per location and steps by 1; an 8-bit one has 1 byte per location and steps by 2.
    // Either way one step covers one 16-bit instruction word.
    cBytesPerLocation = (romWidth + 7) / 8;
    cAddressStep = romWidth <= 8 ? 2 : 1;
    cExtended = (coff.cFileHdr.f_flags & F_EXTENDED) ? 1 : 0;
    cFamily = getInstSet(cDevice);
}

// Groups relocations by the address they apply to, keeping their order within one address. With
// two bytes per location, offset 6 in a section at 0x100 lands on address 0x103. The 64-bit keys
// match the walk's addresses and do not wrap at the top of the address space.
Disasm::RelocMap Disasm::makeRelocMap(const Coff::RelocList &entries, uint32_t paddr) const
{
    RelocMap relocs;
    for (const reloc &entry : entries)
        relocs[uint64_t(paddr) + entry.r_vaddr / cBytesPerLocation].push_back(entry);
    return relocs;
}

// Maps an address to the symbol-table index of its function or label in the given section. The
// walk looks up the name from that index only when it reaches the address.
std::map<uint32_t, uint32_t> Disasm::findLabels(const Coff &coff, int number)
{
    std::map<uint32_t, uint32_t> labels;
    const Coff::SymbolTbl &table = coff.cSymbolTbl;
    // Auxiliary entries occupy slots of the same table, so they are stepped over; read as symbols
    // they could yield false labels.
    for (size_t i = 0; i < table.size(); i += 1 + size_t(table[i].n_numaux)) {
        const syment &entry = table[i];
        if (entry.n_scnum == number && (isFcn(entry) || entry.n_sclass == C_LABEL))
            labels.try_emplace(entry.n_value, uint32_t(i)); // the first one wins
    }
    return labels;
}

void Disasm::disassembleSection(const Coff &coff, int number, const std::string &name, const scnhdr &header)
{
    // Creating the entries before the walk gives an empty section a place in the model, so print()
    // still shows its heading.
    std::map<int32_t, std::string> &code = cCode[name];
    std::map<int32_t, std::string> &labels = cLabels[name];
    walkSection(coff, number, name, header, [&](int32_t key, const std::string *label, const std::string &text) {
        if (label)
            labels[key] = *label;
        code[key] = text;
    });
}

// Calls emit once per instruction address, in ascending order, with the text and a label or null.
// The label pointer refers to a string reused on the next labelled address, so a receiver has to
// copy what it wants to keep.
void Disasm::walkSection(const Coff &coff, int number, const std::string &name, const scnhdr &header,
                         const Emit &emit)
{
    cSection = name;
    cSectionAddr = header.s_paddr;

    RelocMap relocs;
    auto entries = coff.cRelocInfo.find(name);
    if (entries != coff.cRelocInfo.end())
        relocs = makeRelocMap(entries->second, header.s_paddr);
    const std::map<uint32_t, uint32_t> labelAt = findLabels(coff, number);

    auto contents = coff.cRawData.find(name);
    const uint32_t size = contents == coff.cRawData.end() ? 0 : contents->second.size();
    const unsigned char *bytes = size ? contents->second.bytes() : nullptr;

    // A trailing byte that completes no word still gets an address of its
    // own, so that no byte of the section goes unlisted.
    const uint64_t locations = size / cBytesPerLocation + size % cBytesPerLocation;
    const uint64_t end = uint64_t(header.s_paddr) + locations;
    const bool trace = !cSilent && bool(Debug("Disasm::Disasm"));

    // Counts the words left of the current instruction. Starting at 1, it drops to 0 on the first
    // word, which is decoded. A two-word instruction sets it to 2, so the next word leaves 1 and
    // gets a blank line, and the word after that is decoded again. The test for 0 keeps the
    // unsigned count from wrapping to 255.
    uint8_t wordCount = 1;
    std::string labelText;
    // The 64-bit address lets a section that ends at the top of the 32-bit space finish the loop
    // instead of wrapping to 0.
    for (uint64_t address = header.s_paddr; address < end; address += cAddressStep) {
        const int32_t key = int32_t(uint32_t(address));
        auto label = labelAt.find(uint32_t(address));
        // The lookup uses the low 32 bits, so the full address is compared as well: 0x100000010
        // must not take the label of 0x10.
        const bool labelled = label != labelAt.end() && label->first == address;
        if (labelled)
            labelText = Coff::getName(coff.cSymbolTbl[label->second], coff.cStringTbl);
        const std::string *shown = labelled ? &labelText : nullptr;

        const uint64_t offset = uint64_t(cBytesPerLocation) * (address - header.s_paddr);
        const bool wholeWord = offset + 2 <= size;
        const uint16_t word = wholeWord ? getLe16(bytes + offset) : bytes[offset];
        // The second operand word is read only when both its bytes exist; decode() learns of its
        // absence through haveNext, as 0 is also a possible word.
        const bool haveNext = offset + 4 <= size;
        const uint16_t next = haveNext ? getLe16(bytes + offset + 2) : 0;

        if (trace)
            std::cout << "Disasm::Disasm() - section '" << name << "', addr=" << hexPrint(uint32_t(address), 3)
                      << ", inst=" << hexPrint(word, 2) << '\n';

        if (wordCount != 0 && --wordCount != 0) {
            emit(key, shown, std::string()); // second word of the instruction before
            continue;
        }
        if (!wholeWord) {
            emit(key, shown, hexPrint(word, 1));
            wordCount = 1;
            continue;
        }
        Decoded decoded = decode(coff, address, word, haveNext, next, relocs);
        emit(key, shown, decoded.text);
        wordCount = decoded.words;
    }
}

// Chooses among three texts: the bare word in hex when it is no complete instruction, the codec's
// text when no relocation applies, and symbolic() otherwise. The returned word count tells the
// walk how many words the line covers.
Disasm::Decoded Disasm::decode(const Coff &coff, uint64_t address, uint16_t word, bool haveNext, uint16_t next,
                               const RelocMap &relocs) const
{
    // Counting one word makes the walk resume at the very next one.
    if (!isOpcodeValid(word, cFamily, cExtended))
        return {hexPrint(word, 2), 1};

    const InstType type = getInstType(word, cFamily);
    const bool twoWords = hasWord2(type, cFamily) != 0;
    // Any valid word may follow: one that carries no second operand gets
    // the codec's "???" form, and is then decoded as an instruction itself.
    if (twoWords && !(haveNext && isOpcodeValid(next, cFamily, cExtended)))
        return {hexPrint(word, 2), 1};

    // One shared empty list lets the references below bind to a lasting object when an address has
    // no relocations.
    static const RelocList none;
    auto first = relocs.find(address);
    auto second = relocs.find(address + cAddressStep);
    const RelocList &atFirst = first == relocs.end() ? none : first->second;
    const RelocList &atSecond = second == relocs.end() ? none : second->second;

    // A relocation at the next address matters only if this instruction owns that word; otherwise
    // it belongs to the instruction that follows.
    if (atFirst.empty() && (!twoWords || atSecond.empty())) {
        uint8_t words = 1;
        const char *text = disasm(uint32_t(address), word, next, &words, cFamily, cExtended);
        return {text, words};
    }
    return symbolic(coff, address, type, word, next, atFirst, atSecond);
}

namespace {

void printSectionLine(std::ostream &out, const std::string &name, uint32_t paddr)
{
    out << "\nSection '" << name << "'  addr=" << hexPrint(paddr, 3) << '\n';
}

void printLine(std::ostream &out, int32_t address, const std::string *label, const std::string &text)
{
    std::string shown = label ? *label : std::string();
    // Short labels are padded to 12 columns to align the text; longer ones are shown in full and
    // push it right.
    if (shown.size() < 12)
        shown.resize(12, ' ');
    out << "  " << hexPrint(uint32_t(address), 3) << "    " << shown << ' ' << text << '\n';
}

} // namespace

// Lists sections by name, not by number, and addresses by signed key, so those from 0x80000000 up
// come first within a section.
void Disasm::print(std::ostream &out, const Coff &coff) const
{
    static const std::map<int32_t, std::string> noLabels;
    for (const auto &[name, lines] : cCode) {
        auto header = coff.cScnHdr.find(name);
        printSectionLine(out, name, header == coff.cScnHdr.end() ? 0 : header->second.s_paddr);

        auto found = cLabels.find(name);
        const std::map<int32_t, std::string> &labels = found == cLabels.end() ? noLabels : found->second;
        for (const auto &[address, text] : lines) {
            auto label = labels.find(address);
            printLine(out, address, label == labels.end() ? nullptr : &label->second, text);
        }
    }
}

// Decodes twice to avoid holding the full text: a checking pass over the object, then a pass that
// prints each line as it is produced.
void Disasm::list(std::ostream &out, const Coff &coff)
{
    Disasm disasm(coff, Checking{});
    // Set after the checking pass, so the debug trace is not printed again among the listing
    // lines.
    disasm.cSilent = true;
    // The listing's order: code sections by name, each once.
    std::map<std::string, int> sections;
    for (const auto &[number, name] : coff.cScnNum) {
        auto header = coff.cScnHdr.find(name);
        if (header != coff.cScnHdr.end() && Coff::getScnType(header->second) == Coff::text)
            sections.emplace(name, number);
    }
    for (const auto &[name, number] : sections) {
        const scnhdr &header = coff.cScnHdr.at(name);
        printSectionLine(out, name, header.s_paddr);
        auto contents = coff.cRawData.find(name);
        const uint64_t size = contents == coff.cRawData.end() ? 0 : contents->second.size();
        const uint64_t locations = size / disasm.cBytesPerLocation + size % disasm.cBytesPerLocation;
        // Addresses are keyed as signed 32-bit numbers: a section that runs
        // past 0x7FFFFFFF lists in the order of those keys, so it is built
        // whole like the model does.
        if (uint64_t(header.s_paddr) + locations > uint64_t(INT32_MAX) + 1) {
            std::map<int32_t, std::string> code;
            std::map<int32_t, std::string> labels;
            disasm.walkSection(coff, number, name, header,
                               [&](int32_t key, const std::string *label, const std::string &text) {
                                   if (label)
                                       labels[key] = *label;
                                   code[key] = text;
                               });
            for (const auto &[address, text] : code) {
                auto label = labels.find(address);
                printLine(out, address, label == labels.end() ? nullptr : &label->second, text);
            }
            continue;
        }
        // Here the keys rise with the addresses, so lines can go straight out in the same order
        // the maps would give.
        disasm.walkSection(coff, number, name, header,
                           [&out](int32_t key, const std::string *label, const std::string &text) {
                               printLine(out, key, label, text);
                           });
    }
}

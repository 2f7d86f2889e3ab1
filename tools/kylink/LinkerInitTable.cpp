// The ".cinit" table: where each initialised-data section's image lies,
// where the section lies and how many bytes it holds.
#include "Linker.h"

#include "ByteCodec.h"
#include "UtAssert.h"
#include "qdproc.h"

namespace {

// Largest number of entries the table's 2-byte count can hold.
constexpr uint32_t maxInitEntries = 0xFFFF;

} // namespace

bool Linker::isInitTableAssigned() const
{
    for (const SectionDesc &desc : cSectionDescs)
        if (desc.getName() == cInitTableName)
            return true;
    return false;
}

// One width serves all three fields of every entry: 2 bytes only if both the highest ROM and the
// highest RAM address fit in 16 bits. A ROM top of 0x1FFFF gives 4 even when RAM ends at 0xFFF.
uint32_t Linker::initFieldWidth() const
{
    return getMaxROMAddr(cDevice) <= 0xFFFF && getMaxRAMAddr(cDevice) <= 0xFFFF ? 2 : 4;
}

// Counts the data sections that are not empty. The room reserved for the table rests on this
// number, so it must skip the same sections as buildInitTable().
uint32_t Linker::initEntryCount() const
{
    uint32_t entries = 0;
    for (const ScnRecord *scn : cScn.ordered())
        if (scn->type() == Coff::data && scn->cSize != 0) {
            KY_ASSERT(scn->cHasSize);
            ++entries;
        }
    return entries;
}

uint64_t Linker::getInitTableSize() const
{
    // A 2-byte count, then three fields per entry: 3 entries of 2-byte fields make 2 + 3 * 3 * 2 =
    // 20 bytes, or 40 where a program word holds one byte.
    return getInitImageSize(2 + uint64_t(initEntryCount()) * 3 * initFieldWidth());
}

bool Linker::allocateInitTable(std::string &error)
{
    // Checked before the size is narrowed to 32 bits below, which relies on this bound.
    if (initEntryCount() > maxInitEntries) {
        error = "too many initialized data sections for the initialization table: " +
                std::to_string(initEntryCount()) + " (at most 65535).";
        return false;
    }
    // At most 65535 entries of 12 bytes, doubled: well within 32 bits.
    const uint32_t size = uint32_t(getInitTableSize());
    bool placed;
    if (const SectionDesc *desc = findSectionDesc(cInitTableName)) {
        if (!desc->getRunMemory().empty()) {
            error = "section '" + desc->getName() +
                    "' contains initialized rom data and can not have a 'RAM' memory attribute specified in the linker "
                    "command file.";
            return false;
        }
        placed = allocateRelAssigned(cCodePage, desc->getLoadMemory(), cScn.intern(cInitTableName), size, false, error);
    } else {
        placed = allocateRelUnassigned(cCodePage, cScn.intern(cInitTableName), size, false, error);
    }
    if (!placed)
        return false;
    // The symbol can take its address only now, after the table has been placed.
    cCinitSym.n_value = uint32_t(cScn.at(cInitTableName).allocatedStart());
    return true;
}

// Needs every data section and its image placed already, since the entries record their final
// addresses. The bytes are kept plain here; buildOutputRawData() later turns them into program
// words through initImage().
bool Linker::buildInitTable(std::string &error)
{
    const uint32_t width = initFieldWidth();
    std::vector<unsigned char> entries;
    uint32_t count = 0;
    for (const ScnRecord *scn : cScn.ordered()) {
        if (scn->type() != Coff::data)
            continue;
        const std::string &name = scn->cName;
        const ScnRecord &image = cScn.at(getInitImageName(name));
        KY_ASSERT(image.isPlaced() && scn->isPlaced());
        const uint64_t fields[3] = {image.allocatedStart(), scn->allocatedStart(), scn->allocatedSize()};
        // An empty section gets no entry, in step with initEntryCount().
        if (fields[2] == 0)
            continue;
        static const char *const fieldNames[3] = {"ROM start", "RAM start", "size"};
        const uint64_t limit = width == 2 ? 0xFFFF : 0xFFFFFFFF;
        for (int f = 0; f < 3; ++f)
            if (fields[f] > limit) {
                // A cut field would send the start-up code to the wrong place.
                error = "section '" + name + "' can not be entered in the initialization table: its " + fieldNames[f] +
                        " does not fit in " + std::to_string(width) + " bytes.";
                return false;
            }
        if (++count > maxInitEntries) {
            error = "too many initialized data sections for the initialization table: more than 65535.";
            return false;
        }
        for (uint64_t field : fields) {
            unsigned char bytes[4];
            // The low byte comes first, so the first `width` bytes hold the whole value once it
            // has passed the limit check: 0x1234 at width 2 is stored as 34 12.
            putLe32(bytes, uint32_t(field));
            entries.insert(entries.end(), bytes, bytes + width);
        }
    }
    // The count goes in front but is known only after the loop, so the entries are gathered
    // separately and appended here.
    std::vector<unsigned char> table(2);
    putLe16(table.data(), uint16_t(count));
    table.insert(table.end(), entries.begin(), entries.end());
    cInitTable = Data(uint32_t(table.size()), reinterpret_cast<const char *>(table.data()));
    return true;
}

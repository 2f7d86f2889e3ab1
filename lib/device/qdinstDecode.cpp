// Instruction codec, decoding, validity and encoding: a word's type is the
// pattern it matches, and a type's opcode bits are its pattern's value. The
// tables and the other phases of the codec are listed in qdinstTables.h.

#include "qdinst.h"

#include "UtAssert.h"
#include "qdinstTables.h"

#include <bit>

namespace qdinstImpl {

namespace {

// ===== Generic work on a family's tables =====================================

// The pattern a word matches, or null; the narrowest pattern wins an overlap.
const Pattern *matchPattern(const Family &family, uint16_t word)
{
    word &= family.instBits;
    const Pattern *best = nullptr;
    for (const Pattern &p : family.patterns)
        if ((word & p.mask) == p.value && (best == nullptr || std::popcount(p.mask) > std::popcount(best->mask)))
            best = &p;
    return best;
}

InstType decode(const Family &family, uint16_t word)
{
    const Pattern *p = matchPattern(family, word);
    if (p == nullptr)
        KY_ASSERT(0);
    return p->type;
}

int validate(const Family &family, uint16_t word, bool extendedMode)
{
    const Pattern *p = matchPattern(family, word);
    return p != nullptr && (!p->extended || extendedMode) ? 1 : 0;
}

void encode(const Family &family, uint16_t *word, InstType type)
{
    const Pattern &p = patternOf(family, type); // checks the type before the word is touched
    *word = static_cast<uint16_t>((*word & ~p.mask) | p.value);
}

// ===== Workers ===============================================================

InstType getInstType_MIDRO(uint16_t word) { return decode(kMidro, word); }
InstType getInstType_HIVEK(uint16_t word) { return decode(kHivek, word); }
InstType getInstType_TARNA(uint16_t word) { return decode(kTarna, word); }
InstType getInstType_ENHAR(uint16_t word) { return decode(kEnhar, word); }

int isOpcodeValid_MIDRO(uint16_t word) { return validate(kMidro, word, false); }
int isOpcodeValid_HIVEK(uint16_t word) { return validate(kHivek, word, false); }
int isOpcodeValid_TARNA(uint16_t word) { return validate(kTarna, word, false); }
int isOpcodeValid_ENHAR(uint16_t word, int extendedMode) { return validate(kEnhar, word, extendedMode != 0); }

void setInstType_MIDRO(uint16_t *word, InstType type) { encode(kMidro, word, type); }
void setInstType_HIVEK(uint16_t *word, InstType type) { encode(kHivek, word, type); }
void setInstType_TARNA(uint16_t *word, InstType type) { encode(kTarna, word, type); }
void setInstType_ENHAR(uint16_t *word, InstType type) { encode(kEnhar, word, type); }

} // namespace

} // namespace qdinstImpl

using namespace qdinstImpl;

// ===== Public operations =====================================================
// Each dispatches on the family code; any other code is a caller's error.

InstType getInstType(uint16_t word, InstSet set)
{
    switch (set) {
    case MIDRO: return getInstType_MIDRO(word);
    case HIVEK: return getInstType_HIVEK(word);
    case TARNA: return getInstType_TARNA(word);
    case ENHAR: return getInstType_ENHAR(word);
    default: KY_ASSERT(0);
    }
    return INST_NONE;
}

int isOpcodeValid(uint16_t word, InstSet set, int extendedMode)
{
    switch (set) {
    case MIDRO: return isOpcodeValid_MIDRO(word);
    case HIVEK: return isOpcodeValid_HIVEK(word);
    case TARNA: return isOpcodeValid_TARNA(word);
    case ENHAR: return isOpcodeValid_ENHAR(word, extendedMode);
    default: KY_ASSERT(0);
    }
    return 0;
}

void setInstType(uint16_t *word, InstType type, InstSet set)
{
    switch (set) {
    case MIDRO: setInstType_MIDRO(word, type); break;
    case HIVEK: setInstType_HIVEK(word, type); break;
    case TARNA: setInstType_TARNA(word, type); break;
    case ENHAR: setInstType_ENHAR(word, type); break;
    default: KY_ASSERT(0);
    }
}

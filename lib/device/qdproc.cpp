/*
 * Answers identity queries from the constant device table: an id indexes its row directly through
 * qdprocRow, which the geometry queries also use, while codes and names are searched for from the
 * first row.
 */
#include "qdproc.h"

#include "AsciiCase.h"
#include "UtAssert.h"
#include "qdprocTable.h"

namespace {

// Case-blind on ASCII letters only, so the answer never depends on the locale.
bool sameName(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (asciiUpper(*a) != asciiUpper(*b))
            return false;
    // Equal only if both strings ended together: "AB" against "ABC" leaves NUL against 'C' and
    // fails.
    return *a == *b;
}

const DeviceRecord *findByCode(uint16_t procType)
{
    // If two rows share a code, the lower id wins.
    for (int i = 0; i < kDeviceCount; ++i)
        if (kDeviceTable[i].procType == procType)
            return &kDeviceTable[i];
    return nullptr;
}

} // namespace

const DeviceRecord &qdprocRow(int id)
{
    // Id 0 must stop here, or the subtraction below would index row -1.
    if (id < 1 || id > kDeviceCount)
        KY_ASSERT(0);
    return kDeviceTable[id - 1];
}

int getInstSet(int id)
{
    return qdprocRow(id).instSet;
}

const char *getDvsProcName(int id)
{
    return qdprocRow(id).name;
}

uint16_t getDvsProcType(int id)
{
    return qdprocRow(id).procType;
}

int convertDvsProcType(uint16_t procType)
{
    const DeviceRecord *row = findByCode(procType);
    if (!row)
        KY_ASSERT(0);
    return row->id;
}

int isDvsProcTypeSupported(uint16_t procType)
{
    return findByCode(procType) ? 1 : 0;
}

int convertDvsProcName(const char *name, int &id)
{
    if (!name)
        return 0;
    for (int i = 0; i < kDeviceCount; ++i) {
        if (sameName(name, kDeviceTable[i].name)) {
            id = kDeviceTable[i].id;
            return 1;
        }
    }
    return 0;
}

/*
 * Keeps named byte streams in memory behind the storage and stream interfaces. createMemoryStorage
 * hands out a storage that maps each name to a shared byte buffer, and each stream made from it
 * holds the same buffer by shared pointer. Streams opened under one name therefore see each
 * other's writes at once, while each keeps its own position and mode. Arguments are checked before
 * any state changes, and code that may allocate runs between the KP_COM macros.
 */
#include "com/Boundary.h"
#include "com/ComObject.h"
#include "com/TaskMem.h"
#include "stg/Storage.h"
#include "stg/StreamPosition.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace kp::stg {

using namespace com;

namespace {

// The two low bits hold the access mode: 0 reads, 1 writes, 2 does both. 3 would set both write
// flags at once and is refused; higher bits are not looked at.
HRESULT checkMode(uint32_t mode)
{
    return (mode & 3u) == 3u ? STG_E_INVALIDFLAG : S_OK;
}

bool canWrite(uint32_t mode)
{
    return (mode & (STGM_WRITE | STGM_READWRITE)) != 0;
}

// A stream over bytes that its storage owns too, so they outlive it.
class MemoryStream : public IStream
{
public:
    MemoryStream(std::u16string name, std::shared_ptr<std::string> bytes, uint32_t mode)
        : cName(std::move(name)), cBytes(std::move(bytes)), cMode(mode)
    {
    }

    // Reading at or past the end succeeds with 0 bytes. With 10 bytes, position 8 and count 5, it
    // copies 2 and leaves the position at 10.
    HRESULT Read(void *buffer, uint32_t count, uint32_t *read) override
    {
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        // A seek may have left the position past the end, where the unsigned subtraction would
        // wrap to a huge count.
        const uint64_t available = cPosition < cBytes->size() ? cBytes->size() - cPosition : 0;
        const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(count, available));
        if (take)
            std::memcpy(buffer, cBytes->data() + cPosition, take);
        cPosition += take;
        if (read)
            *read = take;
        return S_OK;
    }

    // Writing past the end grows the buffer, and the resize fills the gap with zeros: 4 bytes,
    // position 10 and a 2-byte write give 12 bytes, with 4 to 9 zero.
    HRESULT Write(const void *buffer, uint32_t count, uint32_t *written) override
    {
        // Cleared first, so each failing return below reports 0 bytes written.
        if (written)
            *written = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        if (!canWrite(cMode))
            return STG_E_ACCESSDENIED;
        // The position never exceeds the cap and count has 32 bits, so this 64-bit sum cannot
        // wrap.
        if (cPosition + count > kMaxStreamBytes)
            return STG_E_WRITEFAULT;
        KP_COM_TRY
        if (cBytes->size() < cPosition + count)
            cBytes->resize(cPosition + count);
        if (count)
            std::memcpy(cBytes->data() + cPosition, buffer, count);
        // Moved only after the resize and the copy, so a failed allocation leaves bytes and
        // position unchanged.
        cPosition += count;
        if (written)
            *written = count;
        return S_OK;
        KP_COM_CATCH
    }

    // Seeking past the end is allowed up to the cap and does not grow the stream; a later write
    // does. From the end of 10 bytes, a move of -3 gives position 7.
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t *position) override
    {
        int64_t base;
        if (origin == STREAM_SEEK_SET)
            base = 0;
        else if (origin == STREAM_SEEK_CUR)
            base = static_cast<int64_t>(cPosition);
        else if (origin == STREAM_SEEK_END)
            base = static_cast<int64_t>(cBytes->size());
        else
            return STG_E_INVALIDFUNCTION;
        return moveStreamPosition(base, move, cPosition, position);
    }

    // The name is duplicated for the caller only when asked for, so a caller passing
    // STATFLAG_NONAME has nothing to free.
    HRESULT Stat(STATSTG *stat, uint32_t flags) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG();
        stat->size = cBytes->size();
        stat->mode = cMode;
        if (!(flags & STATFLAG_NONAME)) {
            stat->name = taskStrDup(cName);
            if (!stat->name)
                return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    std::u16string cName;
    std::shared_ptr<std::string> cBytes;
    uint32_t cMode;
    uint64_t cPosition = 0;
};

using MemoryStreamObject = ComObject<MemoryStream, IStream>;

class MemoryStorage : public IStorage
{
public:
    HRESULT CreateStream(const char16_t *name, uint32_t mode, IStream **stream) override
    {
        if (!stream)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        if (!name || !isValidStreamName(name))
            return STG_E_INVALIDNAME;
        if (failed(checkMode(mode)))
            return STG_E_INVALIDFLAG;
        KP_COM_TRY
        auto bytes = std::make_shared<std::string>();
        // Puts a new buffer under the name instead of emptying the old one, so streams already
        // open on the old buffer keep their bytes.
        cStreams[name] = bytes;
        *stream = MemoryStreamObject::create(name, bytes, mode | STGM_CREATE).detach();
        return S_OK;
        KP_COM_CATCH
    }

    // The new stream starts at position 0 and shares the stored buffer, so it sees what other
    // streams on it have written.
    HRESULT OpenStream(const char16_t *name, uint32_t mode, IStream **stream) override
    {
        if (!stream)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        if (!name || !isValidStreamName(name))
            return STG_E_INVALIDNAME;
        if (failed(checkMode(mode)))
            return STG_E_INVALIDFLAG;
        KP_COM_TRY
        const auto found = cStreams.find(name);
        if (found == cStreams.end())
            return STG_E_FILENOTFOUND;
        *stream = MemoryStreamObject::create(name, found->second, mode).detach();
        return S_OK;
        KP_COM_CATCH
    }

private:
    std::map<std::u16string, std::shared_ptr<std::string>> cStreams;
};

} // namespace

// Length is counted in UTF-16 units, so a character outside the basic plane takes two of the 31.
// Separators and dot names are refused because a folder storage uses the same names for its files.
bool isValidStreamName(const std::u16string &name)
{
    if (name.empty() || name.size() > 31 || name == u"." || name == u"..")
        return false;
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return false;
    return true;
}

HRESULT createMemoryStorage(IStorage **storage)
{
    if (!storage)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    KP_COM_TRY
    *storage = ComObject<MemoryStorage, IStorage>::create().detach();
    return S_OK;
    KP_COM_CATCH
}

} // namespace kp::stg

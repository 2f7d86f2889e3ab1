#ifndef KP_STG_STORAGE_H
#define KP_STG_STORAGE_H

#include "com/Unknown.h"

#include <cstdint>
#include <string>

namespace kp::stg {

using com::HRESULT;

// Access and creation flags of streams, as hosts pass them.
constexpr uint32_t STGM_READ = 0x0;
constexpr uint32_t STGM_WRITE = 0x1;
constexpr uint32_t STGM_READWRITE = 0x2;
constexpr uint32_t STGM_SHARE_EXCLUSIVE = 0x10;
constexpr uint32_t STGM_CREATE = 0x1000;

// Where a seek counts from.
constexpr uint32_t STREAM_SEEK_SET = 0;
constexpr uint32_t STREAM_SEEK_CUR = 1;
constexpr uint32_t STREAM_SEEK_END = 2;

constexpr uint32_t STATFLAG_DEFAULT = 0;
constexpr uint32_t STATFLAG_NONAME = 1;
constexpr uint32_t STGTY_STREAM = 2;

struct STATSTG
{
    char16_t *name = nullptr; // task memory the caller frees; null with STATFLAG_NONAME
    uint32_t type = STGTY_STREAM;
    uint64_t size = 0;
    uint32_t mode = 0;
};

struct IStream : com::IUnknown
{
    static constexpr com::IID cIid = com::makeGuid("{9CEC8AC1-CB8C-443C-A59E-620F9886AF1A}");

    // Reads up to `count` bytes; fewer (and S_OK) at the end of the stream.
    virtual HRESULT Read(void *buffer, uint32_t count, uint32_t *read) = 0;
    virtual HRESULT Write(const void *buffer, uint32_t count, uint32_t *written) = 0;
    virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t *position) = 0;
    virtual HRESULT Stat(STATSTG *stat, uint32_t flags) = 0;

protected:
    ~IStream() = default;
};

struct IStorage : com::IUnknown
{
    static constexpr com::IID cIid = com::makeGuid("{744D048B-69ED-4D5B-B790-B460ABB84763}");

    // Creates a stream, replacing one of that name (STGM_CREATE is implied).
    virtual HRESULT CreateStream(const char16_t *name, uint32_t mode, IStream **stream) = 0;
    // Opens an existing stream; STG_E_FILENOTFOUND when there is none.
    virtual HRESULT OpenStream(const char16_t *name, uint32_t mode, IStream **stream) = 0;

protected:
    ~IStorage() = default;
};

// A storage held in memory, empty at first.
HRESULT createMemoryStorage(IStorage **storage);
// A storage kept in a folder, one file per stream named as the stream.
// With `create` the folder is made when missing; without it a missing
// folder gives STG_E_PATHNOTFOUND.
HRESULT openFolderStorage(const std::string &folder, bool create, IStorage **storage);

// Stream names: 1 to 31 characters, no control characters and none of
// "/", "\", ":", "!"; neither "." nor "..". STG_E_INVALIDNAME otherwise.
bool isValidStreamName(const std::u16string &name);

} // namespace kp::stg

#endif

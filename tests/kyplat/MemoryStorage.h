#ifndef KY_TEST_MEMORYSTORAGE_H
#define KY_TEST_MEMORYSTORAGE_H

#include "com/ComPtr.h"
#include "stg/Storage.h"

#include <cstdint>
#include <string>

namespace kytest {

// A storage in memory holding one stream, `name`, with the bytes given, as a
// host hands it to a component to load; null where either cannot be made.
inline kp::com::ComPtr<kp::stg::IStorage> memoryStorageWith(const char16_t *name, const std::string &bytes)
{
    kp::com::ComPtr<kp::stg::IStorage> storage;
    kp::com::ComPtr<kp::stg::IStream> stream;
    if (!kp::com::succeeded(kp::stg::createMemoryStorage(storage.put())) ||
        !kp::com::succeeded(storage->CreateStream(name, kp::stg::STGM_WRITE, stream.put())))
        return nullptr;
    uint32_t written = 0;
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
    return storage;
}

} // namespace kytest

#endif

#ifndef KY_DATA_H
#define KY_DATA_H

#include <cstdint>
#include <memory>
#include <ostream>

// A byte buffer with value semantics: the contents of one section. A
// buffer of size 0 never holds storage.
//
// Copies share their bytes until one of them asks for writable bytes, and
// a buffer may view bytes that another object owns (a section read from a
// file image keeps the image alive and shares it). Zero bytes cost no
// memory until something writes into them: large zero buffers are fresh
// anonymous pages, which the system supplies only when touched.
class Data
{
public:
    Data() = default;
    Data(uint32_t size, const char *source);
    explicit Data(uint32_t size);
    // Views `size` bytes at `bytes`, which `owner` keeps alive; they are
    // copied only when written.
    Data(uint32_t size, const unsigned char *bytes, std::shared_ptr<const void> owner);
    Data(const Data &other) = default;
    Data(Data &&other) noexcept;
    Data &operator=(const Data &other) = default;
    Data &operator=(Data &&other) noexcept;

    // Writable bytes: a buffer that shares its bytes takes a copy of its own
    // first.
    unsigned char *bytes();
    const unsigned char *bytes() const { return cBytes; }
    uint32_t size() const { return cSize; }

    void append(const Data &other);
    void print(std::ostream &out) const;

private:
    // Fresh storage of `size` bytes; zero-filled only when asked.
    void allocate(uint32_t size, bool zero);

    uint32_t cSize = 0;
    const unsigned char *cBytes = nullptr;  // null exactly when cSize is 0
    std::shared_ptr<const void> cOwner;     // keeps cBytes alive
    bool cWritable = false;                 // cBytes is storage of our own
};

#endif

/*
 * Holds a run of bytes as a pointer, a size and a shared owner that keeps the storage alive,
 * whether the storage was allocated here or belongs to someone else. Constructors either fill new
 * storage through allocate() or adopt bytes with their owner. Writing goes through the non-const
 * bytes(), which first makes a private copy if the storage is shared or not writable. append()
 * builds a new block and moves it in, leaving the old storage to its other holders.
 */
#include "Data.h"

#include <cstring>
#include <sys/mman.h>

#include "UtAssert.h"

namespace {

// From this size on storage comes straight from the system as anonymous
// pages: zero, and costing no memory until written.
constexpr uint32_t PAGE_STORAGE = 64 * 1024;

// Serves as the owner object for mapped storage: when the last shared pointer to it goes, the
// pages are unmapped. Copying is barred because two copies would unmap the same range twice.
class Pages
{
public:
    Pages(void *start, size_t length) : cStart(start), cLength(length) {}
    Pages(const Pages &) = delete;
    Pages &operator=(const Pages &) = delete;
    ~Pages() { munmap(cStart, cLength); }

private:
    void *cStart;
    size_t cLength;
};

} // namespace

Data::Data(uint32_t size, const char *source)
{
    if (size) {
        allocate(size, false);
        std::memcpy(const_cast<unsigned char *>(cBytes), source, size);
    }
}

Data::Data(uint32_t size)
{
    if (size)
        allocate(size, true);
}

// Adopts the bytes without copying, so they must stay valid for as long as the owner lives. With
// size zero the owner is not kept.
Data::Data(uint32_t size, const unsigned char *bytes, std::shared_ptr<const void> owner)
{
    if (size) {
        cSize = size;
        cBytes = bytes;
        cOwner = std::move(owner);
    }
}

Data::Data(Data &&other) noexcept
    : cSize(other.cSize), cBytes(other.cBytes), cOwner(std::move(other.cOwner)), cWritable(other.cWritable)
{
    other.cSize = 0;
    other.cBytes = nullptr;
    other.cWritable = false;
}

Data &Data::operator=(Data &&other) noexcept
{
    // Without this test, moving an object onto itself would end with its own size and pointer
    // cleared.
    if (this != &other) {
        cSize = other.cSize;
        cBytes = other.cBytes;
        cOwner = std::move(other.cOwner);
        cWritable = other.cWritable;
        other.cSize = 0;
        other.cBytes = nullptr;
        other.cWritable = false;
    }
    return *this;
}

void Data::allocate(uint32_t size, bool zero)
{
    // The zero flag is not needed on this branch, since anonymous pages read as zero anyway.
    if (size >= PAGE_STORAGE) {
        void *start = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        KY_ASSERT(start != MAP_FAILED);
        cOwner = std::make_shared<Pages>(start, size);
        cBytes = static_cast<const unsigned char *>(start);
    } else {
        std::shared_ptr<unsigned char[]> storage(zero ? new unsigned char[size]() : new unsigned char[size]);
        cBytes = storage.get();
        cOwner = std::move(storage);
    }
    cSize = size;
    cWritable = true;
}

unsigned char *Data::bytes()
{
    if (cSize && (!cWritable || cOwner.use_count() > 1)) {
        const unsigned char *shared = cBytes;
        // Holds the old storage through the copy; allocate() replaces cOwner, which could
        // otherwise free the bytes still to be read.
        std::shared_ptr<const void> keep = std::move(cOwner);
        allocate(cSize, false);
        std::memcpy(const_cast<unsigned char *>(cBytes), shared, cSize);
    }
    return const_cast<unsigned char *>(cBytes);
}

void Data::append(const Data &other)
{
    if (other.cSize == 0)
        return;
    // Summed in 64 bits because a 32-bit sum would wrap: 0xFFFFFFF0 plus 0x20 would come out as
    // 0x10.
    KY_ASSERT(uint64_t(cSize) + other.cSize <= 0xFFFFFFFFu);
    // Both sources stay untouched until the final move, so appending an object to itself doubles
    // it correctly.
    Data joined;
    joined.allocate(cSize + other.cSize, false);
    unsigned char *to = const_cast<unsigned char *>(joined.cBytes);
    if (cSize)
        std::memcpy(to, cBytes, cSize);
    std::memcpy(to + cSize, other.cBytes, other.cSize);
    *this = std::move(joined);
}

void Data::print(std::ostream &out) const
{
    // Built a line at a time: a line holds 32 bytes in groups of four, the
    // groups apart by a blank, and a line followed by more bytes ends in one.
    static const char digits[] = "0123456789abcdef";
    // Room for 64 digits, 7 blanks between groups, 1 trailing blank and the newline.
    char line[32 * 2 + 8 + 1];
    size_t used = 0;
    for (uint32_t i = 0; i < cSize; ++i) {
        if (i > 0 && i % 4 == 0)
            line[used++] = ' ';
        if (i > 0 && i % 32 == 0) {
            line[used++] = '\n';
            out.write(line, std::streamsize(used));
            used = 0;
        }
        line[used++] = digits[cBytes[i] >> 4];
        line[used++] = digits[cBytes[i] & 0xF];
    }
    // Ends the last line, which may be partly filled; empty data prints just this newline.
    line[used++] = '\n';
    out.write(line, std::streamsize(used));
}

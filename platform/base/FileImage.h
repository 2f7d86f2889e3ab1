#ifndef KY_FILEIMAGE_H
#define KY_FILEIMAGE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

// Unmaps the pages of a FileImage.
struct FileImagePages
{
    void operator()(unsigned char *start) const;
    uint64_t cLength = 0;
};

// The bytes of an input file read once into memory, from which readers
// decode with every position checked against size(). Shared: views of its
// bytes (section contents, library members) keep it alive.
//
// Read, not mapped: a file that another process cuts short meanwhile only
// makes the image shorter, where a mapping would fault on the lost pages.
// Bytes that the system failed to read are marked, so a reader fails on
// exactly the parts that lie on them, as if it had read each part itself.
class FileImage
{
public:
    // The stream's bytes from `offset` to its end (an offset past the end
    // gives an empty image). The stream's position is left anywhere.
    static std::shared_ptr<const FileImage> read(FILE *stream, uint64_t offset);

    const unsigned char *data() const { return cBytes.get(); }
    uint64_t size() const { return cSize; }
    // True when the `count` bytes at `pos` lie inside the image and were read.
    bool readable(uint64_t pos, uint64_t count) const;

private:
    bool readPiece(FILE *stream, uint64_t from, uint64_t at, uint64_t count, uint64_t piece);

    std::unique_ptr<unsigned char[], FileImagePages> cBytes;
    uint64_t cSize = 0;
    std::vector<std::pair<uint64_t, uint64_t>> cUnread;  // [start, end) that failed to read, ascending
};

#endif

#ifndef KY_FILEIMAGE_H
#define KY_FILEIMAGE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Gives back the bytes of a FileImage: unmaps its pages, or frees the heap
// buffer of a small file.
struct FileImagePages
{
    void operator()(unsigned char *start) const;
    uint64_t cLength = 0;
    bool cHeap = false;
};

struct FileImageGuard;

// The bytes of an input file in memory, from which readers decode with
// every position checked against size(). Shared: views of its bytes
// (section contents, library members) keep it alive.
//
// A large regular file is mapped (private, read-only): its bytes are never
// copied, and pages that are decoded and no longer needed can be handed
// back. A file that another process cuts short meanwhile does not crash the
// program: the lost pages read as zero bytes and are marked unreadable, so
// a reader that checks readable() again after decoding a part fails on it
// as if the part were missing. Anything else is read once, and bytes that
// the system failed to read are marked in the same way.
class FileImage
{
public:
    FileImage() = default;
    FileImage(const FileImage &) = delete;
    FileImage &operator=(const FileImage &) = delete;
    ~FileImage();

    // The stream's bytes from `offset` to its end (an offset past the end
    // gives an empty image). The stream's position is left anywhere.
    static std::shared_ptr<const FileImage> read(FILE *stream, uint64_t offset);
    // A whole named input, opened by the rules of openInputFile (a regular
    // file only, noted as an input of the run); null when it cannot be
    // opened.
    static std::shared_ptr<const FileImage> load(const std::string &name);

    const unsigned char *data() const { return cBytes; }
    uint64_t size() const { return cSize; }
    // True when the `count` bytes at `pos` lie inside the image and could
    // be read (so far: a mapped file may still be cut short later).
    bool readable(uint64_t pos, uint64_t count) const;
    // Hints that the bytes at `pos` are about to be read in one sweep.
    void prefetch(uint64_t pos, uint64_t count) const;
    // Hints that the bytes at `pos` have been decoded and are not needed
    // soon; they stay readable. Frees the memory of a mapped file's pages
    // that lie wholly inside, which come back from the file if read again.
    void release(uint64_t pos, uint64_t count) const;

private:
    bool map(int fd, uint64_t offset, uint64_t length);
    // Reads a small file whole into a buffer of its own; false when a read
    // fails (the image is then unusable).
    bool readSmall(int fd, uint64_t offset, uint64_t wanted);
    bool readPiece(FILE *stream, uint64_t from, uint64_t at, uint64_t count, uint64_t piece);

    const unsigned char *cBytes = nullptr;
    uint64_t cSize = 0;
    std::unique_ptr<unsigned char[], FileImagePages> cPages;  // the buffer or the mapping
    FileImageGuard *cGuard = nullptr;                         // set for a mapped file
    std::vector<std::pair<uint64_t, uint64_t>> cUnread;      // [start, end) that failed to read, ascending
};

#endif

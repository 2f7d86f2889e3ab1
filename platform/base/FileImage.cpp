#include "FileImage.h"

#include <algorithm>
#include <sys/mman.h>
#include <sys/types.h>

#include "UtAssert.h"

namespace {

constexpr uint64_t CHUNK = 1024 * 1024;

} // namespace

std::shared_ptr<const FileImage> FileImage::read(FILE *stream, uint64_t offset)
{
    auto image = std::make_shared<FileImage>();
    // Seeking also writes out what the stream may still hold in its buffer.
    if (fseeko(stream, 0, SEEK_END) != 0)
        return image;
    const off_t end = ftello(stream);
    if (end <= 0 || uint64_t(end) <= offset)
        return image;
    const uint64_t wanted = uint64_t(end) - offset;
    // Fresh pages, set up in one go rather than one fault at a time as the
    // read first touches them.
    void *start = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    KY_ASSERT(start != MAP_FAILED);
    image->cBytes = std::unique_ptr<unsigned char[], FileImagePages>(static_cast<unsigned char *>(start), FileImagePages{wanted});
    image->cSize = wanted;
    for (uint64_t at = 0; at < wanted; at += CHUNK) {
        // A file cut short meanwhile ends the image where it now ends.
        if (!image->readPiece(stream, offset, at, std::min(CHUNK, wanted - at), CHUNK))
            break;
    }
    while (!image->cUnread.empty() && image->cUnread.back().first >= image->cSize)
        image->cUnread.pop_back();
    return image;
}

// Reads `count` bytes at image position `at`; false at the end of the file.
// A read error splits the piece into smaller ones down to single bytes, and
// the bytes that still fail are marked as unread.
bool FileImage::readPiece(FILE *stream, uint64_t from, uint64_t at, uint64_t count, uint64_t piece)
{
    if (fseeko(stream, off_t(from + at), SEEK_SET) == 0) {
        const size_t got = std::fread(cBytes.get() + at, 1, count, stream);
        if (got == count)
            return true;
        if (!std::ferror(stream)) {
            cSize = at + got;
            return false;
        }
        std::clearerr(stream);
    }
    if (piece == 1) {
        if (!cUnread.empty() && cUnread.back().second == at)
            cUnread.back().second = at + 1;
        else
            cUnread.emplace_back(at, at + 1);
        return true;
    }
    const uint64_t smaller = piece > 4096 ? 4096 : 1;
    for (uint64_t part = 0; part < count; part += smaller)
        if (!readPiece(stream, from, at + part, std::min(smaller, count - part), smaller))
            return false;
    return true;
}

void FileImagePages::operator()(unsigned char *start) const
{
    munmap(start, cLength);
}

bool FileImage::readable(uint64_t pos, uint64_t count) const
{
    if (pos > cSize || count > cSize - pos)
        return false;
    // The first unread range that ends after pos must start at or after the end.
    auto range = std::upper_bound(cUnread.begin(), cUnread.end(), pos,
                                  [](uint64_t p, const std::pair<uint64_t, uint64_t> &r) { return p < r.second; });
    return range == cUnread.end() || range->first >= pos + count;
}

#include "FileImage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "InputFile.h"
#include "UtAssert.h"

// The pages of one mapped file, as the bus-error handler sees them: a
// fault inside [cStart, cEnd) means the file lost that page.
struct FileImageGuard
{
    std::atomic<uintptr_t> cStart{0};  // 0: the guard is free
    std::atomic<uintptr_t> cEnd{0};
    std::atomic<uintptr_t> cLost{0};   // the first page found lost; cEnd while none is
};

namespace {

constexpr uint64_t CHUNK = 1024 * 1024;

// Smaller files are read: for them a mapping saves nothing worth its
// system calls and its guard.
constexpr uint64_t MAP_MIN = 64 * 1024;

// Mapped files at one time; further ones are read.
constexpr size_t GUARDS = 1024;

FileImageGuard gGuards[GUARDS];
struct sigaction gPrevious;
uintptr_t gPageSize = 4096;
std::once_flag gInstalled;

// A page of a mapped file that another process cut short meanwhile: the
// access gets a zero page in its place, which the image marks as lost.
// Any other bus error goes to the previous action when the access repeats.
void onBusError(int, siginfo_t *info, void *)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (FileImageGuard &guard : gGuards) {
        const uintptr_t start = guard.cStart.load(std::memory_order_acquire);
        if (start == 0 || at < start || at >= guard.cEnd.load(std::memory_order_acquire))
            continue;
        const uintptr_t page = at & ~(gPageSize - 1);
        void *zero = mmap(reinterpret_cast<void *>(page), gPageSize, PROT_READ,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zero == MAP_FAILED)
            break;
        uintptr_t lost = guard.cLost.load(std::memory_order_acquire);
        while (page < lost && !guard.cLost.compare_exchange_weak(lost, page, std::memory_order_acq_rel)) {
        }
        return;
    }
    sigaction(SIGBUS, &gPrevious, nullptr);
}

void installHandler()
{
    gPageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    struct sigaction action = {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &gPrevious);
}

FileImageGuard *claimGuard(uintptr_t start, uintptr_t end)
{
    for (FileImageGuard &guard : gGuards) {
        uintptr_t free = 0;
        if (guard.cStart.compare_exchange_strong(free, start, std::memory_order_acq_rel)) {
            guard.cEnd.store(end, std::memory_order_release);
            guard.cLost.store(end, std::memory_order_release);
            return &guard;
        }
    }
    return nullptr;
}

} // namespace

std::shared_ptr<const FileImage> FileImage::read(FILE *stream, uint64_t offset)
{
    auto image = std::make_shared<FileImage>();
    // A regular file is as long as the system says, once the stream has
    // written out what it may still hold; anything else is measured by
    // seeking to its end, which writes it out too. A link opens thousands
    // of small files: the first way asks the system once where the second
    // seeks and reads.
    const int fd = fileno(stream);
    struct stat info = {};
    off_t end = -1;
    if (fd >= 0 && std::fflush(stream) == 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        end = info.st_size;
    else if (fseeko(stream, 0, SEEK_END) == 0)
        end = ftello(stream);
    if (end <= 0 || uint64_t(end) <= offset)
        return image;
    const uint64_t wanted = uint64_t(end) - offset;
    if (wanted >= MAP_MIN && S_ISREG(info.st_mode) && info.st_size == end && image->map(fd, offset, wanted))
        return image;

    if (wanted < MAP_MIN) {
        if (fd >= 0 && image->readSmall(fd, offset, wanted))
            return image;
        // No descriptor, or a read error: the piecewise reads below mark
        // what cannot be read.
        if (!image->cPages)
            image->cPages = std::unique_ptr<unsigned char[], FileImagePages>(new unsigned char[wanted],
                                                                             FileImagePages{wanted, true});
        image->cBytes = image->cPages.get();
        image->cSize = wanted;
    } else {
        // Fresh pages, set up in one go rather than one fault at a time as
        // the read first touches them.
        void *start =
            mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        KY_ASSERT(start != MAP_FAILED);
        image->cPages = std::unique_ptr<unsigned char[], FileImagePages>(static_cast<unsigned char *>(start),
                                                                         FileImagePages{wanted});
        image->cBytes = image->cPages.get();
        image->cSize = wanted;
    }
    for (uint64_t at = 0; at < wanted; at += CHUNK) {
        // A file cut short meanwhile ends the image where it now ends.
        if (!image->readPiece(stream, offset, at, std::min(CHUNK, wanted - at), CHUNK))
            break;
    }
    while (!image->cUnread.empty() && image->cUnread.back().first >= image->cSize)
        image->cUnread.pop_back();
    return image;
}

std::shared_ptr<const FileImage> FileImage::load(const std::string &name)
{
    uint64_t size = 0;
    const int fd = openInputDescriptor(name, size);
    if (fd < 0)
        return nullptr;
    if (size > 0 && size < MAP_MIN) {
        // Most inputs of a link: open, one read, close.
        auto image = std::make_shared<FileImage>();
        if (image->readSmall(fd, 0, size)) {
            close(fd);
            return image;
        }
    }
    FILE *stream = openInputStream(fd);
    if (!stream)
        return nullptr;
    auto image = read(stream, 0);
    std::fclose(stream);
    return image;
}

bool FileImage::readSmall(int fd, uint64_t offset, uint64_t wanted)
{
    // Heap memory that earlier work has touched already, and the bytes read
    // straight into it rather than through a stream's buffer.
    cPages = std::unique_ptr<unsigned char[], FileImagePages>(new unsigned char[wanted], FileImagePages{wanted, true});
    cBytes = cPages.get();
    cSize = wanted;
    uint64_t at = 0;
    while (at < wanted) {
        const ssize_t got = pread(fd, cPages.get() + at, wanted - at, off_t(offset + at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // The end of a file cut short meanwhile ends the image there.
        if (got == 0) {
            cSize = at;
            return true;
        }
        at += uint64_t(got);
    }
    return true;
}

bool FileImage::map(int fd, uint64_t offset, uint64_t length)
{
    std::call_once(gInstalled, installHandler);
    const uint64_t lead = offset % gPageSize;
    const uint64_t total = lead + length;
    void *start = mmap(nullptr, total, PROT_READ, MAP_PRIVATE, fd, off_t(offset - lead));
    if (start == MAP_FAILED)
        return false;
    const uintptr_t first = reinterpret_cast<uintptr_t>(start);
    cGuard = claimGuard(first, first + total);
    if (!cGuard) {
        munmap(start, total);
        return false;
    }
    cPages = std::unique_ptr<unsigned char[], FileImagePages>(static_cast<unsigned char *>(start),
                                                             FileImagePages{total});
    cBytes = cPages.get() + lead;
    cSize = length;
    return true;
}

FileImage::~FileImage()
{
    // No access can fault while the image goes away; the pages are unmapped
    // right after.
    if (cGuard)
        cGuard->cStart.store(0, std::memory_order_release);
}

// Reads `count` bytes at image position `at`; false at the end of the file.
// A read error splits the piece into smaller ones down to single bytes, and
// the bytes that still fail are marked as unread.
bool FileImage::readPiece(FILE *stream, uint64_t from, uint64_t at, uint64_t count, uint64_t piece)
{
    if (fseeko(stream, off_t(from + at), SEEK_SET) == 0) {
        const size_t got = std::fread(cPages.get() + at, 1, count, stream);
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
    if (cHeap)
        delete[] start;
    else
        munmap(start, cLength);
}

bool FileImage::readable(uint64_t pos, uint64_t count) const
{
    if (pos > cSize || count > cSize - pos)
        return false;
    if (cGuard)
        return reinterpret_cast<uintptr_t>(cBytes) + pos + count <= cGuard->cLost.load(std::memory_order_acquire);
    // The first unread range that ends after pos must start at or after the end.
    auto range = std::upper_bound(cUnread.begin(), cUnread.end(), pos,
                                  [](uint64_t p, const std::pair<uint64_t, uint64_t> &r) { return p < r.second; });
    return range == cUnread.end() || range->first >= pos + count;
}

void FileImage::prefetch(uint64_t pos, uint64_t count) const
{
#ifdef MADV_POPULATE_READ
    // A small part costs fewer faults than the call.
    if (!cGuard || pos >= cSize || count < MAP_MIN)
        return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(cBytes) + pos) & ~(gPageSize - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(cBytes) + pos + std::min(count, cSize - pos);
    // Pages the file no longer has are left to the handler; nothing to report.
    madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_READ);
#else
    (void)pos;
    (void)count;
#endif
}

void FileImage::release(uint64_t pos, uint64_t count) const
{
    if (!cGuard || pos >= cSize)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(cBytes) + pos;
    const uintptr_t from = (start + gPageSize - 1) & ~(gPageSize - 1);
    const uintptr_t to = (start + std::min(count, cSize - pos)) & ~(gPageSize - 1);
    if (from < to)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

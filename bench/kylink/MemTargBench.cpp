// Carves a memory into n holes of mixed sizes (1 to 32 locations, with a
// one-location absolute section between each two), then places n relocatable
// sections of 1 to 24 bytes into it by best fit, a quarter of them at an
// alignment of 2. Prints the time of both phases for n = 5,000 to 40,000
// (the best of several rounds) and how the total grows when n doubles; a
// near-linear allocator stays close to 2. For scale, the place phase is then
// timed on a plain list sorted before every allocation, for small n only.
// Exit status 1 when 20,000 allocations grow by more than 2.5 over 10,000.
//
//   memtarg_bench [rounds]

#include "MemTarg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

struct Timing {
    double carve;
    double place;
    size_t placed;
    size_t holesLeft;
};

Timing run(uint32_t n)
{
    std::vector<uint32_t> sizes(n);
    uint64_t total = 0;
    for (uint32_t i = 0; i < n; ++i) {
        sizes[i] = 1 + (i * 7919u) % 32;
        total += sizes[i] + 1;
    }
    Memory memory("bank", 0, uint32_t(total - 1), ram, false, true, "0");
    std::string err;
    if (!memory.setRangeWidths(8, err)) {
        std::fprintf(stderr, "%s\n", err.c_str());
        std::exit(2);
    }
    // Built by appending: "s" + std::to_string trips a false warning of g++ 12 at -O2.
    auto name = [](char kind, uint32_t i) {
        std::string text(1, kind);
        return text.append(std::to_string(i));
    };

    auto t0 = std::chrono::steady_clock::now();
    uint32_t at = 0;
    for (uint32_t i = 0; i < n; ++i) {
        at += sizes[i];
        memory.allocateAbsSection(name('w', i), at, 1, false);
        at += 1;
    }
    auto t1 = std::chrono::steady_clock::now();
    std::mt19937 random(n);
    size_t placed = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t length = 1 + random() % 24;
        uint16_t alignment = random() % 4 == 0 ? 2 : 1;
        if (!memory.canFit(length, alignment))
            continue;
        memory.allocateSection(name('s', i), length, false, alignment);
        ++placed;
    }
    auto t2 = std::chrono::steady_clock::now();
    size_t holes = 0;
    memory.fillHoles([](void *user, const std::string &, uint32_t, uint32_t, const std::string &) {
        ++*static_cast<size_t *>(user);
    }, &holes);
    return {std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count(), placed,
            holes};
}

// The same run on a plain list that is selection-sorted by size before every
// allocation, as a measure of what the tree saves.
double runPlainList(uint32_t n)
{
    struct Hole {
        uint64_t start, size;
    };
    std::vector<Hole> holes;
    uint64_t at = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t size = 1 + (i * 7919u) % 32;
        holes.push_back({at, size});
        at += size + 1;
    }
    std::mt19937 random(n);
    auto t0 = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t length = 1 + random() % 24;
        uint64_t alignment = random() % 4 == 0 ? 2 : 1;
        std::vector<Hole> sorted;
        while (!holes.empty()) {
            size_t smallest = 0;
            for (size_t k = 1; k < holes.size(); ++k)
                if (holes[k].size < holes[smallest].size)
                    smallest = k;
            sorted.push_back(holes[smallest]);
            holes.erase(holes.begin() + long(smallest));
        }
        holes = sorted;
        for (size_t k = 0; k < holes.size(); ++k) {
            uint64_t start = (holes[k].start + alignment - 1) / alignment * alignment;
            if (start + length > holes[k].start + holes[k].size)
                continue;
            Hole hole = holes[k];
            holes.erase(holes.begin() + long(k));
            if (start != hole.start)
                holes.push_back({hole.start, start - hole.start});
            if (start + length != hole.start + hole.size)
                holes.push_back({start + length, hole.start + hole.size - start - length});
            break;
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char **argv)
{
    // Keep freed memory in the process: otherwise every run pays again for
    // the pages of the one before, which is no cost of the allocator.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const uint32_t counts[] = {5000, 10000, 20000, 40000};
    const size_t sizes = std::size(counts);
    std::vector<Timing> best(sizes, Timing{1e9, 1e9, 0, 0});
    // The sizes take turns within each round, so a change in the machine's
    // load falls on all of them alike; each keeps its fastest round.
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < sizes; ++i) {
            // Repeated so that every n does the same total work and lasts
            // long enough to time on a busy machine.
            const uint32_t n = counts[i];
            const uint32_t repeats = std::max(1u, 80000 / n);
            Timing sum{0, 0, 0, 0};
            for (uint32_t k = 0; k < repeats; ++k) {
                Timing t = run(n);
                sum = {sum.carve + t.carve / repeats, sum.place + t.place / repeats, t.placed, t.holesLeft};
            }
            if (sum.carve + sum.place < best[i].carve + best[i].place)
                best[i] = sum;
        }
    }
    std::printf("%8s %12s %12s %10s %10s %12s %8s\n", "n", "carve s", "place s", "placed", "holes", "ns/alloc", "growth");
    for (size_t i = 0; i < sizes; ++i) {
        const Timing &t = best[i];
        double growth = i == 0 ? 0 : (t.carve + t.place) / (best[i - 1].carve + best[i - 1].place);
        std::printf("%8u %12.4f %12.4f %10zu %10zu %12.0f %8.2f\n", counts[i], t.carve, t.place, t.placed, t.holesLeft,
                    1e9 * (t.carve + t.place) / (counts[i] + t.placed), growth);
    }
    std::printf("\nplain list, selection-sorted before every allocation (place phase only):\n");
    for (uint32_t n : {500u, 1000u, 2000u})
        std::printf("%8u %12.4f s\n", n, runPlainList(n));
    double growth = (best[2].carve + best[2].place) / (best[1].carve + best[1].place);
    return growth <= 2.5 ? 0 : 1;
}

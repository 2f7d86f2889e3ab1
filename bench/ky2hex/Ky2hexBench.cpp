// Times ky2hex converting a 2 MB program image to INHX32 against srec_cat
// converting the same bytes from a binary file to Intel HEX, side by side in
// one run. Both write 16 data bytes per record. Exit status 1 when ky2hex is
// the slower of the two.
//
//   ky2hex_bench [repetitions]

#include "Coff.h"
#include "UtError.h"

#include "SearchPath.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const uint32_t imageSize = 2 * 1024 * 1024;

// Runs the program with its output thrown away; the wall time in seconds, or
// a negative value when it failed.
double timeRun(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto stop = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(stop - start).count();
}

// A linked object for a device with 16-bit program words: one code section
// of the whole image from word 0, so the hex file crosses 32 pages of 64 KB.
bool writeObject(const std::string &name, const std::vector<char> &bytes)
{
    Coff coff;
    coff.cName = name;
    coff.cFileHdr.f_magic = COFF_MAGIC;
    coff.cFileHdr.f_opthdr = OPTHSZ;
    coff.cFileHdr.f_flags = F_EXEC;
    coff.cOptHdr.magic = OPTMAGIC;
    coff.cOptHdr.vstamp = OPTVSTAMP;
    coff.cOptHdr.proc_type = 0x2550;
    coff.cOptHdr.rom_width_bits = 16;
    coff.cOptHdr.ram_width_bits = 8;
    scnhdr header;
    Coff::setName(header, coff.cStringTbl, ".code");
    header.s_flags = STYP_TEXT | STYP_ABS;
    coff.cScnNum[1] = ".code";
    coff.cScnHdr[".code"] = header;
    coff.cRawData[".code"] = Data(uint32_t(bytes.size()), bytes.data());
    return coff.preWrite() && coff.write();
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Figures
{
    double median;
    double best;
};

Figures summarise(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

} // namespace

int main(int argc, char **argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::string ky2hex = std::string(KY_BENCH_BIN_DIR) + "/ky2hex";
    const std::string srecCat = findOnPath("srec_cat");
    if (srecCat.empty()) {
        std::cerr << "srec_cat not found; install the Debian package srecord\n";
        return 2;
    }

    char folderPattern[] = "/tmp/ky2hex-bench-XXXXXX";
    if (!mkdtemp(folderPattern)) {
        std::cerr << "cannot make a temporary folder\n";
        return 2;
    }
    const std::string folder = folderPattern;

    std::vector<char> bytes(imageSize);
    std::mt19937 random(12345);
    for (char &b : bytes)
        b = static_cast<char>(random());
    const std::string object = folder + "/prog.o";
    const std::string binary = folder + "/prog.bin";
    std::ofstream(binary, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    if (!writeObject(object, bytes)) {
        std::cerr << "cannot write the object file\n";
        std::filesystem::remove_all(folder);
        return 2;
    }

    const std::vector<std::string> ours = {ky2hex, "/q", "/a", "INHX32", object};
    const std::vector<std::string> theirs = {srecCat, binary, "-binary", "-o", folder + "/srec.hex", "-intel",
                                             "-output_block_size", "16"};
    std::vector<double> ourTimes, theirTimes;
    bool failed = false;
    // Alternate the two so that a change in machine load touches both alike.
    for (int run = 0; run < repetitions && !failed; ++run) {
        const double a = timeRun(ours);
        const double b = timeRun(theirs);
        failed = a < 0 || b < 0;
        ourTimes.push_back(a);
        theirTimes.push_back(b);
    }
    std::string ourText, theirText;
    if (!failed) {
        ourText = slurp(folder + "/prog.hex");
        theirText = slurp(folder + "/srec.hex");
    }
    std::filesystem::remove_all(folder);
    if (failed) {
        std::cerr << "a conversion failed\n";
        return 2;
    }
    // Same records in the same order; ours end in CR LF, srec_cat's in LF.
    std::string ourLines = ourText;
    ourLines.erase(std::remove(ourLines.begin(), ourLines.end(), '\r'), ourLines.end());
    if (ourLines != theirText) {
        std::cerr << "the two hex files differ in more than their line ends\n";
        return 2;
    }
    const std::size_t ourSize = ourText.size(), theirSize = theirText.size();

    const Figures our = summarise(ourTimes);
    const Figures their = summarise(theirTimes);
    std::printf("image: %u bytes, %d runs each\n", imageSize, repetitions);
    std::printf("ky2hex   object -> INHX32     median %8.1f ms  best %8.1f ms  (%zu bytes written)\n",
                our.median * 1000, our.best * 1000, ourSize);
    std::printf("srec_cat binary -> Intel HEX  median %8.1f ms  best %8.1f ms  (%zu bytes written)\n",
                their.median * 1000, their.best * 1000, theirSize);
    std::printf("records identical apart from line ends (CR LF against LF)\n");
    std::printf("ky2hex / srec_cat (median): %.2f\n", our.median / their.median);
    return our.median <= their.median ? 0 : 1;
}

#include "Data.h"

#include <cstring>
#include <utility>

Data::Data(uint32_t size, const char *source) : cSize(size)
{
    if (cSize) {
        cBytes = new unsigned char[cSize];
        std::memcpy(cBytes, source, cSize);
    }
}

Data::Data(uint32_t size) : cSize(size)
{
    if (cSize)
        cBytes = new unsigned char[cSize]();
}

Data::Data(const Data &other) : cSize(other.cSize)
{
    if (cSize) {
        cBytes = new unsigned char[cSize];
        std::memcpy(cBytes, other.cBytes, cSize);
    }
}

Data::Data(Data &&other) noexcept : cSize(other.cSize), cBytes(other.cBytes)
{
    other.cSize = 0;
    other.cBytes = nullptr;
}

Data &Data::operator=(const Data &other)
{
    if (this != &other) {
        Data copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Data &Data::operator=(Data &&other) noexcept
{
    if (this != &other) {
        delete[] cBytes;
        cSize = other.cSize;
        cBytes = other.cBytes;
        other.cSize = 0;
        other.cBytes = nullptr;
    }
    return *this;
}

Data::~Data()
{
    delete[] cBytes;
}

void Data::append(const Data &other)
{
    if (other.cSize == 0)
        return;
    unsigned char *joined = new unsigned char[size_t(cSize) + other.cSize];
    if (cSize)
        std::memcpy(joined, cBytes, cSize);
    std::memcpy(joined + cSize, other.cBytes, other.cSize);
    delete[] cBytes;
    cBytes = joined;
    cSize += other.cSize;
}

void Data::print(std::ostream &out) const
{
    static const char digits[] = "0123456789abcdef";
    for (uint32_t i = 0; i < cSize; ++i) {
        if (i > 0 && i % 4 == 0)
            out << ' ';
        if (i > 0 && i % 32 == 0)
            out << '\n';
        out << digits[cBytes[i] >> 4] << digits[cBytes[i] & 0xF];
    }
    out << '\n';
}

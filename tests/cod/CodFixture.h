#ifndef KY_TEST_CODFIXTURE_H
#define KY_TEST_CODFIXTURE_H

// Small COD models and the bytes they write, for the COD library's tests.

#include <memory>
#include <sstream>
#include <string>

#include "Cod.h"
#include "support/Printed.h"

namespace kytest {

// A model of `directories` directories (page d in directory d) and no records.
Cod codModel(int directories = 1);

// Adds a code block at index k of directory d, filled with `fill`.
void addCode(Cod &cod, int d, int k, unsigned char fill);

LongSymbol longSymbol(const std::string &name, int16_t type, int32_t value);

// preWrite(), then write() to a private file; the file's bytes.
std::string codImage(Cod &cod);

struct CodRead
{
    std::unique_ptr<Cod> cod;
    std::string out;  // what the reader printed
};

// Cod::make on the bytes, as the file "t.cod".
CodRead readCod(const std::string &bytes);

// Byte offsets of the directory fields used by the tests.
namespace dir {
constexpr size_t SymTab = 426, SymEnd = 428, NamTab = 430, NamEnd = 432, LineTab = 434, LineEnd = 436,
                 HighAddr = 439, NextDir = 441, MemMapOfs = 443, MemMapEnd = 445, LocalVars = 447, LocalEnd = 449,
                 CodType = 451, LSymTab = 462, LSymEnd = 464, MessTab = 466, MessEnd = 468;
}

// A little-endian 16-bit field of block `block` at `offset`.
int16_t field16(const std::string &image, int block, size_t offset);
void setField16(std::string &image, int block, size_t offset, int16_t value);

} // namespace kytest

#endif

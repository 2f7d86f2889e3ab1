#ifndef KY_BENCH_SOURCEGEN_H
#define KY_BENCH_SOURCEGEN_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One program described once, as abstract lines, and written out as three
// sources of the same line count that ask for the same work line for line:
// kyasmwin absolute (ORG lines), kyasmwin object mode (CODE lines in the
// same places) and GNU as for x86-64.

enum class Flavour { Absolute, Object, Gas };

enum class LineKind : uint8_t {
    Empty,
    Comment,
    Processor, // the header line: PROCESSOR against .text
    End,
    Section,   // a block's start: ORG / CODE / .section
    Label,
    Equ,
    Literal,   // an instruction with an immediate expression
    Jump,      // GOTO / CALL to a label
    Bytes,     // DB / .byte
    Words,     // DW / .short
    MacroHead,
    MacroLine, // a literal instruction on the macro's parameters
    MacroEnd,
    MacroCall,
    If,
    Else,
    Endif,
    Include,
};

struct AbstractLine
{
    LineKind cKind = LineKind::Empty;
    uint8_t cOp = 0;          // which instruction of the kind
    uint32_t cIndex = 0;      // label, constant, macro, block or include number
    uint32_t cAddress = 0;    // a block's start in absolute mode
    std::string cExpr;        // the operand expression, in the common syntax
    std::vector<std::string> cItems; // data items, macro parameters or arguments
};

struct SourceFile
{
    std::string cStem; // file name without extension
    std::vector<AbstractLine> cLines;
};

struct Program
{
    std::vector<SourceFile> cFiles; // the main file first
    uint64_t lineCount() const;
};

// The program of exactly lineCount lines over all its files, from the seed.
Program generateProgram(uint64_t seed, uint64_t lineCount);

// Writes every file of the program for the flavour into the folder; returns
// the main file's path.
std::filesystem::path writeProgram(const Program &program, Flavour flavour, const std::filesystem::path &folder);

// The extension of the flavour's files.
std::string sourceExtension(Flavour flavour, bool mainFile);

#endif

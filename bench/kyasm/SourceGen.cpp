/*
 * Builds one random program as a list of abstract lines and prints it as source for kyasmwin
 * absolute, kyasmwin object mode or GNU as. Generator::run makes the program block by block
 * through fillBlock and addLines, while one random engine and the counters of labels, constants
 * and macros carry on from block to block and into the include files. writeProgram then takes the
 * finished Program, and appendLine turns an abstract line into one text line. The order of the
 * random draws is part of the result: a pick added, dropped or moved changes whatever is drawn
 * after it for the same seed.
 */
#include "SourceGen.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

// The ENHAR part with 2 MB of program memory the kyasmwin sources name.
const char *const kProcessor = "9N191L";
// Bounds the ORG addresses: run throws as soon as the rounded end of a block reaches this value.
const uint32_t kProgramBytes = 0x200000;
const uint32_t kMaxBlockLines = 5000;
const uint32_t kMinBlockLines = 4000;
// Every fourth block lives in an include file of its own.
const uint32_t kIncludeEvery = 4;
// Sets both the room a macro definition needs (head, 3 lines, end: 5) and the bytes counted for a
// call (3 * 2 = 6).
const uint32_t kMacroBodyLines = 3;

// Column 0 is for kyasmwin, column 1 for GNU as; cOp holds the row, so a pair must stay together.
const char *const kLiteralOps[][2] = {
    {"ADDLW", "addb"}, {"ANDLW", "andb"}, {"IORLW", "orb"}, {"XORLW", "xorb"}, {"MOVLW", "movb"}, {"SUBLW", "subb"},
};
const char *const kJumpOps[][2] = {{"GOTO", "jmp"}, {"CALL", "call"}};
const char *const kWords[] = {"load", "the", "counter", "next", "byte", "table", "step", "flag", "shift", "mask"};

AbstractLine lineOf(LineKind kind)
{
    AbstractLine line;
    line.cKind = kind;
    return line;
}

// The state of one program under construction. Each counter is also the next free number, so a
// number below it already has its definition. An object serves one run: a second one would go on
// numbering where the first stopped.
class Generator
{
public:
    Generator(uint64_t seed, uint64_t lineCount) : cRandom(seed), cTotal(lineCount) {}

    Program run()
    {
        // Three lines are fixed (header, comment, end), so 4 is the least count that leaves a line
        // for a block. The test also keeps cTotal - 3 from wrapping around.
        if (cTotal < 4)
            throw std::invalid_argument("a program needs at least 4 lines");
        Program program;
        std::vector<AbstractLine> main;
        main.push_back(lineOf(LineKind::Processor));
        main.push_back(comment());
        uint64_t remaining = cTotal - 3;
        uint32_t block = 0;
        uint32_t address = 0;
        while (remaining > 0) {
            // The last block takes what is left and can be as short as one line, which is then its
            // section line alone.
            uint32_t lines = static_cast<uint32_t>(std::min<uint64_t>(pick(kMinBlockLines, kMaxBlockLines), remaining));
            remaining -= lines;
            std::vector<AbstractLine> body;
            // The INCLUDE line in the main file counts as one of the block's lines: a block of
            // 4500 puts 4499 into its own file. A block of one line would leave nothing for that
            // file, so it stays in the main one.
            bool included = block % kIncludeEvery == kIncludeEvery - 1 && lines >= 2;
            uint32_t size = fillBlock(body, block, address, included ? lines - 1 : lines);
            if (included) {
                AbstractLine include = lineOf(LineKind::Include);
                // Counted from 1 because the main file is not in cFiles yet; once it is put in
                // front, the number equals the file's index. appendLine spells the stem "benchinc"
                // again, so both places must change together.
                include.cIndex = static_cast<uint32_t>(program.cFiles.size()) + 1;
                main.push_back(include);
                program.cFiles.push_back({"benchinc" + std::to_string(include.cIndex), std::move(body)});
            } else {
                main.insert(main.end(), body.begin(), body.end());
            }
            // Rounds up to a multiple of 0x100: an end at 0x1234 gives 0x1300, one at 0x1200
            // stays. As size is an upper bound, the next ORG cannot fall inside this block.
            address = (address + size + 0xFF) & ~0xFFu;
            if (address >= kProgramBytes)
                throw std::invalid_argument("the program does not fit the part's program memory");
            ++block;
        }
        main.push_back(lineOf(LineKind::End));
        // The main file must be at index 0, since writeProgram picks its extension and its
        // returned path by that position.
        program.cFiles.insert(program.cFiles.begin(), SourceFile{"bench", std::move(main)});
        // Jumps aim a little ahead too; every target must exist.
        for (SourceFile &file : program.cFiles)
            for (AbstractLine &line : file.cLines)
                if (line.cKind == LineKind::Jump)
                    line.cIndex = std::min(line.cIndex, cLabels - 1);
        return program;
    }

private:
    // Both ends are included, and low must not be greater than high.
    uint32_t pick(uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(cRandom); }

    std::string hex(uint32_t value)
    {
        // Two digits are a minimum, not a limit: 5 gives 0x05, while 0xFFFF keeps its four digits.
        char text[16];
        std::snprintf(text, sizeof text, "0x%02X", value);
        return text;
    }

    // A small constant or a constant symbol defined earlier: at most 0x3F.
    std::string atom()
    {
        // Only numbers below cConstants are drawn, so the EQU line comes before the use in reading
        // order. Before the first constant the coin is not drawn at all.
        if (cConstants > 0 && pick(0, 1) == 1)
            return "N_" + std::to_string(pick(0, cConstants - 1));
        return hex(pick(0, 0x3F));
    }

    // An expression whose value stays in 0..0xFF, fully parenthesised, since
    // the two assemblers rank their operators differently.
    std::string expression()
    {
        // Built by appending (g++ 12 misreads a literal put in front of a
        // temporary string as an overlapping copy), the right-hand part
        // drawn first, as the sources have always been drawn.
        std::string left;
        std::string right;
        // With atoms of at most 0x3F, the sum reaches 0x7E, the doubled sum 0xFC and the shift
        // case 0x7E + 0x3F = 0xBD; XOR stays within 0x3F and OR is masked to 0x7F. An atom of 0x7F
        // would already give 0x17C in case 3.
        switch (pick(0, 6)) {
        case 0:
            return hex(pick(0, 0xFF));
        case 1:
            return atom();
        case 2:
            right = atom();
            left = atom();
            return std::string("(").append(left).append("+").append(right).append(")");
        case 3:
            right = hex(pick(0, 0x3F));
            left = atom();
            return std::string("((").append(left).append("+").append(right).append(")*2)");
        case 4:
            right = hex(pick(0, 0x3F));
            left = atom();
            return std::string("(").append(left).append("^").append(right).append(")");
        case 5:
            right = hex(pick(0, 0xFF));
            left = atom();
            return std::string("((").append(left).append("|").append(right).append(")&0x7F)");
        default:
            right = hex(pick(0, 0x3F));
            left = atom();
            return std::string("((").append(left).append("<<1)+").append(right).append(")");
        }
    }

    AbstractLine comment()
    {
        AbstractLine line = lineOf(LineKind::Comment);
        uint32_t words = pick(2, 8);
        for (uint32_t i = 0; i < words; ++i)
            line.cItems.push_back(kWords[pick(0, std::size(kWords) - 1)]);
        return line;
    }

    AbstractLine literal()
    {
        AbstractLine line = lineOf(LineKind::Literal);
        line.cOp = static_cast<uint8_t>(pick(0, std::size(kLiteralOps) - 1));
        line.cExpr = expression();
        return line;
    }

    // Adds one line or one group of lines of at most room lines; returns the
    // program bytes they can take at most.
    uint32_t addLines(std::vector<AbstractLine> &out, uint32_t room)
    {
        // The limits work as percentages, but a branch whose extra condition fails hands its roll
        // to the tests below. Before the first label, rolls 40 to 46 make a label; before the
        // first macro, rolls 65 to 69 define one if there is room.
        uint32_t roll = pick(0, 99);
        if (roll < 40) {
            out.push_back(literal());
            return 2;
        }
        if (roll < 47 && cLabels > 0) {
            AbstractLine line = lineOf(LineKind::Jump);
            line.cOp = static_cast<uint8_t>(pick(0, 1));
            // With 100 labels defined this draws from 60 to 140. Numbers from 100 up do not exist
            // yet, and run lowers those still past the last label once the total is known. That
            // needs at least one label, hence the test on cLabels.
            line.cIndex = pick(cLabels > 40 ? cLabels - 40 : 0, cLabels + 40);
            out.push_back(line);
            return 4;
        }
        if (roll < 54) {
            AbstractLine line = lineOf(LineKind::Label);
            line.cIndex = cLabels++;
            out.push_back(line);
            return 0;
        }
        if (roll < 59) {
            AbstractLine line = lineOf(LineKind::Bytes);
            // Gives 2 or 4 items, so the block's size stays even.
            uint32_t count = pick(1, 2) * 2;
            for (uint32_t i = 0; i < count; ++i)
                line.cItems.push_back(pick(0, 3) == 0 ? atom() : hex(pick(0, 0xFF)));
            out.push_back(line);
            return count;
        }
        if (roll < 62) {
            AbstractLine line = lineOf(LineKind::Words);
            uint32_t count = pick(1, 3);
            for (uint32_t i = 0; i < count; ++i)
                line.cItems.push_back(pick(0, 3) == 0 ? atom() : hex(pick(0, 0xFFFF)));
            out.push_back(line);
            return 2 * count;
        }
        if (roll < 65) {
            AbstractLine line = lineOf(LineKind::Equ);
            line.cIndex = cConstants;
            // The limit of 0x3F is what atom promises and what the ranges in expression and in the
            // macro bodies rest on.
            line.cExpr = hex(pick(0, 0x3F));
            out.push_back(line);
            ++cConstants;
            return 0;
        }
        if (roll < 70 && cMacros > 0) {
            AbstractLine line = lineOf(LineKind::MacroCall);
            line.cIndex = pick(0, cMacros - 1);
            // The arguments are single tokens because the bodies put no parentheses around a
            // parameter: 1+2 passed into {p1}<<1 could be grouped differently by the two
            // assemblers.
            line.cItems = {atom(), atom()};
            out.push_back(line);
            return 2 * kMacroBodyLines;
        }
        if (roll < 71 && room >= kMacroBodyLines + 2) {
            AbstractLine head = lineOf(LineKind::MacroHead);
            head.cIndex = cMacros++;
            head.cItems = {"p1", "p2"};
            out.push_back(head);
            // With both parameters at most 0x3F, no body exceeds 0x7F, so the operand fits a byte.
            static const char *const bodies[] = {"(({p1}+{p2})&0x7F)", "({p1}^0x55)", "{p2}", "(({p1}<<1)|{p2})",
                                                 "({p2}+0x10)"};
            for (uint32_t i = 0; i < kMacroBodyLines; ++i) {
                AbstractLine line = lineOf(LineKind::MacroLine);
                line.cOp = static_cast<uint8_t>(pick(0, std::size(kLiteralOps) - 1));
                line.cExpr = bodies[pick(0, std::size(bodies) - 1)];
                out.push_back(line);
            }
            out.push_back(lineOf(LineKind::MacroEnd));
            return 0;
        }
        // The smallest group is IF, a literal, ELSE, a literal and ENDIF. The branches hold
        // literals only; a label, constant or macro defined there would be missing when its branch
        // is skipped.
        if (roll < 74 && room >= 5 && cConstants > 0) {
            AbstractLine test = lineOf(LineKind::If);
            test.cExpr = "N_" + std::to_string(pick(0, cConstants - 1)) + " > " + hex(pick(0, 0x3F));
            out.push_back(test);
            uint32_t size = 0;
            // With room for 7 lines, (7 - 3) / 2 = 2 allows two lines here and still leaves two
            // for the other branch. With room for 6 this branch gets one line and the other up to
            // two.
            uint32_t thenLines = pick(1, (room - 3) / 2 >= 2 ? 2 : 1);
            for (uint32_t i = 0; i < thenLines; ++i, size += 2)
                out.push_back(literal());
            out.push_back(lineOf(LineKind::Else));
            uint32_t elseLines = pick(1, room - 3 - thenLines >= 2 ? 2 : 1);
            for (uint32_t i = 0; i < elseLines; ++i, size += 2)
                out.push_back(literal());
            out.push_back(lineOf(LineKind::Endif));
            // Both branches are counted though only one is assembled, which keeps the size an
            // upper bound.
            return size;
        }
        if (roll < 87) {
            out.push_back(comment());
            return 0;
        }
        out.push_back(lineOf(LineKind::Empty));
        return 0;
    }

    uint32_t fillBlock(std::vector<AbstractLine> &out, uint32_t block, uint32_t address, uint32_t lines)
    {
        AbstractLine section = lineOf(LineKind::Section);
        section.cIndex = block;
        section.cAddress = address;
        out.push_back(section);
        uint32_t size = 0;
        // The section line is already in out and counts too. The room passed on is at least 1 and
        // addLines never adds more than that, so the block ends at exactly the requested number of
        // lines.
        while (out.size() < lines)
            size += addLines(out, lines - static_cast<uint32_t>(out.size()));
        return size;
    }

    std::mt19937_64 cRandom;
    uint64_t cTotal;
    uint32_t cLabels = 0;
    uint32_t cConstants = 0;
    uint32_t cMacros = 0;
};

// The common expression syntax with macro parameters in braces.
std::string expressionText(const std::string &expr, Flavour flavour)
{
    // An opening brace becomes the backslash GNU as wants before a parameter and is dropped for
    // kyasmwin; closing braces are dropped for both. ({p1}^0x55) becomes (\p1^0x55) or (p1^0x55).
    std::string out;
    for (char c : expr) {
        if (c == '{') {
            if (flavour == Flavour::Gas)
                out += '\\';
        } else if (c != '}') {
            out += c;
        }
    }
    return out;
}

std::string joined(const std::vector<std::string> &items, const char *separator)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? separator : "") + items[i];
    return out;
}

// Names are put together from a prefix and cIndex wherever they occur, so a definition and its
// uses must agree on the prefix. For N_ the uses are written by the Generator, not here.
void appendLine(std::string &out, const AbstractLine &line, Flavour flavour)
{
    bool gas = flavour == Flavour::Gas;
    switch (line.cKind) {
    case LineKind::Empty:
        break;
    case LineKind::Comment:
        out += gas ? "# " : "; ";
        out += joined(line.cItems, " ");
        break;
    case LineKind::Processor:
        out += gas ? "\t.text" : std::string("\tPROCESSOR ") + kProcessor;
        break;
    case LineKind::End:
        out += gas ? "\t.end" : "\tEND";
        break;
    case LineKind::Section: {
        std::string name = "blk_" + std::to_string(line.cIndex);
        if (gas) {
            out += "\t.section .text." + name + ",\"ax\",@progbits";
        } else if (flavour == Flavour::Object) {
            out += name + "\tCODE";
        } else {
            char text[32];
            // Only absolute mode uses cAddress. Six digits are enough, as the highest start that
            // passes the check in run is 0x1FFF00.
            std::snprintf(text, sizeof text, "\tORG 0x%06X", line.cAddress);
            out += text;
        }
        break;
    }
    case LineKind::Label:
        out += "L_" + std::to_string(line.cIndex) + (gas ? ":" : "");
        break;
    case LineKind::Equ:
        if (gas)
            out += "\t.equ N_" + std::to_string(line.cIndex) + ", " + line.cExpr;
        else
            out += "N_" + std::to_string(line.cIndex) + "\tEQU " + line.cExpr;
        break;
    case LineKind::Literal:
    case LineKind::MacroLine:
        if (gas)
            out += std::string("\t") + kLiteralOps[line.cOp][1] + " $(" + expressionText(line.cExpr, flavour) + "), %al";
        else
            out += std::string("\t") + kLiteralOps[line.cOp][0] + " " + expressionText(line.cExpr, flavour);
        break;
    case LineKind::Jump:
        out += std::string("\t") + kJumpOps[line.cOp][gas ? 1 : 0] + " L_" + std::to_string(line.cIndex);
        break;
    case LineKind::Bytes:
        out += (gas ? "\t.byte " : "\tDB ") + joined(line.cItems, ", ");
        break;
    case LineKind::Words:
        out += (gas ? "\t.short " : "\tDW ") + joined(line.cItems, ", ");
        break;
    case LineKind::MacroHead:
        if (gas)
            out += "\t.macro M_" + std::to_string(line.cIndex) + " " + joined(line.cItems, ", ");
        else
            out += "M_" + std::to_string(line.cIndex) + "\tMACRO " + joined(line.cItems, ", ");
        break;
    case LineKind::MacroEnd:
        out += gas ? "\t.endm" : "\tENDM";
        break;
    case LineKind::MacroCall:
        out += "\tM_" + std::to_string(line.cIndex) + " " + joined(line.cItems, ", ");
        break;
    case LineKind::If:
        out += (gas ? "\t.if " : "\tIF ") + line.cExpr;
        break;
    case LineKind::Else:
        out += gas ? "\t.else" : "\tELSE";
        break;
    case LineKind::Endif:
        out += gas ? "\t.endif" : "\tENDIF";
        break;
    case LineKind::Include:
        out += (gas ? "\t.include \"" : "\tINCLUDE \"") + std::string("benchinc") + std::to_string(line.cIndex)
            + sourceExtension(flavour, false) + "\"";
        break;
    }
    out += '\n';
}

} // namespace

uint64_t Program::lineCount() const
{
    // An included block counts by its file's lines plus its INCLUDE line, so the sum equals the
    // count asked of generateProgram.
    uint64_t count = 0;
    for (const SourceFile &file : cFiles)
        count += file.cLines.size();
    return count;
}

Program generateProgram(uint64_t seed, uint64_t lineCount)
{
    return Generator(seed, lineCount).run();
}

std::string sourceExtension(Flavour flavour, bool mainFile)
{
    // Main and include files may share .s because their stems differ.
    if (flavour == Flavour::Gas)
        return ".s";
    return mainFile ? ".asm" : ".inc";
}

std::filesystem::path writeProgram(const Program &program, Flavour flavour, const std::filesystem::path &folder)
{
    std::filesystem::create_directories(folder);
    std::filesystem::path mainPath;
    for (size_t i = 0; i < program.cFiles.size(); ++i) {
        const SourceFile &file = program.cFiles[i];
        std::string text;
        // The 24 bytes a line are only a reservation; longer text makes the string grow.
        text.reserve(file.cLines.size() * 24);
        for (const AbstractLine &line : file.cLines)
            appendLine(text, line, flavour);
        std::filesystem::path path = folder / (file.cStem + sourceExtension(flavour, i == 0));
        std::ofstream out(path, std::ios::binary);
        out << text;
        // Flushing brings a failed write to light before the stream is destroyed, where it would
        // go unnoticed. A failed open has already set the stream's error state, so it ends here
        // too.
        if (!out.flush())
            throw std::runtime_error("cannot write " + path.string());
        if (i == 0)
            mainPath = path;
    }
    return mainPath;
}

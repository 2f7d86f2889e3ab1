#ifndef KY_TEST_ENCODERFIXTURE_H
#define KY_TEST_ENCODERFIXTURE_H

#include "AsmFixture.h"
#include "support/TextLines.h"
#include "AsmInit.h"
#include "CodeGen.h"
#include "Directiv.h"
#include "Encoders.h"
#include "Macro.h"
#include "ObjFile.h"
#include "SymTab.h"
#include "ToolBox.h"

#include <cstdio>
#include <string>
#include <vector>

// Runs single lines through the encoders and directives in pass 2 of an
// absolute assembly, and tells which words they stored and what they
// reported.
class EncoderFixture : public AsmFixture
{
protected:
    struct Outcome
    {
        std::string cWords;   // "XXXX XXXX", the words stored by the line
        std::string cReports; // "Error[126] (argument)", one per report, separated by "; "
    };

    struct Case
    {
        const char *cProcessor; // "" for none
        bool cExtended;
        const char *cOpcode;
        const char *cOperand;
        const char *cWords;
        const char *cReports;
    };

    // Each case runs alone at location 0 of a fresh assembly.
    void runCases(const Case *cases, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const Case &c = cases[i];
            use(c.cProcessor, c.cExtended);
            Outcome outcome = line(c.cOpcode, c.cOperand);
            EXPECT_EQ(outcome.cWords, c.cWords) << c.cProcessor << " " << c.cOpcode << " " << c.cOperand;
            EXPECT_EQ(outcome.cReports, c.cReports) << c.cProcessor << " " << c.cOpcode << " " << c.cOperand;
        }
    }

    // A fresh assembly for processor (no processor when empty).
    void use(const std::string &processor, bool extended = false)
    {
        cState.reset();
        ++cRun;
        AsmState &s = st();
        if (!processor.empty())
            useProcessor(s, processor);
        s.proc.cExtendedOn = extended;
    }

    // A fresh object-mode assembly, in pass 2 inside a code section, that
    // knows the external symbol EXT and the section name data1.
    void useObject(const std::string &processor, bool extended = false)
    {
        use(processor, extended);
        AsmState &s = st();
        s.opt.cObjectSwitch = true;
        openObjectSpools(s, cDir.file("prog.O"));
        s.cPass1 = true;
        openSection(s, ".code", "", 0x20, false);
        defineSymbol(s, "EXT", 140, 0);
        // What a section operand "data1" enters in pass 1.
        s.sym.cSectionOperand = true;
        defineSymbol(s, ".data1", 140, 0);
        s.sym.cSectionOperand = false;
        s.cPass1 = false;
        resetSectionBookkeeping(s);
        openSection(s, ".code", "", 0x20, false);
    }

    // The object file's section contents as words, and its relocations as
    // "offset:type" pairs.
    std::string objectWords()
    {
        const std::vector<uint8_t> &bytes = st().obj.cObjContents;
        std::string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "%04X", bytes[i] | bytes[i + 1] << 8);
            text += (text.empty() ? "" : " ") + std::string(buffer);
        }
        return text;
    }

    std::string relocations()
    {
        const std::vector<uint8_t> &bytes = st().obj.cObjRelocs;
        std::string text;
        for (size_t i = 0; i + 12 <= bytes.size(); i += 12) {
            uint32_t address = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t(bytes[i + 3]) << 24;
            uint32_t type = bytes[i + 10] | bytes[i + 11] << 8;
            text += (text.empty() ? "" : " ") + std::to_string(address) + ":" + std::to_string(type);
        }
        return text;
    }

    // One line: an instruction, a special mnemonic or a directive.
    Outcome line(const std::string &opcode, const std::string &operand, const std::string &label = std::string())
    {
        AsmState &s = st();
        uint32_t start = s.image.cLocation;
        // Each line writes an error file of its own: the file appears when closed.
        std::string errName = cDir.file("line" + std::to_string(++cLine) + ".ERR");
        openErrorFile(s, errName);
        int32_t count = 0;
        const OpcodeRow *table = instructionTable(s.proc.cCoreType, count);
        int32_t pseudoCount = 0;
        const PseudoOpRow *pseudo = pseudoOpTable(s.proc.cCoreType, pseudoCount);
        uint16_t rule = 0;
        int32_t row = findInstruction(s, table, opcode, count);
        if (row) {
            setListLocation(s);
            runInstructionHandler(s, row, operand);
        } else if ((row = findPseudoOp(pseudo, opcode, pseudoCount)) != 0) {
            setListLocation(s);
            if (pseudo[row - 1].cPrefix >= 0)
                emitWord(s, pseudo[row - 1].cPrefix);
            runPseudoOpHandler(s, row, operand);
        } else if ((row = findDirective(opcode, rule)) != 0) {
            runDirective(s, row, label, operand);
        } else {
            ADD_FAILURE() << "no such opcode: " << opcode;
        }
        Outcome outcome;
        // A line that moved the location elsewhere (ORG, CODE, CONFIG) stored
        // nothing here.
        if (s.image.cLocation >= start && s.image.cLocation - start <= 64)
            outcome.cWords = wordsBetween(start, s.image.cLocation);
        closeErrorFile(s);
        for (const std::string &report : reportLines(errName))
            outcome.cReports += (outcome.cReports.empty() ? "" : "; ") + report;
        return outcome;
    }

    using Line = std::pair<std::string, std::string>; // opcode, operand

    // Runs lines through both passes as the driver does; the outcomes of
    // pass 2.
    std::vector<Outcome> twoPasses(const std::vector<Line> &lines)
    {
        std::vector<Outcome> outcomes;
        for (bool first : {true, false}) {
            AsmState &s = st();
            s.cPass1 = first;
            s.image.cLocation = 0;
            s.image.cMaxRam = -1;
            s.image.cMaxRom = -1;
            resetSectionBookkeeping(s);
            for (const Line &entry : lines) {
                Outcome outcome = line(entry.first, entry.second);
                if (!first)
                    outcomes.push_back(outcome);
            }
        }
        return outcomes;
    }

    // The words stored from byte location first up to last.
    std::string wordsBetween(uint32_t first, uint32_t last)
    {
        AsmState &s = st();
        std::string text;
        uint32_t step = s.proc.cCoreType == 5 ? 1 : 2;
        for (uint32_t at = first; at + step <= last; at += step) {
            uint32_t word = byteAt(at);
            // The 16-bit memory device stores its words high byte first.
            if (step == 2)
                word = s.proc.cCoreType == 6 ? (word << 8) | byteAt(at + 1) : word | byteAt(at + 1) << 8;
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, step == 2 ? "%04X" : "%02X", word);
            text += (text.empty() ? "" : " ") + std::string(buffer);
        }
        return text;
    }

    uint32_t byteAt(uint32_t location)
    {
        auto it = st().image.cImage.find(location >> 16);
        return it == st().image.cImage.end() ? 0 : it->second.cBytes[location & 0xFFFF];
    }

    // The reports of an error file, each as "Error[126] text".
    static std::vector<std::string> reportLines(const std::string &errName)
    {
        std::vector<std::string> result;
        for (const std::string &lineText : kytest::crlfLines(kytest::readFile(errName))) {
            std::string::size_type code = lineText.find(']');
            std::string::size_type colon = lineText.find(" : ");
            if (code != std::string::npos && colon != std::string::npos)
                result.push_back(lineText.substr(0, code + 1) + " " + lineText.substr(colon + 3));
        }
        return result;
    }

    int32_t cRun = 0;
    int32_t cLine = 0;
};

#endif

/*
 * Ties each report's name to its number and text by means of list macros, which apply a macro X to
 * every row. One set of such macros turns the rows into the enums ErrorId, WarningId and
 * MessageId, and another counts them to size the text tables. In Report.cpp an id n then leads to
 * table entry n - 1 and to the shown number 100, 200 or 300 plus n. Because the text is found by
 * position and the id by the written number, a row's place and its number must agree.
 */
#ifndef KY_REPORTIDS_H
#define KY_REPORTIDS_H

#include <cstdint>

// Every report of the assembler, one row each: its name, the number it is
// shown with (Error[1nn], Warning[2nn], Message[3nn]) and its table text.
// The names and the text tables are both made from these lists, so a row
// is the one place that ties a name to its number and text. The rows run
// without gaps from x01; the last row of each kind is also used for every
// larger number. The texts' spacing is the users' own (two blanks after a
// full stop, trailing blanks): keep every character.

#define KY_ERROR_REPORTS(X) \
    X(kErrUserError, 101, "ERROR:") \
    X(kErrOutOfMemory, 102, "Out of memory") \
    X(kErrSymbolTableFull, 103, "Symbol table full") \
    X(kErrTempFileCreation, 104, "Temp file creation error") \
    X(kErrCannotOpenFile, 105, "Cannot open file") \
    X(kErrSubstitutionTooComplex, 106, "String substitution too complex") \
    X(kErrIllegalDigit, 107, "Illegal digit") \
    X(kErrIllegalCharacter, 108, "Illegal character") \
    X(kErrUnmatchedOpen, 109, "Unmatched (") \
    X(kErrUnmatchedClose, 110, "Unmatched )") \
    X(kErrMissingSymbol, 111, "Missing symbol") \
    X(kErrMissingOperator, 112, "Missing operator") \
    X(kErrSymbolNotDefined, 113, "Symbol not previously defined") \
    X(kErrDivideByZero, 114, "Divide by zero") \
    X(kErrDuplicateLabel, 115, "Duplicate label") \
    X(kErrLabelMovedInPass2, 116, "Address label duplicated or different in second pass") \
    X(kErrAddressWrapped, 117, "Address wrapped around 0") \
    X(kErrOverwritingAddress, 118, "Overwriting previous address contents") \
    X(kErrCodeTooFragmented, 119, "Code too fragmented") \
    X(kErrCallNotAllowedHere, 120, "Call or jump not allowed at this address") \
    X(kErrIllegalLabel, 121, "Illegal label") \
    X(kErrIllegalOpcode, 122, "Illegal opcode") \
    X(kErrIllegalDirective, 123, "Illegal directive") \
    X(kErrIllegalArgument, 124, "Illegal argument") \
    X(kErrIllegalCondition, 125, "Illegal condition") \
    X(kErrArgumentOutOfRange, 126, "Argument out of range") \
    X(kErrTooManyArguments, 127, "Too many arguments") \
    X(kErrMissingArguments, 128, "Missing argument(s)") \
    X(kErrExpected, 129, "Expected") \
    X(kErrProcessorRedefined, 130, "Processor type previously defined") \
    X(kErrProcessorUndefined, 131, "Processor type is undefined") \
    X(kErrUnknownProcessor, 132, "Unknown processor") \
    X(kErrInhx32Required, 133, "Hex file format INHX32 required") \
    X(kErrIllegalHexFormat, 134, "Illegal hex file format") \
    X(kErrMacroNameMissing, 135, "Macro name missing") \
    X(kErrDuplicateMacroName, 136, "Duplicate macro name") \
    X(kErrMacrosTooDeep, 137, "Macros nested too deep") \
    X(kErrIncludesTooDeep, 138, "Include files nested too deep") \
    X(kErrWhileTooLong, 139, "Maximum of 100 lines inside WHILE-ENDW") \
    X(kErrWhileTooManyIterations, 140, "WHILE must terminate within 256 iterations") \
    X(kErrWhilesTooDeep, 141, "WHILEs nested too deep") \
    X(kErrIfsTooDeep, 142, "IFs nested too deep") \
    X(kErrIllegalNesting, 143, "Illegal nesting") \
    X(kErrUnmatchedEndc, 144, "Unmatched ENDC") \
    X(kErrUnmatchedEndm, 145, "Unmatched ENDM") \
    X(kErrUnmatchedExitm, 146, "Unmatched EXITM") \
    X(kErrNotInObjectMode, 147, "Instruction/operation not allowed when generating an object file") \
    X(kErrExpandedLineTooLong, 148, "Expanded source line exceeded 200 characters.") \
    X(kErrOnlyInObjectMode, 149, "Directive only allowed when generating an object file") \
    X(kErrLabelOutsideSection, 150, "Labels must be defined in a code or data section when making an object file") \
    X(kErrOperandTooComplex, 151, "Operand contains unresolvable labels or is too complex") \
    X(kErrCodeOutsideSection, 152, "Executable code and data must be defined in an appropriate section") \
    X(kErrPageBankUnknown, 153, "Page or Bank bits cannot be evaluated for the operand") \
    X(kErrSectionNotContiguous, 154, "Each object file section must be contiguous") \
    X(kErrOverlayAddressDiffers, 155, "All overlayed sections of the same name must have the same starting address") \
    X(kErrNotAddressLabel, 156, "Operand must be an address label") \
    X(kErrOrgAtOddAddress, 157, "ORG at odd address") \
    X(kErrResOddBytes, 158, "Cannot use RES directive with odd number of bytes") \
    X(kErrFillOddBytes, 159, "Cannot use FILL directive with odd number of bytes") \
    X(kErrCodePackUnavailable, 160, "CODE_PACK directive not available for this part; substituting CODE") \
    X(kErrNegativeValue, 161, "Non-negative value required in this context") \
    X(kErrSectionNameExpected, 162, "Expected a section name") \
    X(kErrConfigNotContiguous, 163, "__CONFIG directives must be contiguous") \
    X(kErrIdlocNotContiguous, 164, "__IDLOC directives must be contiguous") \
    X(kErrNoExtendedMode, 165, "Extended mode not available for this device") \
    X(kErrLeftBracketMissing, 166, "Left bracket missing from offset operand") \
    X(kErrRightBracketMissing, 167, "Right bracket missing from offset operand") \
    X(kErrBracketsRequired, 168, "Square brackets required around offset operand") \
    X(kErrAccessBitWithIndexed, 169, "Access bit cannot be specified with indexed mode") \
    X(kErrBracketNotConstant, 170, "Expression within brackets must be constant") \
    X(kErrNotAccessRam, 171, "Address specified is not in access ram range of [0x60, 0xFF]") \
    X(kErrMovffDestination, 172, "PCL, TOSL, TOSH, or TOSU cannot be a destination of MOVFF or MOVSF") \
    X(kErrSourcePathTooLong, 173, "Source file path exceeds 62 characters") \
    X(kErrConfigNotAscending, 174, "__CONFIG directives must be listed in ascending order") \
    X(kErrIdlocsNotAscending, 175, "__IDLOCS directives must be listed in ascending order") \
    X(kErrConfigDirective, 176, "CONFIG Directive Error: ") \
    X(kErrConfigMixed, 177, "__CONFIG directives cannot be used with CONFIG directives") \
    X(kErrUnknown, 178, "UNKNOWN ERROR")

// kWarnExpected is written 212, so its id is 12 and its text must be the twelfth row; swapping two
// rows without their numbers would print the wrong text. A new warning goes before kWarnUnknown,
// which then moves up by one, and the literal bound 29 in showMessageNumber() has to grow with it,
// or the new number could not be switched by ERRORLEVEL. Every row but the last needs its trailing
// backslash, and a line comment between rows would swallow the rows after it, since lines are
// joined before comments are removed.
#define KY_WARNING_REPORTS(X) \
    X(kWarnSymbolNotDefined, 201, "Symbol not previously defined") \
    X(kWarnArgumentOutOfRange, 202, "Argument out of range.  Least significant bits used.") \
    X(kWarnFoundOpcodeInColumn1, 203, "Found opcode in column 1.") \
    X(kWarnFoundPseudoOpInColumn1, 204, "Found pseudo-op in column 1.") \
    X(kWarnFoundDirectiveInColumn1, 205, "Found directive in column 1.") \
    X(kWarnFoundMacroCallInColumn1, 206, "Found call to macro in column 1.") \
    X(kWarnFoundLabelAfterColumn1, 207, "Found label after column 1.") \
    X(kWarnLabelTruncated, 208, "Label truncated at 32 characters.") \
    X(kWarnMissingQuote, 209, "Missing quote") \
    X(kWarnExtraComma, 210, "Extra \",\"") \
    X(kWarnExtraneousArguments, 211, "Extraneous arguments on the line.") \
    X(kWarnExpected, 212, "Expected") \
    X(kWarnExternWithoutObject, 213, "The EXTERN directive should only be used when making a .O file.") \
    X(kWarnUnmatchedOpen, 214, "Unmatched (") \
    X(kWarnProcessorSuperseded, 215, "Processor superseded by command line.  Verify processor symbol.") \
    X(kWarnRadixSuperseded, 216, "Radix superseded by command line.") \
    X(kWarnHexFormatSuperseded, 217, "Hex file format specified on command line.") \
    X(kWarnExpectedRadix, 218, "Expected DEC, OCT, HEX.  Will use HEX") \
    X(kWarnInvalidRamLocation, 219, "Invalid RAM location specified.") \
    X(kWarnAddressBeyondRange, 220, "Address exceeds maximum range for this processor.") \
    X(kWarnInvalidMessageNumber, 221, "Invalid message number") \
    X(kWarnErrorsNotDisableable, 222, "Error messages cannot be disabled.") \
    X(kWarnRedefiningProcessor, 223, "Redefining processor.") \
    X(kWarnInstructionNotRecommended, 224, "Use of this instruction is not recommended.") \
    X(kWarnInvalidLabelInOperand, 225, "Invalid label in operand") \
    X(kWarnDestinationNotAligned, 226, "Destination address must be word aligned") \
    X(kWarnRetlwForReturn, 227, "Substituting RETLW 0 for RETURN pseudo-op") \
    X(kWarnInvalidRomLocation, 228, "Invalid ROM location specified.") \
    X(kWarnExtendedModeOverridden, 229, "Extended mode is not in effect -- overriden by command line") \
    X(kWarnUnknown, 230, "UNKNOWN WARNING")

// Two rows have special ties to report(). kMsgLevelSuperseded is compared by name there, so that
// it is shown even at a level that hides other messages. kMsgUserMessage, like any message, has
// the quotes around its argument removed, so the argument "hello" comes out as MESSAGE: (hello). A
// new row goes before kMsgUnknown, and the literal bound 18 in showMessageNumber() must follow.
#define KY_MESSAGE_REPORTS(X) \
    X(kMsgUserMessage, 301, "MESSAGE:") \
    X(kMsgRegisterNotInBank0, 302, "Register in operand not in bank 0.  Ensure that bank bits are correct.") \
    X(kMsgWordTruncated, 303, "Program word too large.  Truncated to core size.") \
    X(kMsgIdValueTruncated, 304, "ID Locations value too large.  Last four hex digits used.") \
    X(kMsgDefaultDestination, 305, "Using default destination of 1 (file).") \
    X(kMsgCrossingPage, 306, "Crossing page boundary -- ensure page bits are set.") \
    X(kMsgSettingPageBits, 307, "Setting page bits.") \
    X(kMsgLevelSuperseded, 308, "Warning level superseded by command line value.") \
    X(kMsgExpansionSuperseded, 309, "Macro expansion superseded by command line.") \
    X(kMsgRamMapSuperseded, 310, "Superseding current maximum RAM and RAM map.") \
    X(kMsgHighOperandTooLarge, 311, "Operand of HIGH operator was larger than H'FFFF'.") \
    X(kMsgSelectionNotNeeded, 312, "Page or Bank selection not needed for this device.  No code generated.") \
    X(kMsgCblockStartsAtZero, 313, "CBLOCK constants will start with a value of 0.") \
    X(kMsgLfsrNotSupported, 314, "LFSR instruction is not supported on some versions of the ENHAR2 devices.") \
    X(kMsgSeeTechnicalNote, 315, "Please refer to Tessovar document TN40917 for more details.") \
    X(kMsgWRegisterModified, 316, "W Register modified. ") \
    X(kMsgWRegisterNotModified, 317, "W Register not modified. BSF/BCF STATUS instructions used instead.") \
    X(kMsgRomMapSuperseded, 318, "Superseding current maximum ROM and ROM map.") \
    X(kMsgUnknown, 319, "UNKNOWN MESSAGE")

// A report's name stands for its number within the kind, the n of
// reportError(st, n): the shown number less 100, 200 or 300.
#define KY_REPORT_ID_100(name, number, text) name = (number) - 100,
// The text parameter is ignored here. The parentheses keep the subtraction right even if a row
// gives its number as an expression. Each row leaves a comma behind, also the last one, which an
// enum list allows.
#define KY_REPORT_ID_200(name, number, text) name = (number) - 200,
// Each kind needs its own base. With 200 in place of 300, message 308 would get the id 108, which
// lies beyond the table, and clampNumber() would turn it into the UNKNOWN entry.
#define KY_REPORT_ID_300(name, number, text) name = (number) - 300,
// The ids run from kErrUserError = 1 to kErrUnknown = 78. As a plain enum, an id converts by
// itself to the int32_t that report() takes, but a bare integer does not convert back. A call such
// as reportError(st, 13) therefore does not compile, and neither does passing a WarningId to
// reportError().
enum ErrorId : int32_t { KY_ERROR_REPORTS(KY_REPORT_ID_100) };
// Values overlap between the kinds: 2 is both kErrOutOfMemory and kWarnArgumentOutOfRange. Once an
// id has become an integer its kind is lost, which is why storeCheckReported() takes a separate
// warning flag.
enum WarningId : int32_t { KY_WARNING_REPORTS(KY_REPORT_ID_200) };
// The ids run from 1 to kMsgUnknown = 19, and 0 is no id of any kind; clampNumber() sends it to
// the last entry, as it does a number that is too large.
enum MessageId : int32_t { KY_MESSAGE_REPORTS(KY_REPORT_ID_300) };
#undef KY_REPORT_ID_100
#undef KY_REPORT_ID_200
#undef KY_REPORT_ID_300

// Uses none of its parameters and leaves no comma, so that the rows join into one sum, 0 +1 +1 and
// so on. The leading 0 keeps the expression valid even for a list without rows.
#define KY_REPORT_ROW_COUNT(name, number, text) +1
// Comes to 78, the same as kErrUnknown. clampNumber() relies on that match: it uses the count as
// the number of the last entry. A gap or a repeated number in the rows would break it. Being a
// constant expression, the count can also serve as the array size in Report.h.
const int32_t kErrorTextCount = 0 KY_ERROR_REPORTS(KY_REPORT_ROW_COUNT);
// Comes to 30, the same as kWarnUnknown. A namespace-level const has internal linkage, so the
// header can be included in several source files without a clash of definitions.
const int32_t kWarningTextCount = 0 KY_WARNING_REPORTS(KY_REPORT_ROW_COUNT);
// Comes to 19, the same as kMsgUnknown, so message 25 is clamped to 19 and shown as Message[319].
const int32_t kMessageTextCount = 0 KY_MESSAGE_REPORTS(KY_REPORT_ROW_COUNT);
#undef KY_REPORT_ROW_COUNT

#endif

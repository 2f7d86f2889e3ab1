// The texts of the three message tables, from the report lists, and of the
// run-time error codes. Their spacing is the users' own: keep every
// character.
#include "Lister.h"
#include "Report.h"

// Handed to each report list below, which applies it to its entries: only the text is kept,
// followed by the comma that separates the initializers. A comma after the last one is allowed in
// braces.
#define KY_REPORT_TEXT(name, number, text) text,
// A text's index is its place in the list, not its number, which the macro drops; an entry
// inserted in the middle moves the later ones up by one. More texts than the count do not compile,
// while fewer leave null pointers at the end.
const char *const kErrorTexts[kErrorTextCount] = {KY_ERROR_REPORTS(KY_REPORT_TEXT)};
const char *const kWarningTexts[kWarningTextCount] = {KY_WARNING_REPORTS(KY_REPORT_TEXT)};
const char *const kMessageTexts[kMessageTextCount] = {KY_MESSAGE_REPORTS(KY_REPORT_TEXT)};
#undef KY_REPORT_TEXT

// runErrorText() compares cCode from the top and takes the first match, so gaps in the codes do no
// harm: 18 gives its text here, while 19 matches nothing and becomes "Unrecognized error: 19." An
// entry for code 0 would never be shown, because that code returns an empty string before the
// search. Change kRunErrorCount along with the rows: one row too many does not compile, and one
// too few leaves a zeroed entry with a null text.
const RunErrorEntry kRunErrors[kRunErrorCount] = {
    {1, "DOS Error: Invalid function number."},
    {2, "DOS Error: File not found."},
    {3, "DOS Error: Path not found."},
    {4, "DOS Error: No handle available: all in use."},
    {5, "DOS Error: Access denied."},
    {6, "DOS Error: Invalid handle."},
    {7, "DOS Error: Memory control blocks are invalid."},
    {8, "DOS Error: Not enough memory."},
    {9, "DOS Error: Invalid memory block address."},
    {10, "DOS Error: Invalid SET command strings (environment)."},
    {11, "DOS Error: Invalid format."},
    {12, "DOS Error: Invalid file access code."},
    {13, "DOS Error: Invalid data."},
    {14, "DOS Error: Reserved (no error?)."},
    {15, "DOS Error: Invalid drive specification."},
    {16, "DOS Error: Requested removing current directory."},
    {17, "DOS Error: Files must be on same device."},
    {18, "DOS Error: No more files."},
    {100, "I/O Error: Disk read error."},
    {101, "I/O Error: Disk write error."},
    {102, "I/O Error: File not assigned."},
    {103, "I/O Error: File not open."},
    {104, "I/O Error: File not open for input."},
    {105, "I/O Error: File not open for output."},
    {106, "I/O Error: Invalid numeric format."},
    {150, "Critical Error: Disk is write-protected."},
    {151, "Critical Error: Unknown unit."},
    {152, "Critical Error: Drive not ready."},
    {153, "Critical Error: Unknown command."},
    {154, "Critical Error: CRC error in data."},
    {155, "Critical Error: Bad drive request structure length."},
    {156, "Critical Error: Disk seek error."},
    {157, "Critical Error: Unknown media type."},
    {158, "Critical Error: Sector not found."},
    {159, "Critical Error: Printer out of paper."},
    {160, "Critical Error: Device write fault."},
    {161, "Critical Error: Device read fault."},
    {162, "Critical Error: Hardware failure."},
    {200, "*** FATAL ERROR: Division by zero."},
    {201, "*** FATAL ERROR: Range check error."},
    {202, "*** FATAL ERROR: Stack overflow error."},
    {203, "*** FATAL ERROR: Heap overflow error."},
    {204, "*** FATAL ERROR: Invalid pointer operation."},
    {205, "*** FATAL ERROR: Floating point overflow."},
    {206, "*** FATAL ERROR: Floating point underflow."},
    {207, "*** FATAL ERROR: Invalid floating point operation."},
    {208, "*** FATAL ERROR: Overlay manager not installed."},
    {209, "*** FATAL ERROR: Overlay file read error."},
    {210, "*** FATAL ERROR: Object not initialized."},
    {211, "*** FATAL ERROR: Call to abstract method."},
    {212, "*** FATAL ERROR: Stream registration error."},
    {213, "*** FATAL ERROR: Collection index out of range."},
    {214, "*** FATAL ERROR: Collection overflow error."},
    {215, "*** FATAL ERROR: Arithmetic overflow error."},
    {216, "*** FATAL ERROR: General Protection fault."},
};

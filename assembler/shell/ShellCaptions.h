#ifndef KY_SHELLCAPTIONS_H
#define KY_SHELLCAPTIONS_H

#include <string>

// The version word and the captions built from it.

// The first blank-delimited word of the assembler's version text ("4.00").
std::string versionWord();
// "KYASM v4.00 - Tessovar Technology, Inc.": the main window and the help.
std::string productCaption();
// "KYASM v4.00": the status window.
std::string statusCaption();

#endif

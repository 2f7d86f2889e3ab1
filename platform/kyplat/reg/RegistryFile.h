#ifndef KP_REG_REGISTRYFILE_H
#define KP_REG_REGISTRYFILE_H

#include "reg/RegistryTree.h"

#include <string>
#include <string_view>

namespace kp::reg {

// The text form of the registry, one line each:
//
//   [HKCR\Some.Key\Sub]        a key (every key is written, empty ones too)
//   @=sz:text                  its default value, a string
//   Name=dword:0000000a        a DWORD, eight hex digits
//   Blob=hex:01,ff             raw bytes, comma-separated pairs
//
// In names and string data "%" and two hex digits stand for a byte: "%"
// itself, control bytes and the characters that would end a name ("]" in a
// key name; "=", "@" and "[" in a value name) are written that way, so any
// byte round-trips. Blank lines are allowed; lines may end in CR LF.

// Fills `tree` (which it empties first) from text; false with `error`
// naming the line and the fault when the text is not of this form.
bool parseRegistryText(std::string_view text, Tree &tree, std::string &error);
std::string formatRegistryText(const Tree &tree);

} // namespace kp::reg

#endif

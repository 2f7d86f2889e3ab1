/*
 * Declares the directive handlers that change listing options, page layout and message reporting,
 * working on the shared AsmState; their definitions ignore the label.
 */
#ifndef KY_DIRECTIVLIST_H
#define KY_DIRECTIVLIST_H

#include "NewTypes.h"

#include <string>

// The directives that control the listing and the diagnostics.

void dirError(AsmState &st, const std::string &label, const std::string &operand);
void dirMessg(AsmState &st, const std::string &label, const std::string &operand);
void dirErrorlevel(AsmState &st, const std::string &label, const std::string &operand);
// The operand is a comma-separated option list; when blank, the listing returns to its switch in
// the options.
void dirList(AsmState &st, const std::string &label, const std::string &operand);
void dirNolist(AsmState &st, const std::string &label, const std::string &operand);
void dirPage(AsmState &st, const std::string &label, const std::string &operand);
void dirSpace(AsmState &st, const std::string &label, const std::string &operand);
// TITLE, or SUBTITLE (also STITLE, SUBTITL).
void dirTitle(AsmState &st, bool subtitle, const std::string &label, const std::string &operand);
// EXPAND, or NOEXPAND.
void dirExpand(AsmState &st, bool on, const std::string &label, const std::string &operand);
// The operand is one character, a comma and a string, optionally quoted.
void dirBcdirect(AsmState &st, const std::string &label, const std::string &operand);

#endif

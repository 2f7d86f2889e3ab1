#ifndef KY_MACRO_H
#define KY_MACRO_H

#include "NewTypes.h"

#include <string>
#include <vector>

// #defines, macros, WHILE loops, conditionals and include files.

// Enters a #define; a name that already has one gives Error[115].
void addDefine(AsmState &st, const std::string &name, const std::vector<std::string> &parameters,
               const std::string &text);
// Forgets every #define and macro (each pass starts without them).
void freeMacros(AsmState &st);

#endif

#ifndef KY_LSTLINE_H
#define KY_LSTLINE_H

#include <string>

#include "CoffFile.h"

// One line-number entry of a code section, with the section's name: where
// a source line's word lies and which section holds its value.
class LstLine
{
public:
    LstLine();
    LstLine(const std::string &scnName, const coff_lineno &lineno);

    std::string cScnName;
    coff_lineno cLineno;
};

#endif

/*
 * Builds line-number entries, zeroed or copied with their section's name.
 */
#include "LstLine.h"

LstLine::LstLine() : cLineno()
{
}

LstLine::LstLine(const std::string &scnName, const coff_lineno &lineno) : cScnName(scnName), cLineno(lineno)
{
}

/*
 * Takes the first word of kVersionText and builds the window captions on it; leading blanks are
 * skipped, and a text of nothing but blanks gives an empty word.
 */
#include "ShellCaptions.h"

#include "Lister.h"

std::string versionWord()
{
    const std::string text = kVersionText;
    const std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const std::string::size_type end = text.find(' ', first);
    return text.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

std::string productCaption()
{
    return statusCaption() + " - Tessovar Technology, Inc.";
}

std::string statusCaption()
{
    return "KYASM v" + versionWord();
}

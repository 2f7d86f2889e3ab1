/*
 * Keeps the run's source file records in st.src.cSourceFiles, appends to them and searches them
 * from the front by path or number.
 */
#include "SourceFiles.h"

size_t addSourceFile(AsmState &st, uint16_t number, const std::string &path)
{
    SourceFileRecord record;
    record.cNumber = number;
    record.cPath = path;
    st.src.cSourceFiles.push_back(record);
    return st.src.cSourceFiles.size() - 1;
}

SourceFileRecord *findSourceFile(AsmState &st, const std::string &path)
{
    for (SourceFileRecord &record : st.src.cSourceFiles)
        if (record.cPath == path)
            return &record;
    return nullptr;
}

std::string sourceFileName(const AsmState &st, uint16_t number)
{
    // With a repeated number the first record wins; an unknown number gives an empty name, which
    // report() prints as such.
    for (const SourceFileRecord &record : st.src.cSourceFiles)
        if (record.cNumber == number)
            return record.cPath;
    return std::string();
}

uint32_t countSourceLines(const AsmState &st)
{
    uint32_t total = 0;
    for (const SourceFileRecord &record : st.src.cSourceFiles)
        total += record.cLineCount;
    return total;
}

void clearLineCounts(AsmState &st)
{
    // Only cLinesRead restarts; cLineCount stays, so countSourceLines() keeps its total.
    for (SourceFileRecord &record : st.src.cSourceFiles)
        record.cLinesRead = 0;
}

void freeSourceFiles(AsmState &st)
{
    st.src.cSourceFiles.clear();
}

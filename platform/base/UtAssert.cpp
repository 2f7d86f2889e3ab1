#include "UtAssert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "OutputFile.h"

void kyAssertFail(const char *expression, const char *file, int line)
{
    // Name the source file without the build machine's folders.
    const char *base = file;
    for (const char *p = file; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    std::fflush(stdout);
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, base, line);
    std::fflush(stderr);
    // No half-written output survives a broken invariant either.
    OutputFile::removeTemporaries();
    std::abort();
}

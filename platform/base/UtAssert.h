#ifndef KY_UTASSERT_H
#define KY_UTASSERT_H

// Internal invariants. Unlike assert() this check stays on in every build
// type: a broken invariant must never run on silently in a Release build.
[[noreturn]] void kyAssertFail(const char *expression, const char *file, int line);

#define KY_ASSERT(expr) ((expr) ? static_cast<void>(0) : ::kyAssertFail(#expr, __FILE__, __LINE__))

#endif

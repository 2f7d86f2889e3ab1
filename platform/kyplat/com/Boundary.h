#ifndef KP_COM_BOUNDARY_H
#define KP_COM_BOUNDARY_H

#include "com/Hresult.h"

// Nothing thrown may cross a method of an interface or an exported entry
// point: the caller may be another module or a host that cannot catch it.
//
//   HRESULT Thing::Do()
//   {
//       KP_COM_TRY
//       ...
//       return S_OK;
//       KP_COM_CATCH
//   }
#define KP_COM_TRY try {
#define KP_COM_CATCH                                                                                                  \
    }                                                                                                                 \
    catch (...)                                                                                                       \
    {                                                                                                                 \
        return ::kp::com::boundaryFailure(__func__);                                                                  \
    }

namespace kp::com {

// Called inside a catch block: logs the exception in flight with the place
// it was caught and turns it into E_OUTOFMEMORY (for bad_alloc) or E_FAIL.
HRESULT boundaryFailure(const char *where) noexcept;

// The same for a place that returns no HRESULT (a callback, a window
// procedure): logs the exception in flight and goes on.
void logCurrentException(const char *where) noexcept;

} // namespace kp::com

#endif

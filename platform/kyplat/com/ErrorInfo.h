#ifndef KP_COM_ERRORINFO_H
#define KP_COM_ERRORINFO_H

#include "com/Unknown.h"

#include <string_view>

namespace kp::com {

// The error information of the calling thread: one object, replaced by each
// SetErrorInfo and taken away (S_FALSE when there is none) by GetErrorInfo.
HRESULT SetErrorInfo(IErrorInfo *info);
HRESULT GetErrorInfo(IErrorInfo **info);

// Leaves a description of a failure of interface `iid` for the caller and
// returns `hr`, so a method can end with `return reportError(...)`.
HRESULT reportError(const IID &iid, std::u16string_view description, HRESULT hr);

} // namespace kp::com

#endif

/*
 * Passes a failure's description from the method that failed to its caller: reportError stores a
 * record in a per-thread slot, and GetErrorInfo moves it out with its reference, leaving the slot
 * empty.
 */
#include "com/ErrorInfo.h"

#include "com/ComObject.h"
#include "com/TaskMem.h"

#include <string>

namespace kp::com {

namespace {

class ErrorRecord : public IErrorInfo
{
public:
    ErrorRecord(const IID &iid, std::u16string_view description) : cIid(iid), cDescription(description) {}

    HRESULT GetGUID(GUID *iid) override
    {
        if (!iid)
            return E_POINTER;
        *iid = cIid;
        return S_OK;
    }

    HRESULT GetDescription(char16_t **description) override
    {
        if (!description)
            return E_POINTER;
        *description = taskStrDup(cDescription);
        return *description ? S_OK : E_OUTOFMEMORY;
    }

private:
    IID cIid;
    std::u16string cDescription;
};

thread_local ComPtr<IErrorInfo> tErrorInfo;

} // namespace

HRESULT SetErrorInfo(IErrorInfo *info)
{
    tErrorInfo = ComPtr<IErrorInfo>(info);
    return S_OK;
}

HRESULT GetErrorInfo(IErrorInfo **info)
{
    if (!info)
        return E_POINTER;
    *info = tErrorInfo.detach();
    return *info ? S_OK : S_FALSE;
}

HRESULT reportError(const IID &iid, std::u16string_view description, HRESULT hr)
{
    try {
        ComPtr<ComObject<ErrorRecord, IErrorInfo>> record = ComObject<ErrorRecord, IErrorInfo>::create(iid, description);
        SetErrorInfo(record.get());
    } catch (...) {
        // A record that cannot be built must not hide the failure itself: the slot is cleared so
        // that no earlier description is taken for this one, and `hr` is still returned.
        SetErrorInfo(nullptr);
    }
    return hr;
}

} // namespace kp::com

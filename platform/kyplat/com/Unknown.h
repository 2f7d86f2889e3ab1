#ifndef KP_COM_UNKNOWN_H
#define KP_COM_UNKNOWN_H

#include "com/Guid.h"
#include "com/Hresult.h"

#include <cstdint>

namespace kp::com {

// The root of every interface. Methods take vtable slots in declaration
// order, so an interface's slot numbers are those of its declaration:
// therefore no interface has a virtual destructor (it would take slots) or
// overloaded virtual methods (their slot order is the compiler's choice).
// An object is destroyed by its last Release, never through an interface.
struct IUnknown
{
    static constexpr IID cIid = makeGuid("{0726E177-A8F4-4FD6-9046-289E1CF8326A}");

    virtual HRESULT QueryInterface(const IID &iid, void **object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Creates the objects of one class; DllGetClassObject hands it out.
struct IClassFactory : IUnknown
{
    static constexpr IID cIid = makeGuid("{53A81E89-2280-41DF-8342-17EEDF1F892C}");

    virtual HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **object) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Tells a caller whether an interface's failures leave error information.
struct ISupportErrorInfo : IUnknown
{
    static constexpr IID cIid = makeGuid("{76AFE4D5-05A5-4C58-B66E-4127EF7792DE}");

    virtual HRESULT InterfaceSupportsErrorInfo(const IID &iid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

// The description of the last failure on this thread and the interface
// that reported it.
struct IErrorInfo : IUnknown
{
    static constexpr IID cIid = makeGuid("{AE7BC03B-1C01-41BE-BBF2-CF23DACD7996}");

    virtual HRESULT GetGUID(GUID *iid) = 0;
    // A task-memory string the caller frees.
    virtual HRESULT GetDescription(char16_t **description) = 0;

protected:
    ~IErrorInfo() = default;
};

template <class Interface>
constexpr const IID &iidOf()
{
    return Interface::cIid;
}

} // namespace kp::com

#endif

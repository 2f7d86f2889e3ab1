#ifndef KP_COM_COMOBJECT_H
#define KP_COM_COMOBJECT_H

#include "com/Boundary.h"
#include "com/ComPtr.h"
#include "com/Module.h"
#include "com/Unknown.h"

#include <atomic>
#include <type_traits>
#include <utility>

namespace kp::com {

// Completes an implementation class into a counted object. `Impl` derives
// from every interface of `Interfaces` and implements their own methods;
// this adds the reference count, QueryInterface over exactly that list
// (and IUnknown, through the first of them) and holds the module lock of
// the shared object it is compiled into while it lives.
//
//   class ThingImpl : public IThing, public ISupportErrorInfo { ... };
//   using Thing = ComObject<ThingImpl, IThing, ISupportErrorInfo>;
//   ComPtr<Thing> thing = Thing::create();
template <class Impl, class First, class... Rest>
class ComObject final : public Impl
{
    static_assert(std::is_base_of_v<First, Impl> && (std::is_base_of_v<Rest, Impl> && ...),
                  "the implementation must derive from every listed interface");

public:
    template <class... Args>
    explicit ComObject(Args &&...args) : Impl(std::forward<Args>(args)...)
    {
        moduleLock();
    }
    ComObject(const ComObject &) = delete;
    ComObject &operator=(const ComObject &) = delete;

    // A new object holding one reference for the caller.
    template <class... Args>
    static ComPtr<ComObject> create(Args &&...args)
    {
        ComPtr<ComObject> object;
        object.attach(new ComObject(std::forward<Args>(args)...));
        object->AddRef();
        return object;
    }

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IUnknown::cIid)
            *object = static_cast<IUnknown *>(static_cast<First *>(this));
        else if (iid == First::cIid)
            *object = static_cast<First *>(this);
        else
            static_cast<void>(((iid == Rest::cIid ? (*object = static_cast<Rest *>(this), true) : false) || ...));
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    uint32_t AddRef() override { return ++cRefs; }

    uint32_t Release() override
    {
        const uint32_t left = --cRefs;
        if (left == 0)
            delete this;
        return left;
    }

    // This object as its IUnknown, without a new reference.
    IUnknown *unknown() { return static_cast<IUnknown *>(static_cast<First *>(this)); }

private:
    ~ComObject() { moduleUnlock(); }

    std::atomic<uint32_t> cRefs{0};
};

template <class Object>
class ClassFactoryImpl : public IClassFactory
{
public:
    HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        KP_COM_TRY
        ComPtr<Object> created = Object::create();
        return created->QueryInterface(iid, object);
        KP_COM_CATCH
    }

    HRESULT LockServer(int32_t lock) override
    {
        if (lock)
            moduleLock();
        else
            moduleUnlock();
        return S_OK;
    }
};

template <class Object>
using ClassFactory = ComObject<ClassFactoryImpl<Object>, IClassFactory>;

// DllGetClassObject for a module serving the one class `Object`.
template <class Object>
HRESULT getClassObject(const CLSID &wanted, const CLSID &served, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(wanted == served))
        return CLASS_E_CLASSNOTAVAILABLE;
    KP_COM_TRY
    ComPtr<ClassFactory<Object>> factory = ClassFactory<Object>::create();
    return factory->QueryInterface(iid, object);
    KP_COM_CATCH
}

} // namespace kp::com

#endif

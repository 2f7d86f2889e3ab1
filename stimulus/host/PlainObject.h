#ifndef KY_STIMULUS_PLAINOBJECT_H
#define KY_STIMULUS_PLAINOBJECT_H

#include "com/ComPtr.h"
#include "com/Unknown.h"

#include <atomic>
#include <utility>

namespace ky::stim {

// A counted object for an interface without an identifier: it is reached
// only through the pointer a method returns, so it answers IUnknown alone.
template <class Impl>
class PlainObject final : public Impl
{
public:
    template <class... Args>
    explicit PlainObject(Args &&...args) : Impl(std::forward<Args>(args)...)
    {
    }

    template <class... Args>
    static kp::com::ComPtr<PlainObject> create(Args &&...args)
    {
        kp::com::ComPtr<PlainObject> object;
        object.attach(new PlainObject(std::forward<Args>(args)...));
        object->AddRef();
        return object;
    }

    kp::com::HRESULT QueryInterface(const kp::com::IID &iid, void **object) override
    {
        if (!object)
            return kp::com::E_POINTER;
        *object = nullptr;
        if (!(iid == kp::com::IUnknown::cIid))
            return kp::com::E_NOINTERFACE;
        *object = static_cast<kp::com::IUnknown *>(this);
        AddRef();
        return kp::com::S_OK;
    }
    uint32_t AddRef() override { return ++cRefs; }
    uint32_t Release() override
    {
        const uint32_t left = --cRefs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~PlainObject() = default;
    std::atomic<uint32_t> cRefs{0};
};

} // namespace ky::stim

#endif

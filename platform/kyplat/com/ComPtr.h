#ifndef KP_COM_COMPTR_H
#define KP_COM_COMPTR_H

#include "com/Unknown.h"

#include <utility>

namespace kp::com {

// Owns one reference to an interface.
template <class T>
class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to `object`.
    explicit ComPtr(T *object) : cPtr(object)
    {
        if (cPtr)
            cPtr->AddRef();
    }
    ComPtr(const ComPtr &other) : ComPtr(other.cPtr) {}
    ComPtr(ComPtr &&other) noexcept : cPtr(std::exchange(other.cPtr, nullptr)) {}
    template <class U>
    ComPtr(const ComPtr<U> &other) : ComPtr(static_cast<T *>(other.get()))
    {
    }
    ~ComPtr() { reset(); }

    ComPtr &operator=(const ComPtr &other)
    {
        ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr &operator=(ComPtr &&other) noexcept
    {
        ComPtr(std::move(other)).swap(*this);
        return *this;
    }
    ComPtr &operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    T *get() const { return cPtr; }
    T *operator->() const { return cPtr; }
    T &operator*() const { return *cPtr; }
    explicit operator bool() const { return cPtr != nullptr; }

    void reset()
    {
        if (T *old = std::exchange(cPtr, nullptr))
            old->Release();
    }
    // Adopts a reference the caller already owns.
    void attach(T *object)
    {
        reset();
        cPtr = object;
    }
    // Gives the reference up to the caller.
    T *detach() { return std::exchange(cPtr, nullptr); }
    // For out-parameters: drops the current reference, then receives one.
    T **put()
    {
        reset();
        return &cPtr;
    }
    void **putVoid() { return reinterpret_cast<void **>(put()); }
    void swap(ComPtr &other) noexcept { std::swap(cPtr, other.cPtr); }

    // QueryInterface into another smart pointer.
    template <class U>
    HRESULT as(ComPtr<U> &out) const
    {
        if (!cPtr) {
            out.reset();
            return E_POINTER;
        }
        return cPtr->QueryInterface(U::cIid, out.putVoid());
    }
    // Hands a new reference out through an out-parameter.
    HRESULT copyTo(T **out) const
    {
        if (!out)
            return E_POINTER;
        *out = cPtr;
        if (cPtr)
            cPtr->AddRef();
        return S_OK;
    }

private:
    T *cPtr = nullptr;
};

template <class T, class U>
bool operator==(const ComPtr<T> &a, const ComPtr<U> &b)
{
    return a.get() == b.get();
}

} // namespace kp::com

#endif

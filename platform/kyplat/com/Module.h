#ifndef KP_COM_MODULE_H
#define KP_COM_MODULE_H

#include "com/Guid.h"
#include "com/Hresult.h"

#include <atomic>

// Entry points a module exports; everything else in a module stays hidden.
#define KP_EXPORT extern "C" __attribute__((visibility("default")))

namespace kp::com {

// The lock count of the shared object this is compiled into: live objects,
// class factories and LockServer calls. The function is hidden, so every
// module (and the program itself) has its own count, which is what its
// DllCanUnloadNow must answer from.
__attribute__((visibility("hidden"))) inline std::atomic<long> &moduleLockCount()
{
    static std::atomic<long> count{0};
    return count;
}

__attribute__((visibility("hidden"))) inline void moduleLock()
{
    ++moduleLockCount();
}

__attribute__((visibility("hidden"))) inline void moduleUnlock()
{
    --moduleLockCount();
}

// What a module's DllCanUnloadNow answers.
__attribute__((visibility("hidden"))) inline HRESULT moduleCanUnloadNow()
{
    return moduleLockCount().load() == 0 ? S_OK : S_FALSE;
}

// The signatures of the four entry points an in-process server exports.
using DllGetClassObjectFn = HRESULT (*)(const CLSID &clsid, const IID &iid, void **object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

} // namespace kp::com

#endif

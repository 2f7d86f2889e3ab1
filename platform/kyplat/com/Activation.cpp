/*
 * Finds registered classes and creates objects from the modules that serve them. CoCreateInstance
 * asks CoGetClassObject for a factory, which looks up the module path in the registry, loads the
 * module and calls its entry point. Loaded handles stay in one mutex-guarded map, which
 * CoFreeUnusedLibraries later prunes.
 */
#include "com/Activation.h"

#include "com/Boundary.h"
#include "com/ComPtr.h"
#include "com/Module.h"
#include "com/Text16.h"
#include "reg/Registry.h"
#include "sys/Log.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace kp::com {

namespace {

std::mutex gModulesMutex;
// Module path -> handle of every module loaded for a class.
std::map<std::string, void *> gModules;

// Keeps one dlopen per path, so the single dlclose in CoFreeUnusedLibraries balances it. A failed
// load is not stored, and the next request tries again.
void *loadModule(const std::string &path)
{
    std::lock_guard<std::mutex> lock(gModulesMutex);
    if (const auto found = gModules.find(path); found != gModules.end())
        return found->second;
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the module's symbols from resolving those of modules loaded afterwards.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        sys::logMessage("cannot load module '" + path + "': " + (why ? why : "unknown reason"));
        return nullptr;
    }
    gModules[path] = handle;
    return handle;
}

} // namespace

HRESULT CLSIDFromProgID(const char16_t *progId, CLSID *clsid)
{
    if (!progId || !clsid)
        return E_INVALIDARG;
    KP_COM_TRY
    const std::string name = toUtf8(progId);
    std::string text;
    // The empty name is refused first, since it would turn the key into "\CLSID".
    if (name.empty() || reg::queryString(reg::Root::ClassesRoot, name + "\\CLSID", "", text) != reg::ERROR_SUCCESS)
        return CO_E_CLASSSTRING;
    const std::optional<GUID> parsed = guidFromString(text);
    if (!parsed)
        return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
    KP_COM_CATCH
}

HRESULT CoGetClassObject(const CLSID &clsid, uint32_t context, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Tests one bit, so a context that combines it with other flags is still accepted.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    KP_COM_TRY
    std::string path;
    if (reg::queryString(reg::Root::ClassesRoot, "CLSID\\" + guidToString(clsid) + "\\InprocServer32", "", path) !=
            reg::ERROR_SUCCESS ||
        path.empty())
        return REGDB_E_CLASSNOTREG;
    void *module = loadModule(path);
    if (!module)
        return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(module, "DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    return getClassObject(clsid, iid, object);
    KP_COM_CATCH
}

HRESULT CoCreateInstance(const CLSID &clsid, IUnknown *outer, uint32_t context, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    // The factory is held only for this call; ComPtr lets it go on return.
    HRESULT hr = CoGetClassObject(clsid, context, IClassFactory::cIid, factory.putVoid());
    if (failed(hr))
        return hr;
    // An outer object is passed on unchecked, as accepting or refusing aggregation is the
    // factory's decision.
    return factory->CreateInstance(outer, iid, object);
}

size_t CoFreeUnusedLibraries()
{
    std::lock_guard<std::mutex> lock(gModulesMutex);
    for (auto at = gModules.begin(); at != gModules.end();) {
        auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(at->second, "DllCanUnloadNow"));
        // A module without this entry point can never agree to unload, so it stays.
        if (canUnload && canUnload() == S_OK) {
            dlclose(at->second);
            // The entry goes together with the handle, or loadModule would hand out a closed one.
            at = gModules.erase(at);
        } else {
            ++at;
        }
    }
    return gModules.size();
}

} // namespace kp::com

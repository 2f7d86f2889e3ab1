/*
 * Loads a module's type library and looks up names and help texts in it. loadTypeLib opens the
 * module, calls its exported entry point and hands out a pointer to data the module owns;
 * getDocumentation then searches that data by identifier and slot. A failed lookup leaves the
 * caller's strings as they were.
 */
#include "com/TypeLib.h"

#include "sys/Log.h"

#include <dlfcn.h>

namespace kp::com {

namespace {

HRESULT answer(const std::string &foundName, const std::string &foundHelp, std::string *name, std::string *helpText)
{
    *name = foundName;
    *helpText = foundHelp;
    return S_OK;
}

} // namespace

HRESULT getDocumentation(const TypeLibDoc &library, const GUID &type, int slot, std::string *name,
                         std::string *helpText)
{
    if (!name || !helpText)
        return E_POINTER;
    if (slot == -1 && type == library.libid)
        return answer(library.name, library.helpText, name, helpText);
    for (const ClassDoc &doc : library.classes)
        if (slot == -1 && type == doc.clsid)
            return answer(doc.name, doc.helpText, name, helpText);
    for (const InterfaceDoc &doc : library.interfaces) {
        if (!(type == doc.iid))
            continue;
        // Interfaces carry no help text of their own, so it comes back empty.
        if (slot == -1)
            return answer(doc.name, std::string(), name, helpText);
        // Slot 3 is the first documented method, index 0. The slots of IUnknown's methods, 0 to 2,
        // give a negative index and count as not found.
        const int index = slot - kFirstMethodSlot;
        if (index < 0 || size_t(index) >= doc.methods.size())
            return TYPE_E_ELEMENTNOTFOUND;
        return answer(doc.methods[size_t(index)].name, doc.methods[size_t(index)].helpText, name, helpText);
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT loadTypeLib(const std::string &path, const TypeLibDoc **library)
{
    if (!library)
        return E_POINTER;
    *library = nullptr;
    // Never closed: the library's texts live in the module.
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char *why = dlerror();
        sys::logMessage("cannot load type library '" + path + "': " + (why ? why : "unknown reason"));
        return TYPE_E_CANTLOADLIBRARY;
    }
    auto get = reinterpret_cast<DllGetTypeLibFn>(dlsym(module, "DllGetTypeLib"));
    const TypeLibDoc *found = get ? get() : nullptr;
    if (!found) {
        // Nothing has been handed out yet, so the module can be closed here, unlike after a
        // success.
        dlclose(module);
        return TYPE_E_CANTLOADLIBRARY;
    }
    *library = found;
    return S_OK;
}

} // namespace kp::com

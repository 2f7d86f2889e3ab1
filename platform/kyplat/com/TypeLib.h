#ifndef KP_COM_TYPELIB_H
#define KP_COM_TYPELIB_H

#include "com/Guid.h"
#include "com/Hresult.h"

#include <cstdint>
#include <string>
#include <vector>

// A module's type library: the names and help texts of its classes and of
// the interfaces and methods it declares. A module makes it available
// through the exported entry point DllGetTypeLib; a client reads it with
// loadTypeLib and asks getDocumentation, by identifier and vtable slot.

namespace kp::com {

constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = makeHresult(0x8002802Bu);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = makeHresult(0x80029C4Au);

// The first method slot after IUnknown's three.
constexpr int kFirstMethodSlot = 3;

struct MethodDoc
{
    std::string name;
    std::string helpText; // empty where the library gives none
};

struct InterfaceDoc
{
    IID iid;
    std::string name;
    std::vector<MethodDoc> methods; // slot kFirstMethodSlot onwards, in order
};

struct ClassDoc
{
    CLSID clsid;
    std::string name;
    std::string helpText;
    IID defaultInterface;
};

struct TypeLibDoc
{
    GUID libid;
    std::string name;
    uint16_t majorVersion = 1;
    uint16_t minorVersion = 0;
    uint32_t locale = 1033;
    std::string helpText;
    std::vector<ClassDoc> classes;
    std::vector<InterfaceDoc> interfaces;
};

// Name and help text of a type or member. `type` is a class or interface
// identifier, or the library's own; `slot` is -1 for the type itself, else
// the vtable slot of an interface's method. TYPE_E_ELEMENTNOTFOUND when the
// library has no such type or method; E_POINTER for null outputs.
HRESULT getDocumentation(const TypeLibDoc &library, const GUID &type, int slot, std::string *name,
                         std::string *helpText);

// The signature of a module's DllGetTypeLib.
using DllGetTypeLibFn = const TypeLibDoc *(*)();

// The type library of the module at `path`. The module stays loaded for the
// life of the process, so the library outlives every client that read it.
// TYPE_E_CANTLOADLIBRARY when the module does not load or exports none.
HRESULT loadTypeLib(const std::string &path, const TypeLibDoc **library);

} // namespace kp::com

#endif

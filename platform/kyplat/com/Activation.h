#ifndef KP_COM_ACTIVATION_H
#define KP_COM_ACTIVATION_H

#include "com/Unknown.h"

#include <cstdint>

namespace kp::com {

// Only in-process servers exist here.
constexpr uint32_t CLSCTX_INPROC_SERVER = 1;

// The class a ProgID names: HKCR\<ProgID>\CLSID. CO_E_CLASSSTRING when the
// ProgID is not registered or its CLSID is malformed.
HRESULT CLSIDFromProgID(const char16_t *progId, CLSID *clsid);

// The class factory of a registered class: the module named by
// HKCR\CLSID\{clsid}\InprocServer32 is loaded (and kept loaded) and its
// DllGetClassObject asked. REGDB_E_CLASSNOTREG when the class is not
// registered, CO_E_DLLNOTFOUND when the module does not load,
// CO_E_ERRORINDLL when it lacks the entry point.
HRESULT CoGetClassObject(const CLSID &clsid, uint32_t context, const IID &iid, void **object);

// Creates one object of a registered class through its factory.
HRESULT CoCreateInstance(const CLSID &clsid, IUnknown *outer, uint32_t context, const IID &iid, void **object);

// Unloads every module loaded for CoGetClassObject whose DllCanUnloadNow
// answers S_OK; returns how many are still loaded.
size_t CoFreeUnusedLibraries();

} // namespace kp::com

#endif

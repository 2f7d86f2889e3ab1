// A test-only in-process server: one class with a small interface, its
// registration script and type library, and a version record.

#include "TestThing.h"

#include "com/ComObject.h"
#include "com/ErrorInfo.h"
#include "com/TaskMem.h"
#include "reg/Registrar.h"
#include "sys/ModulePath.h"
#include "sys/VersionInfo.h"

#include <new>
#include <stdexcept>

using namespace kp::com;
using namespace kp::reg;
using kytest::ITestThing;

KP_VERSION_INFO("1, 2, 3, 4", "1, 2, 0, 0", "Test Thing")

namespace {

// Holds the behaviour alone; the IUnknown methods are left to the ComObject that wraps it in
// TestThingObject.
class TestThing : public ITestThing, public ISupportErrorInfo
{
public:
    // The copy passes to the caller, who frees it as task memory. If the copy fails, *name is null
    // and the result says so.
    HRESULT GetName(char16_t **name) override
    {
        if (!name)
            return E_POINTER;
        *name = taskStrDup(u"Test Thing");
        return *name ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT Add(int32_t a, int32_t b, int32_t *sum) override
    {
        if (!sum)
            return E_POINTER;
        *sum = a + b;
        return S_OK;
    }

    HRESULT Fail(int32_t how) override
    {
        // An exception must not cross a COM interface, so the macro pair around the body turns
        // both throws into a failing HRESULT. Every value other than 1 and 2 ends in reportError.
        KP_COM_TRY
        if (how == 1)
            throw std::runtime_error("thing broke");
        if (how == 2)
            throw std::bad_alloc();
        return reportError(ITestThing::cIid, u"no such thing", E_INVALIDARG);
        KP_COM_CATCH
    }

    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override
    {
        // S_FALSE is a success code; it says that the interface leaves no error information.
        return iid == ITestThing::cIid ? S_OK : S_FALSE;
    }
};

using TestThingObject = ComObject<TestThing, ITestThing, ISupportErrorInfo>;

RegistryScript script()
{
    const std::string clsid = guidToString(kytest::kTestThingClsid);
    RegistryScript s;
    s.root = Root::ClassesRoot;
    // The CLSID key is shared with every other registered class, so it is marked NoRemove and just
    // the class's own key below it may go. %MODULE% stands for the path that DllRegisterServer
    // passes in under the name MODULE.
    s.keys = {
        {"KyTest.Thing.1", Removal::Normal, {{"", ValueType::Sz, "Test Thing"}}, {{"CLSID", Removal::Normal, {{"", ValueType::Sz, clsid}}, {}}}},
        {"KyTest.Thing",
         Removal::Normal,
         {{"", ValueType::Sz, "Test Thing"}},
         {{"CLSID", Removal::Normal, {{"", ValueType::Sz, clsid}}, {}},
          {"CurVer", Removal::Normal, {{"", ValueType::Sz, "KyTest.Thing.1"}}, {}}}},
        {"CLSID",
         Removal::NoRemove,
         {},
         {{clsid,
           Removal::ForceRemove,
           {{"", ValueType::Sz, "Test Thing"}},
           {{"ProgID", Removal::Normal, {{"", ValueType::Sz, "KyTest.Thing.1"}}, {}},
            {"VersionIndependentProgID", Removal::Normal, {{"", ValueType::Sz, "KyTest.Thing"}}, {}},
            {"InprocServer32",
             Removal::Normal,
             {{"", ValueType::Sz, "%MODULE%"}, {"ThreadingModel", ValueType::Sz, "Apartment"}},
             {}},
            {"TypeLib", Removal::Normal, {{"", ValueType::Sz, guidToString(kytest::kTestThingLibid)}}, {}}}}}},
    };
    return s;
}

TypeLibInfo typeLib()
{
    return TypeLibInfo{kytest::kTestThingLibid, "1.0", "KyTest 1.0 Type Library", kp::sys::modulePathOf(kp::sys::thisModule())};
}

} // namespace

KP_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **object)
{
    return getClassObject<TestThingObject>(clsid, kytest::kTestThingClsid, iid, object);
}

KP_EXPORT HRESULT DllCanUnloadNow()
{
    return moduleCanUnloadNow();
}

KP_EXPORT HRESULT DllRegisterServer()
{
    KP_COM_TRY
    HRESULT hr = registerScript(script(), {{"MODULE", kp::sys::modulePathOf(kp::sys::thisModule())}});
    // The type library follows only when the script went in; otherwise the script's error is
    // returned as it is.
    if (succeeded(hr))
        hr = registerTypeLib(typeLib());
    return hr;
    KP_COM_CATCH
}

// Works from the same script() and typeLib() as registration, so the keys it takes away are those
// that were put in.
KP_EXPORT HRESULT DllUnregisterServer()
{
    KP_COM_TRY
    HRESULT hr = unregisterScript(script());
    if (succeeded(hr))
        hr = unregisterTypeLib(typeLib());
    return hr;
    KP_COM_CATCH
}

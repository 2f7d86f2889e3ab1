/*
 * Plays the IDE for a component: each request is answered from the configuration, and the small
 * device, project and symbol objects are created anew whenever they are asked for. The host object
 * notes a call before it decides whether to fail it, so refused calls show up in the record too,
 * but a call with a null result pointer is turned away unrecorded. The objects handed out carry
 * copies of the configuration, so later changes reach only objects fetched afterwards. Event sinks
 * stay referenced from Advise until Unadvise or dropSinks, and fireEvent tells them in the order
 * they were added.
 */
#include "StandInIde.h"

#include "PlainObject.h"

#include "com/TaskMem.h"
#include "com/Text16.h"

#include <algorithm>

namespace ky::stim {

using namespace kp::com;

namespace {

// Answers from a snapshot of the configuration, its list of failing methods included, but records
// its calls in the live IDE object. After a device change the component must fetch a new device to
// see it.
class DeviceImpl : public IHostDevice
{
public:
    DeviceImpl(const IdeConfig &config, StandInIdeImpl *ide) : cConfig(config), cIde(ide), cKeep(ide) {}
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT GetName(char16_t **name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        record("GetName()");
        if (cConfig.failing.count("GetName"))
            return E_FAIL;
        *name = taskStrFromUtf8(cConfig.deviceName);
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    // An id that is not configured fails just like a forced failure, and in both cases the
    // caller's value is left untouched.
    HRESULT GetProperty(int32_t id, int32_t *value) override
    {
        if (!value)
            return E_POINTER;
        record("GetProperty(" + std::to_string(id) + ")");
        const auto found = cConfig.properties.find(id);
        if (found == cConfig.properties.end() || cConfig.failing.count("GetProperty"))
            return E_FAIL;
        *value = found->second;
        return S_OK;
    }

private:
    void record(const std::string &call) { cIde->recordCall(call); }

    // A copy: the device stays as it was when the component asked for it.
    IdeConfig cConfig;
    // A plain pointer to the implementation, needed because recordCall is not part of
    // IHostServices; cKeep is what keeps it valid.
    StandInIdeImpl *cIde;
    // The IDE lives as long as a device it handed out.
    ComPtr<IHostServices> cKeep;
};

// Whether GetDirectory fails is settled when the project is created, so GetProject itself can
// succeed for an IDE without a project folder.
class ProjectImpl : public IHostProject
{
public:
    ProjectImpl(std::string folder, bool fail) : cFolder(std::move(folder)), cFail(fail) {}
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT GetDirectory(char16_t **directory) override
    {
        if (!directory)
            return E_POINTER;
        *directory = nullptr;
        if (cFail)
            return E_FAIL;
        *directory = taskStrFromUtf8(cFolder);
        return *directory ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::string cFolder;
    bool cFail;
};

class SymbolImpl : public IProgramSymbol
{
public:
    explicit SymbolImpl(std::string name) : cName(std::move(name)) {}
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    // Makes a new string for each call, which the caller has to free with CoTaskMemFree.
    char16_t *Name() override { return taskStrFromUtf8(cName); }

private:
    std::string cName;
};

// Walks its own copy of the names once; there is no way back to the start except a new enumerator.
class EnumSymbolsImpl : public IEnumProgramSymbols
{
public:
    explicit EnumSymbolsImpl(std::vector<std::string> names) : cNames(std::move(names)) {}
    HRESULT Next(uint32_t celt, IProgramSymbol **symbol, uint32_t *fetched) override
    {
        if (!symbol)
            return E_POINTER;
        KP_COM_TRY
        uint32_t count = 0;
        // With the names main and loop, asking for three stores two symbols and returns S_FALSE.
        // Each stored pointer carries a reference that the caller must release.
        while (count < celt && cAt < cNames.size())
            symbol[count++] = PlainObject<SymbolImpl>::create(cNames[cAt++]).detach();
        if (fetched)
            *fetched = count;
        // Asking for zero symbols also gives S_FALSE, so a loop that runs while the result is S_OK
        // ends.
        return count == celt && celt > 0 ? S_OK : S_FALSE;
        KP_COM_CATCH
    }

private:
    std::vector<std::string> cNames;
    size_t cAt = 0;
};

class SymbolProviderImpl : public ISymbolProvider
{
public:
    explicit SymbolProviderImpl(std::vector<std::string> names) : cNames(std::move(names)) {}
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT Reserved4() override { return E_NOTIMPL; }
    HRESULT Reserved5() override { return E_NOTIMPL; }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT Reserved7() override { return E_NOTIMPL; }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT Reserved9() override { return E_NOTIMPL; }
    HRESULT Reserved10() override { return E_NOTIMPL; }
    HRESULT Reserved11() override { return E_NOTIMPL; }
    HRESULT Reserved12() override { return E_NOTIMPL; }
    // Both number arguments are ignored: every call gives an enumerator over all names, starting
    // at the first.
    HRESULT EnumSymbols(int32_t, int32_t, IEnumProgramSymbols **symbols) override
    {
        if (!symbols)
            return E_POINTER;
        KP_COM_TRY
        *symbols = PlainObject<EnumSymbolsImpl>::create(cNames).detach();
        return S_OK;
        KP_COM_CATCH
    }

private:
    std::vector<std::string> cNames;
};

} // namespace

// The call is stored before the log handler runs, so a handler that reads calls() already finds it
// there.
void StandInIdeImpl::recordCall(const std::string &call)
{
    cCalls.push_back(call);
    if (cLog)
        cLog(call);
}

HRESULT StandInIdeImpl::GetDevice(IHostDevice **device)
{
    if (!device)
        return E_POINTER;
    *device = nullptr;
    KP_COM_TRY
    recordCall("GetDevice()");
    // An empty name stands for no selected device, which the component sees as the same E_FAIL as
    // a forced failure.
    if (cConfig.deviceName.empty() || fails("GetDevice"))
        return E_FAIL;
    *device = PlainObject<DeviceImpl>::create(cConfig, this).detach();
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInIdeImpl::GetSymbolSource(IUnknown **source)
{
    if (!source)
        return E_POINTER;
    *source = nullptr;
    KP_COM_TRY
    recordCall("GetSymbolSource()");
    if (fails("GetSymbolSource"))
        return E_FAIL;
    // The result is a bare IUnknown that the component must query for ISymbolProvider. PlainObject
    // would refuse that query, hence ComObject. The reference added below belongs to the caller
    // and outlasts the local pointer's own.
    auto provider = ComObject<SymbolProviderImpl, ISymbolProvider>::create(cConfig.symbols);
    *source = provider->unknown();
    (*source)->AddRef();
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInIdeImpl::GetProject(IHostProject **project)
{
    if (!project)
        return E_POINTER;
    *project = nullptr;
    KP_COM_TRY
    recordCall("GetProject()");
    if (fails("GetProject"))
        return E_FAIL;
    *project = PlainObject<ProjectImpl>::create(cConfig.projectFolder,
                                                cConfig.projectFolder.empty() || fails("GetDirectory"))
                   .detach();
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInIdeImpl::SetToolWindowTitle(IToolWindow *, char16_t *title)
{
    KP_COM_TRY
    const std::string text = toUtf8(title);
    recordCall("SetToolWindowTitle(" + text + ")");
    if (fails("SetToolWindowTitle"))
        return E_FAIL;
    // Only accepted titles get here; a refused one is found in the call record alone.
    cTitles.push_back(text);
    if (cOnTitle)
        cOnTitle(text);
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInIdeImpl::RemoveToolWindow(IToolWindow *window)
{
    KP_COM_TRY
    recordCall("RemoveToolWindow()");
    if (fails("RemoveToolWindow"))
        return E_FAIL;
    ++cRemoveRequests;
    // Nothing is closed here. The handler decides what happens to the window, and it runs while
    // the component is still inside its own call.
    if (cOnRemove)
        cOnRemove(window);
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInIdeImpl::GetPlacement(IToolWindow *, kp::ui::WINDOWPLACEMENT *placement, int32_t)
{
    if (!placement)
        return E_POINTER;
    KP_COM_TRY
    recordCall("GetPlacement()");
    if (fails("GetPlacement"))
        return E_FAIL;
    // The placement is the same for every window: a 640 by 480 rectangle at the origin. Fields not
    // set here keep what the caller had in them.
    placement->length = 44;
    placement->showCmd = 1;
    placement->normalPosition = kp::ui::Rect{0, 0, 640, 480};
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInIdeImpl::Advise(IHostEventSink *sink, int32_t)
{
    if (!sink)
        return E_POINTER;
    KP_COM_TRY
    recordCall("Advise()");
    if (fails("Advise"))
        return E_FAIL;
    // Duplicates are not filtered: a sink advised twice is told twice and needs two Unadvise
    // calls.
    cSinks.emplace_back(sink);
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInIdeImpl::Unadvise(IHostEventSink *sink, int32_t)
{
    KP_COM_TRY
    recordCall("Unadvise()");
    // Sinks are matched by pointer, so the component must pass the same interface pointer it gave
    // to Advise. An unknown one gives E_INVALIDARG.
    const auto found = std::find_if(cSinks.begin(), cSinks.end(), [&](const auto &s) { return s.get() == sink; });
    if (found == cSinks.end())
        return E_INVALIDARG;
    cSinks.erase(found);
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInIdeImpl::Notify(int32_t what)
{
    KP_COM_TRY
    recordCall("Notify(" + std::to_string(what) + ")");
    if (fails("Notify"))
        return E_FAIL;
    ++cNotifications;
    return S_OK;
    KP_COM_CATCH
}

void StandInIdeImpl::fireEvent(int32_t eventId)
{
    // A sink may unadvise while it is told; tell a copy of the list.
    const std::vector<ComPtr<IHostEventSink>> sinks = cSinks;
    // The copy holds references, so a sink removed during the loop stays alive and is still told
    // this once; one added during it waits for the next event. Results are ignored, so one failing
    // sink does not stop the rest.
    for (const auto &sink : sinks)
        sink->OnHostEvent(0, eventId, 0);
}

void StandInIdeImpl::dropSinks()
{
    cSinks.clear();
}

HRESULT FileNameSourceImpl::GetFileName(char16_t **fileName)
{
    if (!fileName)
        return E_POINTER;
    *fileName = nullptr;
    if (cFail)
        return E_FAIL;
    *fileName = taskStrFromUtf8(cPath);
    return *fileName ? S_OK : E_OUTOFMEMORY;
}

} // namespace ky::stim

/*
 * Plays the simulator's control interface from configured tables. Each method with valid result
 * pointers first writes its call to the record, then, where it honours the list of failing
 * methods, may return E_FAIL, and only then answers or changes state. Signal names go out through
 * an enumerator that owns a copy of its list, so later configuration changes do not disturb one in
 * use. Attached and appended scripts are merely remembered for the host to inspect; nothing here
 * runs them.
 */
#include "StandInSimulator.h"

#include "com/ComObject.h"
#include "com/TaskMem.h"
#include "com/Text16.h"

namespace ky::stim {

using namespace kp::com;

namespace {

// Holds its own copy of the signal, so it stays usable after the enumerator is gone. Name makes a
// new string per call for the caller to free.
class SignalImpl : public IStimSignal
{
public:
    explicit SignalImpl(SimulatorConfig::Signal signal) : cSignal(std::move(signal)) {}
    char16_t *Name() override { return taskStrFromUtf8(cSignal.name); }
    uint32_t BitLen() override { return cSignal.bitLen; }

private:
    SimulatorConfig::Signal cSignal;
};
using Signal = ComObject<SignalImpl, IStimSignal>;

class EnumSignalsImpl : public IEnumStimSignals
{
public:
    explicit EnumSignalsImpl(std::vector<SimulatorConfig::Signal> signals, size_t at = 0)
        : cSignals(std::move(signals)), cAt(at)
    {
    }

    HRESULT Next(uint32_t celt, IStimSignal **rgelt, uint32_t *pceltFetched) override
    {
        // The count may be left out only when one element is asked for, since S_OK or S_FALSE then
        // already tells whether it came.
        if (!rgelt || (celt != 1 && !pceltFetched))
            return E_POINTER;
        KP_COM_TRY
        uint32_t fetched = 0;
        // With three signals and celt 2, the first call stores two and returns S_OK, the second
        // stores one and returns S_FALSE. The caller releases each stored pointer.
        while (fetched < celt && cAt < cSignals.size()) {
            rgelt[fetched] = Signal::create(cSignals[cAt++]).detach();
            ++fetched;
        }
        if (pceltFetched)
            *pceltFetched = fetched;
        return fetched == celt ? S_OK : S_FALSE;
        KP_COM_CATCH
    }
    HRESULT Skip(uint32_t celt) override
    {
        const size_t left = cSignals.size() - cAt;
        // Capping the step at what is left keeps cAt within the list, so the subtraction above
        // cannot wrap. At position 2 of 3, Skip(5) moves one step and returns S_FALSE.
        cAt += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        cAt = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumStimSignals **ppenum) override
    {
        if (!ppenum)
            return E_POINTER;
        KP_COM_TRY
        *ppenum = ComObject<EnumSignalsImpl, IEnumStimSignals>::create(cSignals, cAt).detach();
        return S_OK;
        KP_COM_CATCH
    }

private:
    // The list does not change after construction; cAt, the index of the next signal to hand out,
    // is all that moves.
    std::vector<SimulatorConfig::Signal> cSignals;
    size_t cAt;
};
using EnumSignals = ComObject<EnumSignalsImpl, IEnumStimSignals>;

} // namespace

void StandInSimulatorImpl::record(const std::string &call)
{
    cCalls.push_back(call);
    if (cLog)
        cLog(call);
}

HRESULT StandInSimulatorImpl::GetStimNames(uint32_t idType, IEnumStimSignals **pEnumStrings)
{
    if (!pEnumStrings)
        return E_POINTER;
    *pEnumStrings = nullptr;
    KP_COM_TRY
    record("GetStimNames(" + std::to_string(idType) + ")");
    if (fails("GetStimNames"))
        return E_FAIL;
    // An id type without a configured list is no error: the caller gets an enumerator whose first
    // Next for one signal returns S_FALSE.
    const auto found = cConfig.signals.find(idType);
    *pEnumStrings =
        EnumSignals::create(found == cConfig.signals.end() ? std::vector<SimulatorConfig::Signal>{} : found->second)
            .detach();
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInSimulatorImpl::AttachSCL(char16_t *lpszSCLFile)
{
    KP_COM_TRY
    const std::string path = toUtf8(lpszSCLFile);
    record("AttachSCL(" + path + ")");
    if (fails("AttachSCL"))
        return E_FAIL;
    // Only the path is kept and the file is not opened, so a missing file attaches as well. A
    // second attach replaces the first.
    cAttached = path;
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInSimulatorImpl::DetachSCL()
{
    KP_COM_TRY
    record("DetachSCL()");
    if (fails("DetachSCL"))
        return E_FAIL;
    // Succeeds even when nothing was attached.
    cAttached.clear();
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInSimulatorImpl::AppendSCL(char16_t *lpszSCLBuffer)
{
    KP_COM_TRY
    const std::string text = toUtf8(lpszSCLBuffer);
    record("AppendSCL(" + text + ")");
    if (fails("AppendSCL"))
        return E_FAIL;
    // Texts pile up in call order, whether or not a file is attached, and detaching does not
    // remove them.
    cAppended.push_back(text);
    return S_OK;
    KP_COM_CATCH
}

// The match is exact, letter case included: with "wait" configured, "WAIT" is not reserved. An
// unknown word is a successful answer of 0.
HRESULT StandInSimulatorImpl::IsSCLReservedWord(char16_t *lpszToken, int32_t *bIsReserved)
{
    if (!bIsReserved)
        return E_POINTER;
    KP_COM_TRY
    const std::string token = toUtf8(lpszToken);
    record("IsSCLReservedWord(" + token + ")");
    if (fails("IsSCLReservedWord"))
        return E_FAIL;
    *bIsReserved = cConfig.reservedWords.count(token) ? 1 : 0;
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInSimulatorImpl::IsPinOrSFR(char16_t *lpszToken, int32_t *bIsPinOrSFR)
{
    if (!bIsPinOrSFR)
        return E_POINTER;
    KP_COM_TRY
    const std::string token = toUtf8(lpszToken);
    record("IsPinOrSFR(" + token + ")");
    // A token is known if it is a configured field type or the name of a signal under any id type.
    // This method does not consult the list of failing methods.
    bool known = cConfig.fieldTypes.count(token) > 0;
    for (const auto &[type, signals] : cConfig.signals)
        for (const auto &signal : signals)
            known = known || signal.name == token;
    *bIsPinOrSFR = known ? 1 : 0;
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInSimulatorImpl::GetSFRFieldType(char16_t *lpszSFRField, uint32_t *uType, uint32_t *uFieldWidth)
{
    if (!uType || !uFieldWidth)
        return E_POINTER;
    KP_COM_TRY
    const std::string name = toUtf8(lpszSFRField);
    record("GetSFRFieldType(" + name + ")");
    // Names are looked up whole, so PORTA.RA is found only under that full name. On failure
    // neither output is written.
    const auto found = cConfig.fieldTypes.find(name);
    if (fails("GetSFRFieldType") || found == cConfig.fieldTypes.end())
        return E_FAIL;
    *uType = found->second.first;
    *uFieldWidth = found->second.second;
    return S_OK;
    KP_COM_CATCH
}

HRESULT StandInSimulatorImpl::GetSFRType(char16_t *lpszSFR, uint32_t *uSFRType)
{
    if (!uSFRType)
        return E_POINTER;
    KP_COM_TRY
    const std::string name = toUtf8(lpszSFR);
    record("GetSFRType(" + name + ")");
    // Registers share the table with fields: a register needs its own entry there, and being
    // listed as a signal is not enough. The entry's width is not reported here.
    const auto found = cConfig.fieldTypes.find(name);
    if (fails("GetSFRType") || found == cConfig.fieldTypes.end())
        return E_FAIL;
    *uSFRType = found->second.first;
    return S_OK;
    KP_COM_CATCH
}

} // namespace ky::stim

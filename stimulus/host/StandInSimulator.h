#ifndef KY_STIMULUS_STANDINSIMULATOR_H
#define KY_STIMULUS_STANDINSIMULATOR_H

#include "StimInterfaces.h"

#include "com/ComObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ky::stim {

// What the simulator knows of the current device.
struct SimulatorConfig
{
    struct Signal
    {
        std::string name;
        uint32_t bitLen = 1;
    };
    // Names and widths per id type of GetStimNames.
    std::map<uint32_t, std::vector<Signal>> signals;
    // Register and field types: name -> (type, width).
    std::map<std::string, std::pair<uint32_t, uint32_t>> fieldTypes;
    std::set<std::string> reservedWords;
    // Methods that fail with E_FAIL, by name ("AttachSCL", "GetStimNames" ...).
    std::set<std::string> failing;
};

// The simulator's IStimCtrl as the IDE would hand it to a component:
// answers from its configuration, records every call, and fails the
// methods it is told to.
class StandInSimulatorImpl : public IStimCtrl
{
public:
    SimulatorConfig &config() { return cConfig; }
    // "Method(argument)" per call, in order.
    const std::vector<std::string> &calls() const { return cCalls; }
    const std::vector<std::string> &appended() const { return cAppended; }
    const std::string &attached() const { return cAttached; }
    // Every call is also handed to this (kyhost writes its log with it).
    void setLog(std::function<void(const std::string &)> log) { cLog = std::move(log); }

    HRESULT GetStimNames(uint32_t idType, IEnumStimSignals **pEnumStrings) override;
    HRESULT AttachSCL(char16_t *lpszSCLFile) override;
    HRESULT DetachSCL() override;
    HRESULT AppendSCL(char16_t *lpszSCLBuffer) override;
    HRESULT IsSCLReservedWord(char16_t *lpszToken, int32_t *bIsReserved) override;
    HRESULT IsPinOrSFR(char16_t *lpszToken, int32_t *bIsPinOrSFR) override;
    HRESULT GetSFRFieldType(char16_t *lpszSFRField, uint32_t *uType, uint32_t *uFieldWidth) override;
    HRESULT GetSFRType(char16_t *lpszSFR, uint32_t *uSFRType) override;

private:
    void record(const std::string &call);
    bool fails(const std::string &method) const { return cConfig.failing.count(method) > 0; }

    SimulatorConfig cConfig;
    std::vector<std::string> cCalls;
    std::vector<std::string> cAppended;
    std::string cAttached;
    std::function<void(const std::string &)> cLog;
};

using StandInSimulator = kp::com::ComObject<StandInSimulatorImpl, IStimCtrl>;

} // namespace ky::stim

#endif

/*
 * Builds the table of interface names, identifiers, method names and help texts that a module's
 * type library publishes. Each call returns a fresh vector by value, so a caller can move the
 * entries into its own document, as the Cadencer module does after adding its own dialog
 * interface.
 */
#include "StimTypeLib.h"

#include "StimInterfaces.h"

namespace ky::stim {

std::vector<kp::com::InterfaceDoc> sharedInterfaceDocs()
{
    return {
        {IStimCtrl::cIid,
         "IStimCtrl",
         {{"GetStimNames", "Get stimulus names used by a device. What to return depends on idType."},
          {"AttachSCL", "Attach an SCL file to stimulator."},
          {"DetachSCL", "Detach an SCL file from the stimulator."},
          {"AppendSCL", "Append an SCL buffer to the stimulator."},
          {"IsSCLReservedWord", "Check if a string is an SCL reserved word."},
          {"IsPinOrSFR", "Check if a string is an SFR or Pin for a device."},
          {"GetSFRFieldType", "Return the type of an SFR field."},
          {"GetSFRType", "Return the type of an SFR."}}},
        {IEnumStimSignals::cIid, "IEnumStimSignals", {{"Next", ""}, {"Skip", ""}, {"Reset", ""}, {"Clone", ""}}},
        {IStimSignal::cIid, "IStimSignal", {{"Name", ""}, {"BitLen", ""}}},
        {ICallback::cIid, "ICallback", {{"DoCallback", "Call when the callback event has occurred"}}},
    };
}

} // namespace ky::stim

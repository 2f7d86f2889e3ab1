#ifndef KY_COMPONENTMODULE_H
#define KY_COMPONENTMODULE_H

// What the two stimulus modules register about their one creatable class:
// both lay out their ProgIDs, class key and type library the same way and
// differ only in these names.

#include "com/Guid.h"
#include "com/Hresult.h"

namespace ky::stim {

struct ComponentIdentity
{
    kp::com::CLSID clsid;
    kp::com::GUID libid;
    const char *description;       // "<Class> Class"
    const char *progId;            // versioned ProgID
    const char *independentProgId; // version-independent ProgID
    const char *typeLibHelp;       // "<Module> 1.0 Type Library"
};

// Writes the class, ProgID and type-library keys and the module information
// of the calling module; the module information is a courtesy for the IDE's
// about box, so its failure does not fail the registration.
kp::com::HRESULT registerComponent(const ComponentIdentity &identity);
kp::com::HRESULT unregisterComponent(const ComponentIdentity &identity);

} // namespace ky::stim

#endif

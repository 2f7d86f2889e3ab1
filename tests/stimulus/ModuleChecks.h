#ifndef KY_TEST_MODULECHECKS_H
#define KY_TEST_MODULECHECKS_H

// Checks of a component module as the IDE meets it: its registry entries,
// its type library and the class it gives for its storage.

#include "ComponentHost.h"

#include "com/Control.h"
#include "com/Guid.h"
#include "com/TypeLib.h"
#include "reg/Registry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace kytest {

// The data of a registry value, or "<none>" where there is none.
inline std::string registryValue(kp::reg::Root root, const std::string &key, const std::string &name)
{
    kp::reg::Value found;
    return kp::reg::queryValue(root, key, name, found) == kp::reg::ERROR_SUCCESS ? found.data : "<none>";
}

// A type of a type library (slot -1) or a method at its vtable slot, with
// the name and help text the library gives it.
struct TypeLibEntry
{
    const char *type;
    int slot;
    const char *name;
    const char *help;
};

inline void expectDocumented(const kp::com::TypeLibDoc &library, std::initializer_list<TypeLibEntry> entries)
{
    for (const TypeLibEntry &e : entries) {
        SCOPED_TRACE(std::string(e.type) + " " + std::to_string(e.slot));
        std::string name, help;
        ASSERT_EQ(kp::com::getDocumentation(library, *kp::com::guidFromString(e.type), e.slot, &name, &help),
                  kp::com::S_OK);
        EXPECT_EQ(name, e.name);
        EXPECT_EQ(help, e.help);
    }
}

// The host learns from the component the class that reads its storage back.
inline void expectStorageClass(ky::stim::ComponentHost &host, const std::string &classId)
{
    kp::com::ComPtr<kp::com::IPersistStorage> persist = host.as<kp::com::IPersistStorage>();
    ASSERT_TRUE(persist);
    kp::com::CLSID given{};
    EXPECT_EQ(persist->GetClassID(&given), kp::com::S_OK);
    EXPECT_EQ(kp::com::guidToString(given), classId);
    EXPECT_EQ(persist->GetClassID(nullptr), kp::com::E_POINTER);
}

} // namespace kytest

#endif

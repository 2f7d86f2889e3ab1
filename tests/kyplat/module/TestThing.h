#ifndef KY_TEST_TESTTHING_H
#define KY_TEST_TESTTHING_H

// The interface and identity of the test-only module that the platform's
// tests register, create, use and unregister.

#include "com/Unknown.h"

namespace kytest {

using kp::com::HRESULT;

constexpr kp::com::CLSID kTestThingClsid = kp::com::makeGuid("{3A64D988-96B8-4DD6-BEAB-B7338417102B}");
constexpr kp::com::GUID kTestThingLibid = kp::com::makeGuid("{D63A7ACD-8D48-4345-A749-AFCA8600AC4F}");

struct ITestThing : kp::com::IUnknown
{
    static constexpr kp::com::IID cIid = kp::com::makeGuid("{D0361F35-605C-4A29-993D-C6F838633260}");

    // A task-memory copy of "Test Thing".
    virtual HRESULT GetName(char16_t **name) = 0;
    virtual HRESULT Add(int32_t a, int32_t b, int32_t *sum) = 0;
    // 1 throws a runtime_error, 2 throws bad_alloc, 3 leaves error
    // information "no such thing" and fails with E_INVALIDARG.
    virtual HRESULT Fail(int32_t how) = 0;

protected:
    ~ITestThing() = default;
};

} // namespace kytest

#endif

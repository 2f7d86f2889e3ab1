#ifndef KY_TEST_COUNTINGCALLBACK_H
#define KY_TEST_COUNTINGCALLBACK_H

#include "StimInterfaces.h"

#include "com/ComObject.h"

#include <gtest/gtest.h>

namespace kytest {

// The close callback a test hands a component: counts its calls in the
// test's counter, each of which must come without a parameter.
class CountingCallbackImpl : public ky::stim::ICallback
{
public:
    explicit CountingCallbackImpl(int *count) : cCount(count) {}
    kp::com::HRESULT DoCallback(kp::com::IUnknown *param) override
    {
        EXPECT_EQ(param, nullptr);
        ++*cCount;
        return kp::com::S_OK;
    }

private:
    int *cCount;
};
using CountingCallback = kp::com::ComObject<CountingCallbackImpl, ky::stim::ICallback>;

} // namespace kytest

#endif

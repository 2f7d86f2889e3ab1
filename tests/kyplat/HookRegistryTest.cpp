// The keyboard hook the modules share: one hook for every registered
// window, the procedure of the oldest window serving, and a module's share
// going with the module.

#include "UiFixture.h"

#include "ui/HookRegistry.h"

#include <memory>
#include <string>

using namespace kp::ui;

namespace {

using HookRegistry = kytest::UiTest;

// A procedure that records who served a message.
GetMessageHook recorderFor(std::string name, std::string &log)
{
    return [name, &log](int code, WPARAM removed, Message &message) {
        if (code == HC_ACTION && removed == PM_REMOVE && message.message == WM_KEYDOWN)
            log += name;
    };
}

TEST_F(HookRegistry, OneHookServedByTheOldestWindowsProcedure)
{
    Dialog *one = makeDialog({});
    Dialog *two = makeDialog({});
    Dialog *three = makeDialog({});
    std::string log;
    int ownerA = 0, ownerB = 0;
    const size_t before = installedHooks();
    auto press = [&] {
        log.clear();
        postMessage(three, WM_KEYDOWN, VK_TAB);
        pumpUntilIdle();
        return log;
    };

    ASSERT_EQ(addHookWindow(one, recorderFor("a", log), &ownerA), HookResult::Ok);
    ASSERT_EQ(addHookWindow(two, recorderFor("b", log), &ownerB), HookResult::Ok);
    // Registered again: the first entry stays, with its procedure.
    ASSERT_EQ(addHookWindow(one, recorderFor("x", log), &ownerB), HookResult::Ok);
    ASSERT_EQ(addHookWindow(three, recorderFor("c", log), &ownerB), HookResult::Ok);
    EXPECT_EQ(installedHooks(), before + 1);
    EXPECT_EQ(hookWindows(), (std::vector<Window *>{one, two, three}));
    EXPECT_EQ(press(), "a");

    // The installer gone, the next oldest window's procedure takes over.
    EXPECT_EQ(removeHookWindow(one), HookResult::Ok);
    EXPECT_EQ(removeHookWindow(one), HookResult::NotRegistered);
    EXPECT_EQ(press(), "b");
    EXPECT_EQ(removeHookWindow(two), HookResult::Ok);
    EXPECT_EQ(press(), "c");
    EXPECT_TRUE(isSharedHookInstalled());
    EXPECT_EQ(removeHookWindow(three), HookResult::Ok);
    EXPECT_FALSE(isSharedHookInstalled());
    EXPECT_EQ(installedHooks(), before);
    EXPECT_EQ(press(), "");

    setHookInstallFailure(true);
    EXPECT_EQ(addHookWindow(one, recorderFor("a", log), &ownerA), HookResult::HookFailed);
    setHookInstallFailure(false);
    EXPECT_TRUE(hookWindows().empty());
}

TEST_F(HookRegistry, AnOwnersWindowsAndProcedureGoWithItsScope)
{
    Dialog *first = makeDialog({});
    Dialog *second = makeDialog({});
    std::string log;
    auto unloading = std::make_unique<HookOwnerScope>();
    const HookOwnerScope staying;
    ASSERT_EQ(addHookWindow(first, recorderFor("gone", log), unloading->owner()), HookResult::Ok);
    ASSERT_EQ(addHookWindow(second, recorderFor("stays", log), staying.owner()), HookResult::Ok);

    // The module unloads with its window still registered: its procedure
    // must not be called again.
    unloading.reset();
    EXPECT_EQ(hookWindows(), std::vector<Window *>{second});
    postMessage(second, WM_KEYDOWN, VK_TAB);
    pumpUntilIdle();
    EXPECT_EQ(log, "stays");
    EXPECT_TRUE(isSharedHookInstalled());

    // The last owner going takes the hook with it.
    {
        HookOwnerScope last;
        ASSERT_EQ(removeHookWindow(second), HookResult::Ok);
        ASSERT_EQ(addHookWindow(first, recorderFor("last", log), last.owner()), HookResult::Ok);
    }
    EXPECT_TRUE(hookWindows().empty());
    EXPECT_FALSE(isSharedHookInstalled());
}

} // namespace

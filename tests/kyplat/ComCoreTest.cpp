// GUID text, wide text, objects, boundaries and slots of the COM core.

#include "PlatformFixture.h"
#include "TestThing.h"

#include "com/Boundary.h"
#include "com/ComObject.h"
#include "com/ErrorInfo.h"
#include "com/Slot.h"
#include "com/TaskMem.h"
#include "com/Text16.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace kp::com;

namespace {

TEST(Guid, TextFormRoundTripsAndRejectsMalformedText)
{
    // constexpr has the text parsed at compile time. Lower-case digits are read, and guidToString
    // writes upper case with braces.
    constexpr GUID guid = makeGuid("{405b2d7a-6544-4d42-85db-0d128009656f}");
    EXPECT_EQ(guidToString(guid), "{405B2D7A-6544-4D42-85DB-0D128009656F}");
    EXPECT_EQ(guid.data1, 0x405B2D7Au);
    // data4 holds the last two groups byte by byte, so its first byte is 0x85 from 85DB.
    EXPECT_EQ(guid.data4[0], 0x85);
    EXPECT_EQ(guidFromString("405B2D7A-6544-4D42-85DB-0D128009656F"), guid);
    // In turn: nothing, no closing brace, an underscore for a dash, a G that is no hex digit, and
    // one digit too many.
    for (const char *bad : {"", "{405B2D7A-6544-4D42-85DB-0D128009656F", "{405B2D7A-6544-4D42-85DB_0D128009656F}",
                            "{405B2D7A-6544-4D42-85DB-0D128009656G}", "{405B2D7A-6544-4D42-85DB-0D128009656F0}"})
        EXPECT_FALSE(guidFromString(bad).has_value()) << bad;
}

TEST(Text16, AnyByteStringAndAstralCharactersRoundTrip)
{
    // In ascending order no byte from 0x80 up is followed by what UTF-8 would need, so each of
    // them is malformed and must still come back unchanged.
    std::string bytes;
    for (int i = 1; i < 256; ++i)
        bytes += static_cast<char>(i);
    EXPECT_EQ(toUtf8(toUtf16(bytes)), bytes);
    EXPECT_EQ(toUtf16("a\xC3\xA9\xF0\x9F\x98\x80"), std::u16string(u"a\u00E9\U0001F600"));
    EXPECT_EQ(toUtf8(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
    // An overlong form is not UTF-8: its bytes travel one by one.
    EXPECT_EQ(toUtf8(toUtf16("\xC0\xAF")), "\xC0\xAF");
    EXPECT_EQ(toUtf8(static_cast<const char16_t *>(nullptr)), "");
}

TEST(TaskMem, CountsLiveBlocks)
{
    const size_t before = taskMemLiveBlocks();
    char16_t *text = taskStrFromUtf8("name");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"name");
    EXPECT_EQ(taskMemLiveBlocks(), before + 1);
    CoTaskMemFree(text);
    CoTaskMemFree(nullptr);
    EXPECT_EQ(taskMemLiveBlocks(), before);
}

// Implements the interfaces' own methods and leaves QueryInterface and reference counting to
// ComObject. The counter passed in is not owned: it must outlive the object, and may be null.
class Thing : public kytest::ITestThing, public ISupportErrorInfo
{
public:
    explicit Thing(int *destroyed = nullptr) : cDestroyed(destroyed) {}
    ~Thing()
    {
        if (cDestroyed)
            ++*cDestroyed;
    }
    HRESULT GetName(char16_t **) override { return E_NOTIMPL; }
    HRESULT Add(int32_t a, int32_t b, int32_t *sum) override
    {
        *sum = a + b;
        return S_OK;
    }
    HRESULT Fail(int32_t how) override
    {
        // The macros turn what is thrown into the returned code: how 1 gives E_FAIL, any other
        // value E_OUTOFMEMORY. That is why no return follows the throws.
        KP_COM_TRY
        if (how == 1)
            throw std::runtime_error("thing broke");
        throw std::bad_alloc();
        KP_COM_CATCH
    }
    HRESULT InterfaceSupportsErrorInfo(const IID &) override { return S_OK; }

private:
    int *cDestroyed;
};

using ThingObject = ComObject<Thing, kytest::ITestThing, ISupportErrorInfo>;

TEST(ComObject, QueryInterfaceCountsReferencesAndHoldsTheModuleLock)
{
    int destroyed = 0;
    // Other live objects may hold locks too, so only the difference is checked.
    const long locksBefore = moduleLockCount().load();
    {
        ComPtr<ThingObject> thing = ThingObject::create(&destroyed);
        EXPECT_EQ(moduleLockCount().load(), locksBefore + 1);
        EXPECT_EQ(moduleCanUnloadNow(), S_FALSE);

        ComPtr<IUnknown> unknown;
        ASSERT_EQ(thing->QueryInterface(IUnknown::cIid, unknown.putVoid()), S_OK);
        ComPtr<ISupportErrorInfo> support;
        ASSERT_EQ(unknown.as(support), S_OK);
        // Two interfaces of one object may have different addresses; COM promises equality only
        // for the pointer returned for IUnknown, so both sides are queried for it.
        ComPtr<IUnknown> again;
        ASSERT_EQ(support->QueryInterface(IUnknown::cIid, again.putVoid()), S_OK);
        EXPECT_EQ(again.get(), unknown.get()) << "one identity from every interface";

        ComPtr<IClassFactory> none;
        EXPECT_EQ(unknown.as(none), E_NOINTERFACE);
        EXPECT_FALSE(none);
        EXPECT_EQ(thing->QueryInterface(IUnknown::cIid, nullptr), E_POINTER);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(moduleLockCount().load(), locksBefore);
}

TEST(ComObject, ClassFactoryCreatesRefusesAggregationAndLocks)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject<ThingObject>(kytest::kTestThingClsid, kytest::kTestThingClsid, IClassFactory::cIid,
                                          factory.putVoid()),
              S_OK);
    ComPtr<IClassFactory> other;
    // The class asked for must match the class served; a library id in place of the first is
    // refused.
    EXPECT_EQ((getClassObject<ThingObject>(kytest::kTestThingLibid, kytest::kTestThingClsid, IClassFactory::cIid,
                                           other.putVoid())),
              CLASS_E_CLASSNOTAVAILABLE);
    // Counted after the factory exists, so a lock it may hold itself doesn't disturb the
    // comparison.
    const long locks = moduleLockCount().load();
    EXPECT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(moduleLockCount().load(), locks + 1);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(moduleLockCount().load(), locks);
    ComPtr<IUnknown> object;
    // A non-null outer object asks for aggregation; the factory serves here because it is at hand.
    IUnknown *outer = factory.get();
    EXPECT_EQ(factory->CreateInstance(outer, IUnknown::cIid, object.putVoid()), CLASS_E_NOAGGREGATION);
    ComPtr<kytest::ITestThing> thing;
    ASSERT_EQ(factory->CreateInstance(nullptr, kytest::ITestThing::cIid, thing.putVoid()), S_OK);
    int32_t sum = 0;
    EXPECT_EQ(thing->Add(2, 3, &sum), S_OK);
    EXPECT_EQ(sum, 5);
}

TEST(Boundary, ExceptionsBecomeFailureCodesAndAreLogged)
{
    kytest::LogCapture log;
    int destroyed = 0;
    ComPtr<ThingObject> thing = ThingObject::create(&destroyed);
    EXPECT_EQ(thing->Fail(1), E_FAIL);
    EXPECT_EQ(thing->Fail(2), E_OUTOFMEMORY);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // A runtime_error is logged with its own text, a bad_alloc as out of memory; both lines name
    // the method that caught it.
    EXPECT_EQ(lines[0], "exception caught in Fail: thing broke");
    EXPECT_EQ(lines[1], "exception caught in Fail: out of memory");
}

TEST(ErrorInfo, IsPerThreadAndTakenOnce)
{
    const size_t blocks = taskMemLiveBlocks();
    // reportError hands back the code it is given, so a method can record the text and fail in one
    // return statement.
    EXPECT_EQ(reportError(kytest::ITestThing::cIid, u"Ordenmark - No device", makeHresult(0x85DD0068u)),
              makeHresult(0x85DD0068u));
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(info.put()), S_OK);
    GUID iid;
    ASSERT_EQ(info->GetGUID(&iid), S_OK);
    EXPECT_EQ(iid, kytest::ITestThing::cIid);
    char16_t *text = nullptr;
    ASSERT_EQ(info->GetDescription(&text), S_OK);
    EXPECT_EQ(std::u16string(text), u"Ordenmark - No device");
    CoTaskMemFree(text);
    ComPtr<IErrorInfo> second;
    // The first call took the record away, so nothing is left for this thread.
    EXPECT_EQ(GetErrorInfo(second.put()), S_FALSE);
    // info still holds the record here, yet the count is back: the record itself keeps no task
    // memory block.
    EXPECT_EQ(taskMemLiveBlocks(), blocks);
}

TEST(Slot, MethodsTakeSlotsInDeclarationOrder)
{
    // IUnknown's three methods take slots 0 to 2, so an interface derived from it starts at 3; in
    // ITestThing, GetName, Add and Fail get 3, 4 and 5.
    EXPECT_EQ(slotOf(&IUnknown::QueryInterface), 0);
    EXPECT_EQ(slotOf(&IUnknown::Release), 2);
    EXPECT_EQ(slotOf(&kytest::ITestThing::GetName), 3);
    EXPECT_EQ(slotOf(&kytest::ITestThing::Fail), 5);
    EXPECT_EQ(slotOf(&IClassFactory::LockServer), 4);
}

} // namespace

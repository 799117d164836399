/*
 * Exercises the automation helpers against a live scripting object and against a hand-written
 * IDispatch that records each Invoke it receives. Most tests create COM objects only while a
 * ComInit is in scope. The fixture declares com before engine, so engine is destroyed first. A
 * call can return text, a number or a flag. Each failure path tested here returns that kind's
 * empty value and makes AutoLastError negative, and that error value is kept per thread. The
 * recording object offers no type information, so its tests show the name lookup and the exact
 * argument layout the helpers pass to Invoke.
 */
#include "runtime/automation/automation.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/handles/win_handles.h"

namespace {

// Programmatic name of the scripting object that the live-engine tests create.
const char script_control[] = "MSScriptControl.ScriptControl";

// Gives each test a fresh engine already switched to the script language, so Eval and AddCode work
// from the first call.
class AutomationTest : public testing::Test {
protected:
  // ASSERT here stops the test body when the engine cannot be made, so no test runs its calls on
  // an empty object.
  void SetUp() override {
    ASSERT_TRUE(AutoCreate(engine, script_control));
    ASSERT_TRUE(AutoSetProperty(engine, "Language", "JavaScript"));
  }

  // Members are destroyed in reverse order, so engine goes before com.
  ComInit com;
  AutoObject engine;
};

// An AutoObject starts empty, becomes non-empty only after a successful create, and AutoClear
// returns it to empty. A success leaves the error at 0.
TEST(AutoObjectTest, EmptyUntilCreatedAndAfterCleared) {
  ComInit com;
  AutoObject object;
  EXPECT_TRUE(AutoIsEmpty(object));
  ASSERT_TRUE(AutoCreate(object, script_control));
  EXPECT_EQ(AutoLastError(), 0);
  EXPECT_FALSE(AutoIsEmpty(object));
  AutoClear(object);
  EXPECT_TRUE(AutoIsEmpty(object));
}

// Creation also accepts a braced class identifier in place of a programmatic name; the object then
// works as usual, so 6 * 7 evaluates to 42.
TEST(AutoObjectTest, CreatesByClassIdentifier) {
  ComInit com;
  AutoObject object;
  ASSERT_TRUE(AutoCreate(object, "{0E59F1D5-1FBE-11D0-8FF2-00A0D10038BC}"));
  EXPECT_TRUE(AutoSetProperty(object, "Language", "JavaScript"));
  EXPECT_EQ(AutoCallNumber(object, "Eval", {"6 * 7"}), 42);
}

// A failed AutoCreate must leave the old object in the variable: the global defined by AddCode is
// still read back after each attempt, whether the name is unknown, empty or a malformed
// identifier.
TEST_F(AutomationTest, FailedCreateLeavesTheVariableAsItWas) {
  AutoCallBool(engine, "AddCode", {"var marker = 'kept'"});
  for (const char *name : {"Lumiscribe.NoSuchClass", "", "{not-a-class-id}"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(AutoCreate(engine, name));
    EXPECT_LT(AutoLastError(), 0);
    EXPECT_EQ(AutoCallText(engine, "Eval", {"marker"}), "kept");
  }
}

// Each primitive converts the engine's result to its own kind. Any non-zero number counts as true,
// a number comes back as its text, and numeric text such as '2.5' parses to 2.5.
TEST_F(AutomationTest, ResultsConvertToTheKindAskedFor) {
  EXPECT_TRUE(AutoCallBool(engine, "Eval", {"1 == 1"}));
  EXPECT_FALSE(AutoCallBool(engine, "Eval", {"1 == 2"}));
  EXPECT_TRUE(AutoCallBool(engine, "Eval", {"7"}));
  EXPECT_FALSE(AutoCallBool(engine, "Eval", {"0"}));
  EXPECT_EQ(AutoCallText(engine, "Eval", {"'abc'"}), "abc");
  EXPECT_EQ(AutoCallText(engine, "Eval", {"12.5"}), "12.5");
  EXPECT_EQ(AutoCallNumber(engine, "Eval", {"'2.5'"}), 2.5);
  EXPECT_EQ(AutoCallNumber(engine, "Eval", {"-3"}), -3);
  EXPECT_EQ(AutoLastError(), 0);
}

// A call binds functions first and then property reads; a write binds
// property writes first.
TEST_F(AutomationTest, PropertiesReadThroughTheCallPrimitives) {
  // The control reports the language by its own name.
  EXPECT_EQ(AutoCallText(engine, "Language"), "JScript");
  // The property read went through a call and succeeded, so the error is 0.
  EXPECT_EQ(AutoLastError(), 0);
  // Eval has no property write, so a call bound as a property put fails.
  EXPECT_FALSE(AutoSetProperty(engine, "Eval", "1"));
}

// null and 'twelve' cannot become the asked-for kind, so they give empty values and a negative
// error. undefined is only checked to give empty text.
TEST_F(AutomationTest, UnconvertibleOrMissingResultsGiveEmptyValues) {
  // A method with no result converts to false.
  EXPECT_FALSE(AutoCallBool(engine, "AddCode", {"var x = 1"}));
  // A missing result is not a failure, so the error stays at 0.
  EXPECT_EQ(AutoLastError(), 0);
  EXPECT_FALSE(AutoCallBool(engine, "Eval", {"null"}));
  EXPECT_LT(AutoLastError(), 0);
  EXPECT_EQ(AutoCallText(engine, "Eval", {"null"}), "");
  EXPECT_LT(AutoLastError(), 0);
  EXPECT_EQ(AutoCallNumber(engine, "Eval", {"'twelve'"}), 0);
  EXPECT_LT(AutoLastError(), 0);
  EXPECT_EQ(AutoCallText(engine, "Eval", {"undefined"}), "");
}

// Engine exceptions, syntax and reference errors, an unknown member and an empty member name each
// make all three result kinds return their empty value. The text call is also checked to leave a
// negative error.
TEST_F(AutomationTest, FailedCallsGiveEmptyValuesAndSetTheError) {
  struct Case {
    const char *method;
    const char *argument;
  } cases[] = {
      {"Eval", "throw new Error('boom')"}, // an exception inside the engine
      {"Eval", "this is not script"},      // a syntax error
      {"Eval", "no_such_variable"},        // a reference error
      {"NoSuchMethod", "1"},               // a name the object does not have
      {"", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(AutoCallText(engine, c.method, {c.argument}), "");
    EXPECT_LT(AutoLastError(), 0);
    EXPECT_EQ(AutoCallNumber(engine, c.method, {c.argument}), 0);
    EXPECT_FALSE(AutoCallBool(engine, c.method, {c.argument}));
  }
  // Writing a property the object lacks fails and sets the error as well.
  EXPECT_FALSE(AutoSetProperty(engine, "NoSuchProperty", "x"));
  EXPECT_LT(AutoLastError(), 0);
}

// There is no ComInit here. Every call on the never-created variable still returns its empty
// value, and the text call sets a negative error.
TEST(AutoObjectTest, CallsOnAnEmptyVariableGiveEmptyValues) {
  AutoObject nothing;
  EXPECT_EQ(AutoCallText(nothing, "Eval", {"1"}), "");
  EXPECT_LT(AutoLastError(), 0);
  EXPECT_EQ(AutoCallNumber(nothing, "Eval", {"1"}), 0);
  EXPECT_FALSE(AutoCallBool(nothing, "Eval", {"1"}));
  EXPECT_FALSE(AutoSetProperty(nothing, "Language", "JavaScript"));
}

// Eval takes one parameter, so a second argument makes the call fail with a negative error instead
// of being ignored.
TEST_F(AutomationTest, ArgumentCountIsCheckedAgainstTheDeclaration) {
  EXPECT_EQ(AutoCallText(engine, "Eval", {"1", "2"}), "");
  EXPECT_LT(AutoLastError(), 0);
  // Omitted arguments at the end are dropped before the check.
  EXPECT_EQ(AutoCallText(engine, "Eval", {"1 + 1", AutoOmitted{}, AutoOmitted{}}), "2");
}

// Each integer width and the double reach Eval's text parameter as text, which then evaluates back
// to the same number. 200 shows that the uint8_t is not sign-extended to -56.
TEST_F(AutomationTest, ArgumentsChangeToTheDeclaredType) {
  // Eval declares a text parameter: numbers and flags arrive as their text.
  EXPECT_EQ(AutoCallNumber(engine, "Eval", {std::int32_t{41}}), 41);
  EXPECT_EQ(AutoCallNumber(engine, "Eval", {2.25}), 2.25);
  EXPECT_EQ(AutoCallNumber(engine, "Eval", {std::int16_t{-7}}), -7);
  EXPECT_EQ(AutoCallNumber(engine, "Eval", {std::uint8_t{200}}), 200);
}

// Narrow text goes through code page 936 on the way in and back on the way out. The second string
// has 0x5C trail bytes, which would read as backslashes escaping the closing quote if split byte
// by byte. The lengths 4 and 2 show that each two-byte pair became one character.
TEST_F(AutomationTest, CodePage936TextSurvivesTheRoundTrip) {
  const Text chinese = "\xd6\xd0\xce\xc4\xca\xb6\xb1\xf0"; // four characters
  const Text trail_backslash = "\x95\x5c\xb1\x5c";         // trail bytes 0x5C
  EXPECT_EQ(AutoCallText(engine, "Eval", {"'" + chinese + "'"}), chinese);
  EXPECT_EQ(AutoCallText(engine, "Eval", {"'" + trail_backslash + "'"}), trail_backslash);
  EXPECT_EQ(AutoCallNumber(engine, "Eval", {"'" + chinese + "'.length"}), 4);
  EXPECT_EQ(AutoCallNumber(engine, "Eval", {"'" + trail_backslash + "'.length"}), 2);
  // Wide text is passed as it is.
  EXPECT_EQ(AutoCallText(engine, "Eval", {std::u16string(u"'\u4e2d\u6587'")}), "\xd6\xd0\xce\xc4");
}

// The engine's result holds a zero character. The text conversion stops there and drops 'cd'.
TEST_F(AutomationTest, TextResultEndsAtAZeroCharacter) {
  EXPECT_EQ(AutoCallText(engine, "Eval", {"'ab' + String.fromCharCode(0) + 'cd'"}), "ab");
}

// AutoCopy makes a second reference to the same object. Code added through engine is visible
// through second and survives clearing engine. Copying from an empty variable empties the target.
TEST_F(AutomationTest, CopiesShareTheObject) {
  AutoObject second;
  AutoCopy(second, engine);
  EXPECT_FALSE(AutoIsEmpty(second));
  AutoCallBool(engine, "AddCode", {"var shared = 5"});
  EXPECT_EQ(AutoCallNumber(second, "Eval", {"shared"}), 5);
  AutoClear(engine);
  EXPECT_EQ(AutoCallNumber(second, "Eval", {"shared"}), 5);

  AutoObject empty_source;
  AutoCopy(second, empty_source);
  EXPECT_TRUE(AutoIsEmpty(second));
}

// A failure on this thread leaves a negative error, while a fresh thread reads 0 and leaves this
// thread's value as it was.
TEST_F(AutomationTest, LastErrorIsKeptPerThread) {
  EXPECT_EQ(AutoCallText(engine, "Eval", {"no_such_variable"}), "");
  ASSERT_LT(AutoLastError(), 0);
  // Starts at -1, so reading back 0 proves the other thread's own value was seen.
  std::int32_t other_thread_error = -1;
  std::thread([&] { other_thread_error = AutoLastError(); }).join();
  EXPECT_EQ(other_thread_error, 0);
  EXPECT_LT(AutoLastError(), 0);
}

// An automation object without type information that records how it was
// called, so the name lookup by GetIDsOfNames and the argument layout show.
class RecordingDispatch : public IDispatch {
public:
  // One recorded Invoke. The vectors follow rgvarg order.
  struct Call {
    DISPID member = 0;
    WORD flags = 0;
    std::vector<VARTYPE> types; // as received: last argument first
    std::vector<HRESULT> codes; // scode of VT_ERROR arguments, else S_OK
    std::vector<DISPID> named;
    // lVal of rgvarg[0], the last argument, when that argument is VT_I4. A property put's value
    // arrives there.
    LONG first_long = 0;
  };

  // Each Invoke in arrival order. A name that fails GetIDsOfNames adds nothing.
  std::vector<Call> calls;

  // Hands out this pointer for IUnknown and IDispatch only, with an AddRef that the caller must
  // release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch *>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // Only counts. Release never deletes, because the recorder lives on the test's stack and the
  // test checks that the count returns to 1.
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }
  // Reports zero type infos, which is the case the fallback tests cover.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **info) override {
    *info = nullptr;
    return E_NOTIMPL;
  }
  // Only the first name is examined. Echo maps to DISPID 7 and every other name is unknown, which
  // is why the Unknown call never reaches Invoke.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT, LCID,
                                          DISPID *ids) override {
    if (std::wstring(names[0]) == L"Echo") {
      *ids = 7;
      return S_OK;
    }
    *ids = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  // Records member, flags, argument types, error codes and named DISPIDs. It then answers with a
  // one-character BSTR, which the text call converts to the two bytes the test expects.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS *params,
                                   VARIANT *result, EXCEPINFO *, UINT *) override {
    Call call;
    call.member = member;
    call.flags = flags;
    for (UINT k = 0; k < params->cArgs; ++k) {
      call.types.push_back(params->rgvarg[k].vt);
      call.codes.push_back(params->rgvarg[k].vt == VT_ERROR ? params->rgvarg[k].scode : S_OK);
    }
    for (UINT k = 0; k < params->cNamedArgs; ++k)
      call.named.push_back(params->rgdispidNamedArgs[k]);
    if (params->cArgs > 0 && params->rgvarg[0].vt == VT_I4)
      call.first_long = params->rgvarg[0].lVal;
    calls.push_back(call);
    // The result is filled only when the caller passes a slot for it.
    if (result) {
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(L"\x4e2d");
    }
    return S_OK;
  }
  ULONG references() const { return references_; }

private:
  // Starts at 1 for the stack owner. Each adopt is paired with an explicit AddRef.
  ULONG references_ = 1;
};

// Drives the path without type information, using one argument of each kind, an omitted argument
// and an empty object, followed by a property put.
TEST(AutomationFallbackTest, NamesWithoutTypeInformationAreLookedUpByName) {
  RecordingDispatch recorder;
  {
    AutoObject object;
    // The AddRef below matches the reference that object gives up when it leaves scope, as the
    // count of 1 after the block confirms.
    object.adopt(&recorder);
    recorder.AddRef();
    const Text text = "text";
    // Even an empty AutoObject passed as an argument arrives as VT_DISPATCH.
    AutoObject nothing;
    EXPECT_EQ(AutoCallText(object, "Echo",
                           {text, AutoOmitted{}, true, std::int64_t{0x100000005}, 1.5f,
                            AutoDate{2.0}, nothing}),
              "\xd6\xd0");
    EXPECT_EQ(AutoCallText(object, "Unknown", {"x"}), "");
    EXPECT_LT(AutoLastError(), 0);
    EXPECT_TRUE(AutoSetProperty(object, "Echo", std::int32_t{3}));
  }
  // Each reference taken during the calls, including any from QueryInterface, was released when
  // object was destroyed.
  EXPECT_EQ(recorder.references(), 1u);

  // Two calls, not three, because Unknown failed at name lookup.
  ASSERT_EQ(recorder.calls.size(), 2u);
  const RecordingDispatch::Call &call = recorder.calls[0];
  EXPECT_EQ(call.member, 7);
  // A call asks for method and property get together, which is why Language could be read through
  // a call in the fixture test.
  EXPECT_EQ(call.flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  // Arguments arrive last first.
  const std::vector<VARTYPE> expected = {VT_DISPATCH, VT_DATE,  VT_R4,  VT_I4,
                                         VT_BOOL,     VT_ERROR, VT_BSTR};
  // The list is reversed from the source order: the empty object comes first and the text last.
  // The int64 becomes VT_I4 and the bool becomes VT_BOOL.
  EXPECT_EQ(call.types, expected);
  // Index 5 is the omitted second argument. It is passed as VT_ERROR carrying
  // DISP_E_PARAMNOTFOUND, the standard marker for a missing optional argument.
  EXPECT_EQ(call.codes[5], DISP_E_PARAMNOTFOUND);
  EXPECT_TRUE(call.named.empty());

  const RecordingDispatch::Call &write = recorder.calls[1];
  EXPECT_EQ(write.flags, DISPATCH_PROPERTYPUT);
  // A property put names its single argument DISPID_PROPERTYPUT, as IDispatch requires.
  EXPECT_EQ(write.named, std::vector<DISPID>{DISPID_PROPERTYPUT});
  EXPECT_EQ(write.first_long, 3);
}

// 0x100000005 has a high half of 1 and a low half of 5. Only 5 arrives, as VT_I4.
TEST(AutomationFallbackTest, SixtyFourBitIntegersPassTheirLowHalf) {
  RecordingDispatch recorder;
  AutoObject object;
  object.adopt(&recorder);
  recorder.AddRef();
  AutoCallText(object, "Echo", {std::int64_t{0x100000005}});
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0].first_long, 5);
}

} // namespace

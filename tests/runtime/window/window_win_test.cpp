/*
 * Drives real Win32 windows through the WindowTest fixture: make builds a Window from a
 * WindowForm, and WindowLoad creates it. Tests then read or set properties through Widget handles,
 * or send and post messages to the handles given by hwnd_of, and let ProcessEvents or
 * RunMessageLoop dispatch them. The checks cover geometry and DPI relayout, content, switch
 * groups, keyboard and mouse events, pointers, background erasing, destruction and modality, idle
 * and end routines, and how the message loop ends. Most tests share form_with_controls and index
 * its controls by position.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/text/codepage.h"
#include "tests/runtime/picture/picture_builders.h"
#include "tests/runtime/window/window_fixture_win.h"

namespace {

// Fills in only geometry, text and parent; kind-specific fields such as checked or multi_line are
// set afterwards on the returned form.
ControlForm control(const char *name, ControlKind kind, int left, int top, int width, int height,
                    const char *text = "", const char *parent = "") {
  ControlForm form;
  form.name = name;
  form.kind = kind;
  form.left = left;
  form.top = top;
  form.width = width;
  form.height = height;
  form.text = text;
  form.parent = parent;
  return form;
}

// Tests below index this list by position (0 go, 2 two, 4 pic, 5 text) or insert before index 3,
// so reordering it changes what they touch. The picture's parent is the group box, so its 8,16 is
// relative to the box.
WindowForm form_with_controls() {
  WindowForm form;
  form.caption = "controls";
  form.left = 100;
  form.top = 120;
  form.width = 500;
  form.height = 400;
  form.controls.push_back(control("go", ControlKind::Button, 2, 2, 60, 32, "go"));
  form.controls.push_back(control("one", ControlKind::RadioButton, 70, 1, 100, 19, "one"));
  form.controls.back().checked = true;
  form.controls.push_back(control("two", ControlKind::RadioButton, 70, 21, 100, 19, "two"));
  form.controls.push_back(control("frame", ControlKind::GroupBox, 7, 40, 300, 300, "frame"));
  form.controls.push_back(control("pic", ControlKind::PictureBox, 8, 16, 200, 150, "", "frame"));
  form.controls.push_back(control("text", ControlKind::EditBox, 310, 40, 170, 300));
  form.controls.back().multi_line = true;
  return form;
}

// "中文" in code page 936.
const Text kChinese = "\xD6\xD0\xCE\xC4";

TEST_F(WindowTest, PositionsAndSizesRoundTripWithClamping) {
  Window &window = make(form_with_controls());
  ASSERT_TRUE(WindowLoad(window));
  Widget self = window.self();
  EXPECT_EQ(self.left(), 100);
  EXPECT_EQ(self.top(), 120);
  EXPECT_EQ(self.width(), 500);
  EXPECT_EQ(self.height(), 400);
  Widget picture = window.control("pic");
  EXPECT_EQ(picture.left(), 8); // within the group box
  EXPECT_EQ(picture.top(), 16);
  self.set_left(30);
  self.set_top(-20);
  EXPECT_EQ(self.left(), 30);
  EXPECT_EQ(self.top(), -20);

  struct Case {
    int written, left, width;
  } cases[] = {{-40000, -32627, 0}, {40000, 32627, 32627}, {12, 12, 12}};
  // Each written value goes to both left and width. Left clamps to ±32627 and width to 0..32627,
  // and neither write moves top or height.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.written);
    picture.set_left(c.written);
    picture.set_width(c.written);
    EXPECT_EQ(picture.left(), c.left);
    EXPECT_EQ(picture.width(), c.width);
    EXPECT_EQ(picture.top(), 16);
    EXPECT_EQ(picture.height(), 150);
  }
}

TEST_F(WindowTest, VisibleContentCheckedAndPointerRoundTrip) {
  Window &window = make(form_with_controls());
  ASSERT_TRUE(WindowLoad(window));
  Widget button = window.control("go");
  button.set_visible(false);
  EXPECT_FALSE(button.visible());
  button.set_visible(true);
  EXPECT_TRUE(button.visible());

  // The window caption, a button's text and the edit box all take code page 936 bytes and give
  // back the same bytes.
  for (Widget widget : {window.self(), button, window.control("text")}) {
    widget.set_content(kChinese + " ok");
    EXPECT_EQ(widget.content(), kChinese + " ok");
  }

  Widget one = window.control("one");
  Widget two = window.control("two");
  EXPECT_TRUE(one.checked());
  EXPECT_FALSE(two.checked());
  // one and two form one group, so checking either unchecks the other, and the click sent by
  // BM_CLICK follows the same rule.
  two.set_checked(true);
  EXPECT_FALSE(one.checked());
  EXPECT_TRUE(two.checked());
  SendMessageW(hwnd_of(one), BM_CLICK, 0, 0); // the user's click
  EXPECT_TRUE(one.checked());
  EXPECT_FALSE(two.checked());

  using namespace picture_builders;
  DibLayout image(1, 1, 32);
  image.rows = {0, 0, 0, 0};
  Bytes cursor = cursor_file(image, {0, 0, 0, 0}, 0, 0);
  // An unset pointer reads as four zero bytes. After that, every value reads back unchanged on the
  // window and on a control: a number, a cursor file, three bytes or nothing.
  EXPECT_EQ(window.self().pointer(), Bytes(4, 0));
  for (const Bytes &value : {ToBytes(4), cursor, Bytes{1, 2, 3}, Bytes{}}) {
    for (Widget widget : {window.self(), window.control("pic")}) {
      widget.set_pointer(value);
      EXPECT_EQ(widget.pointer(), value);
    }
  }
}

TEST_F(WindowTest, CheckingASwitchUnchecksItsHiddenAndDisabledSiblings) {
  WindowForm form = form_with_controls();
  // three is a copy of two placed below it; other is a further copy that starts its own group and
  // starts checked.
  ControlForm three = form.controls[2];
  three.name = three.text = "three";
  three.top = 41;
  ControlForm other = three; // a group of its own, untouched by the first
  other.name = other.text = "other";
  other.top = 61;
  other.starts_group = true;
  other.checked = true;
  // Inserting at index 3 puts one, two, three and other together before the group box, with
  // other's starts_group splitting them into two groups.
  form.controls.insert(form.controls.begin() + 3, {three, other});
  Window &window = make(std::move(form));
  ASSERT_TRUE(WindowLoad(window));
  Widget one = window.control("one"), two = window.control("two");
  Widget third = window.control("three");
  two.set_visible(false);
  EnableWindow(hwnd_of(third), FALSE);

  struct Case {
    const char *checked;
    std::vector<bool> expected;                 // one, two, three
  } cases[] = {{"three", {false, false, true}}, // disabled
               {"one", {true, false, false}},   // the others hidden or disabled
               {"two", {false, true, false}}};  // hidden itself
  for (const auto &c : cases) {
    SCOPED_TRACE(c.checked);
    window.control(c.checked).set_checked(true);
    EXPECT_EQ((std::vector<bool>{one.checked(), two.checked(), third.checked()}), c.expected);
    EXPECT_TRUE(window.control("other").checked());
  }
}

TEST_F(WindowTest, TheFirstControlHasTheKeyboardAndEnterPressesAFocusedButton) {
  WindowForm form = form_with_controls();
  int clicks = 0;
  form.controls[0].events.clicked = [&] { ++clicks; };
  Window &window = make(std::move(form));
  ASSERT_TRUE(WindowLoad(window));
  HWND button = hwnd_of(window.control("go"));
  // Loading gives the keyboard to the first control, here the button go.
  EXPECT_EQ(GetFocus(), button);
  struct Case {
    UINT message;
    WPARAM key;
  } presses[] = {{WM_KEYDOWN, VK_RETURN}, {WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_SPACE}};
  // The last argument is the key message's lParam; the key-up value sets the previous-state and
  // transition bits, as Win32 expects for a release.
  for (const auto &press : presses)
    PostMessageW(button, press.message, press.key,
                 press.message == WM_KEYUP ? 0xC0390001 : 0x00390001);
  ProcessEvents();
  EXPECT_EQ(clicks, 2); // Enter, then Space
  // Tab goes on to the switches; Enter on a switch presses nothing.
  PostMessageW(button, WM_KEYDOWN, VK_TAB, 0x000F0001);
  ProcessEvents();
  EXPECT_EQ(GetFocus(), hwnd_of(window.control("one")));
  PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
  ProcessEvents();
  EXPECT_EQ(clicks, 2);
}

TEST_F(WindowTest, LayoutFollowsTheWindowToAMonitorOfAnotherDpi) {
  WindowForm form = form_with_controls();
  Window &window = make(form);
  ASSERT_TRUE(WindowLoad(window));
  HWND hwnd = hwnd_of(window.self());
  // Both helpers read the live window: the client size from GetClientRect, and a control's font
  // height from the font it returns for WM_GETFONT.
  auto client_size = [&] {
    RECT client;
    GetClientRect(hwnd, &client);
    return SIZE{client.right, client.bottom};
  };
  auto font_height = [&](const char *name) {
    LOGFONTW font{};
    auto handle =
        reinterpret_cast<HGDIOBJ>(SendMessageW(hwnd_of(window.control(name)), WM_GETFONT, 0, 0));
    GetObjectW(handle, sizeof font, &font);
    return std::abs(font.lfHeight);
  };
  ASSERT_EQ(WindowDpi(window), 96);
  const SIZE client96 = client_size();
  const int font96 = font_height("go");
  ASSERT_GT(font96, 0);

  for (int dpi : {144, 192, 96}) {
    SCOPED_TRACE(dpi);
    const double scale = dpi / 96.0;
    // The suggested rectangle is the one WM_DPICHANGED carries in lParam: a new position at 40,30
    // and the 500 by 400 size scaled to the DPI.
    RECT suggested{40, 30, 40 + int(500 * scale), 30 + int(400 * scale)};
    SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(WindowDpi(window), dpi);
    EXPECT_EQ(window.self().left(), 40);
    EXPECT_EQ(window.self().top(), 30);
    SIZE client = client_size();
    // The client size, each control's geometry and the font of each control that draws text must
    // all follow the scale to within one pixel, at every DPI in turn.
    EXPECT_NEAR(client.cx, client96.cx * scale, 1.0);
    EXPECT_NEAR(client.cy, client96.cy * scale, 1.0);
    for (const ControlForm &control : form.controls) {
      SCOPED_TRACE(control.name);
      Widget widget = window.control(control.name);
      EXPECT_NEAR(widget.left(), control.left * scale, 1.0);
      EXPECT_NEAR(widget.top(), control.top * scale, 1.0);
      EXPECT_NEAR(widget.width(), control.width * scale, 1.0);
      EXPECT_NEAR(widget.height(), control.height * scale, 1.0);
      if (control.kind != ControlKind::PictureBox) { // draws no text
        EXPECT_NEAR(font_height(control.name.c_str()), font96 * scale, 1.0);
      }
    }
  }
  EXPECT_EQ(client_size().cx, client96.cx); // back at 96: exactly as loaded
  EXPECT_EQ(window.self().width(), 500);
}

TEST_F(WindowTest, EndRoutinesRunWhenTheSessionEndsAndNotAgain) {
  WindowForm form = plain_form();
  bool refuse = true;
  // close_requested returns whether the close may go on, so while refuse is true the window
  // answers WM_QUERYENDSESSION with FALSE.
  form.events.close_requested = [&] { return !refuse; };
  Window &window = make(std::move(form));
  int ran = 0;
  RunProgram([&] {
    AtProgramEnd([&] { ++ran; });
    WindowLoad(window);
    HWND hwnd = hwnd_of(window.self());
    EXPECT_EQ(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, 0), FALSE); // refused by the window
    refuse = false;
    EXPECT_EQ(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, 0), TRUE);
    SendMessageW(hwnd, WM_ENDSESSION, FALSE, 0); // another program refused: it goes on
    EXPECT_EQ(ran, 0);
    // Only a session that really ends runs the end routines, once; the repeated WM_ENDSESSION must
    // not run them again.
    SendMessageW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(ran, 1);
    SendMessageW(hwnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    // Destroying the last window lets RunMessageLoop return, so the body can finish and RunProgram
    // can reach its end.
    WindowDestroy(window);
    RunMessageLoop();
    return 0;
  });
  EXPECT_EQ(ran, 1); // not again when the program ends
}

// Idle routines wait for what is queued (here a posted click) and run once
// each, in the order they were given, however often the queue empties.
TEST_F(WindowTest, IdleRoutinesRunOnceAfterWhatWasQueued) {
  WindowForm form = plain_form();
  std::vector<std::string> ran;
  Window &window = make(std::move(form));
  ASSERT_TRUE(WindowLoad(window));
  HWND hwnd = hwnd_of(window.self());
  WhenIdle([&] { ran.push_back("first"); });
  PostMessageW(hwnd, WM_APP, 0, 0);
  WhenIdle([&] {
    MSG message;
    // The posted message was handled before this ran.
    ran.push_back(PeekMessageW(&message, hwnd, WM_APP, WM_APP, PM_NOREMOVE) ? "early" : "second");
  });
  // Waits up to ten seconds, in 5 ms steps, for both routines to run.
  for (int waited = 0; ran.size() < 2 && waited < 10000; waited += 5) {
    ProcessEvents();
    SleepMs(5);
  }
  // Ten more rounds give a routine that ran twice a chance to show up in ran.
  for (int i = 0; i < 10; ++i) {
    ProcessEvents();
    SleepMs(5);
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  WindowDestroy(window);
}

TEST_F(WindowTest, PointerShowsAtOnceOverTheWindowAndItsControls) {
  Window &window = make(form_with_controls());
  ASSERT_TRUE(WindowLoad(window));
  SetForegroundWindow(hwnd_of(window.self()));
  HWND edit = hwnd_of(window.control("text"));
  RECT over;
  GetWindowRect(edit, &over);
  // Puts the mouse over the middle of the edit box, so GetCursor reflects what that control shows.
  SetCursorPos((over.left + over.right) / 2, (over.top + over.bottom) / 2);
  ProcessEvents();
  // A wait pointer on the window covers its controls, without any message
  // being handled (the recognition blocks the thread meanwhile).
  window.self().set_pointer(ToBytes(4));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
  // A control's own pointer, 2 here, takes precedence over the window's busy pointer, as the
  // expected cross shows.
  window.control("text").set_pointer(ToBytes(2));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_CROSS));
  window.control("text").set_pointer(ToBytes(0));
  window.self().set_pointer(ToBytes(0));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_IBEAM)); // the edit box's own again
}

TEST_F(WindowTest, OnlyABusyWindowPointerCoversControlsWithoutTheirOwn) {
  Window &window = make(form_with_controls());
  ASSERT_TRUE(WindowLoad(window));
  SetForegroundWindow(hwnd_of(window.self()));
  RECT over;
  GetWindowRect(hwnd_of(window.control("pic")), &over);
  SetCursorPos((over.left + over.right) / 2, (over.top + over.bottom) / 2);
  ProcessEvents();
  struct Case {
    int window_pointer;
    const wchar_t *over_picture;
  } cases[] = {{4, IDC_WAIT}, {6, IDC_APPSTARTING}, {2, IDC_ARROW}, {8, IDC_ARROW}};
  // The picture has no pointer of its own. Of these cases only window pointers 4 and 6 reach it,
  // while 2 and 8 leave the standard arrow.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.window_pointer);
    window.self().set_pointer(ToBytes(c.window_pointer));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.over_picture));
  }
  // A cursor file on the window is the window's own too.
  using namespace picture_builders;
  DibLayout image(1, 1, 32);
  image.rows = {0, 0, 0, 0};
  // A 1 by 1 cursor file set on the window likewise leaves the arrow over the picture.
  window.self().set_pointer(cursor_file(image, {0, 0, 0, 0}, 0, 0));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
}

TEST_F(WindowTest, AWindowThatPaintsItselfIsNeverFilledWithTheClassBackground) {
  // Each pass loads a fresh window and sends WM_ERASEBKGND with an 8 by 8 memory bitmap, prefilled
  // white, as the device context.
  for (bool erase : {true, false}) {
    SCOPED_TRACE(erase);
    WindowForm form = plain_form();
    form.erase_background = erase;
    Window &window = make(std::move(form));
    ASSERT_TRUE(WindowLoad(window));
    HDC screen = GetDC(nullptr);
    MemoryDc memory(CreateCompatibleDC(screen));
    GdiBitmap canvas(CreateCompatibleBitmap(screen, 8, 8));
    ReleaseDC(nullptr, screen);
    SelectionGuard selected(memory.get(), canvas.get());
    PatBlt(memory.get(), 0, 0, 8, 8, WHITENESS);
    LRESULT erased = SendMessageW(hwnd_of(window.self()), WM_ERASEBKGND,
                                  reinterpret_cast<WPARAM>(memory.get()), 0);
    // Both passes must return nonzero, meaning the background counts as handled. Only with
    // erase_background set is the bitmap filled with the button-face colour; otherwise pixel 3,3
    // stays white.
    EXPECT_NE(erased, 0);
    COLORREF expected = erase ? GetSysColor(COLOR_BTNFACE) : RGB(255, 255, 255);
    EXPECT_EQ(GetPixel(memory.get(), 3, 3), expected);
  }
}

TEST_F(WindowTest, EditAppendKeepsEverythingPastThePlatformsDefaultLimit) {
  Window &window = make(form_with_controls());
  ASSERT_TRUE(WindowLoad(window));
  Widget text = window.control("text");
  text.set_content("first\r\n");
  Text many_lines;
  for (int i = 0; i < 400; ++i)
    many_lines += "recognised line " + std::to_string(i) + " " + Text(70, 'x') + "\r\n";
  ASSERT_GT(many_lines.size(), 32768u);
  // EditAppend adds its pieces in the order given, after the content already there.
  EditAppend(text, many_lines, kChinese, "\r\n");
  Text expected = "first\r\n" + many_lines + kChinese + "\r\n";
  EXPECT_EQ(text.content(), expected);
  text.set_content("");
  EXPECT_EQ(text.content(), "");
}

TEST_F(WindowTest, UsingAWindowThatIsNotLoadedIsFatal) {
  Window &window = make(form_with_controls());
  // Reading a property of a window that was never loaded, or asking for a control name the form
  // lacks, ends the process with exit code 3 and the matching message.
  EXPECT_EXIT(window.self().left(), testing::ExitedWithCode(3), "not loaded");
  EXPECT_EXIT(window.control("missing"), testing::ExitedWithCode(3), "no control");
}

// One recorded event: its name and up to three numbers. These are x, y and flags for mouse events,
// and key and flags for key events. The defaulted == lets whole vectors be compared.
struct Recorded {
  std::string event;
  int a = 0, b = 0, c = 0;
  bool operator==(const Recorded &) const = default;
};

void PrintTo(const Recorded &r, std::ostream *out) {
  *out << r.event << "(" << r.a << "," << r.b << "," << r.c << ")";
}

class EventTest : public WindowTest {
protected:
  // Handlers go on the picture (index 4), the edit box (index 5) and the window itself. The edit
  // box's key handler returns !suppress_edit_keys, so each test decides whether the key reaches
  // the control.
  void SetUp() override {
    WindowForm form = form_with_controls();
    ControlForm &picture = form.controls[4];
    auto record = [this](const char *name) {
      return [this, name](int x, int y, int flags) { events.push_back({name, x, y, flags}); };
    };
    picture.events.left_pressed = record("down");
    picture.events.left_released = record("up");
    picture.events.double_clicked = record("double");
    picture.events.right_released = record("right-up");
    form.events.key_pressed = [this](int key, int flags) { events.push_back({"key", key, flags}); };
    form.controls[5].events.key_pressed = [this](int key, int flags) {
      events.push_back({"edit-key", key, flags});
      return !suppress_edit_keys;
    };
    window = &make(std::move(form));
    ASSERT_TRUE(WindowLoad(*window));
    // Events raised while loading are dispatched and then dropped, so each test sees only its own
    // events.
    ProcessEvents();
    events.clear();
  }

  void TearDown() override {
    // Clears every held key so that one test's hold_keys does not reach the next test.
    BYTE keys[256] = {};
    SetKeyboardState(keys);
    WindowTest::TearDown();
  }

  // Marks each listed key as down (bit 0x80) in the thread's keyboard state and clears all other
  // keys.
  static void hold_keys(std::initializer_list<int> held) {
    BYTE keys[256] = {};
    for (int key : held)
      keys[key] = 0x80;
    SetKeyboardState(keys);
  }

  Window *window = nullptr;
  std::vector<Recorded> events;
  bool suppress_edit_keys = false;
};

TEST_F(EventTest, MouseEventsCarryUnsignedPositionsAndModifiers) {
  HWND picture = hwnd_of(window->control("pic"));
  hold_keys({VK_CONTROL, VK_SHIFT});
  // 0xFFF6 and 0xFFFF would be negative as signed 16-bit values. The expected 65526 and 65535 show
  // they are reported unsigned, with Ctrl+Shift giving flags 3.
  PostMessageW(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0xFFF6, 7));
  PostMessageW(picture, WM_RBUTTONUP, 0, MAKELPARAM(3, 0xFFFF));
  ProcessEvents();
  EXPECT_EQ(events, (std::vector<Recorded>{{"down", 65526, 7, 3}, {"right-up", 3, 65535, 3}}));
}

TEST_F(EventTest, KeyEventsMapTheKeypadAndLeaveTheKeyOutOfTheFlags) {
  HWND button = hwnd_of(window->control("go"));
  hold_keys({VK_SHIFT, VK_MENU});
  // Both keys are posted to the button but recorded by the window's key handler: keypad 7 becomes
  // 55 and the keypad point becomes 190, with Shift+Alt giving 6.
  PostMessageW(button, WM_KEYDOWN, VK_NUMPAD7, 0);
  PostMessageW(button, WM_KEYDOWN, VK_DECIMAL, 0);
  // Pressing Shift while Shift and Alt are held leaves Shift out, so only Alt's 4 remains;
  // WM_SYSKEYDOWN is reported like WM_KEYDOWN.
  PostMessageW(button, WM_SYSKEYDOWN, VK_SHIFT, 0);
  ProcessEvents();
  EXPECT_EQ(events, (std::vector<Recorded>{{"key", 55, 6}, {"key", 190, 6}, {"key", 16, 4}}));
}

TEST_F(EventTest, AHandlerReturningFalseKeepsTheMessageFromTheControl) {
  HWND edit = hwnd_of(window->control("text"));
  window->control("text").set_content("abc");
  // The suppressed pass must leave abc intact, so the single deletion of the leading a comes from
  // the second pass; both passes still reach the handler.
  for (bool suppress : {true, false}) {
    suppress_edit_keys = suppress;
    SendMessageW(edit, EM_SETSEL, 0, 0);
    PostMessageW(edit, WM_KEYDOWN, VK_DELETE, 0);
    ProcessEvents();
  }
  EXPECT_EQ(window->control("text").content(), "bc");
  EXPECT_EQ(events, (std::vector<Recorded>{{"edit-key", 46, 0}, {"edit-key", 46, 0}}));
}

TEST_F(EventTest, RealDoubleClickArrivesAsDownUpDoubleUp) {
  HWND picture = hwnd_of(window->control("pic"));
  SetForegroundWindow(hwnd_of(window->self()));
  POINT at{20, 30};
  ClientToScreen(picture, &at);
  SetCursorPos(at.x, at.y);
  ProcessEvents();
  // Two press-and-release pairs go through SendInput, so the system itself decides the second
  // press is a double click. No position is given, so the clicks land where the cursor was put.
  INPUT clicks[4] = {};
  for (int i = 0; i < 4; ++i) {
    clicks[i].type = INPUT_MOUSE;
    clicks[i].mi.dwFlags = i % 2 == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  }
  SendInput(4, clicks, sizeof(INPUT));
  for (int i = 0; i < 100 && events.size() < 4; ++i) {
    ProcessEvents();
    Sleep(10);
  }
  EXPECT_EQ(events,
            (std::vector<Recorded>{
                {"down", 20, 30, 0}, {"up", 20, 30, 0}, {"double", 20, 30, 0}, {"up", 20, 30, 0}}));
}

TEST_F(WindowTest, EscClosesTheWindowButTheMultiLineEditKeepsEnter) {
  WindowForm form = form_with_controls();
  form.esc_closes = true;
  int close_requests = 0;
  bool refuse = true;
  form.events.close_requested = [&] {
    ++close_requests;
    return !refuse;
  };
  Window &window = make(std::move(form));
  ASSERT_TRUE(WindowLoad(window));
  HWND edit = hwnd_of(window.control("text"));
  // Enter in the focused multi-line edit box must become a line break rather than a close request.
  SetFocus(edit);
  PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  ProcessEvents();
  EXPECT_EQ(window.control("text").content(), "\r\n");
  EXPECT_EQ(close_requests, 0);

  // Alt+Esc is the system's window switch, not a close.
  PostMessageW(edit, WM_SYSKEYDOWN, VK_ESCAPE, 0x20010001);
  ProcessEvents();
  EXPECT_EQ(close_requests, 0);

  // Plain Esc asks to close even with the focus in the edit box, and the refusal keeps the window
  // loaded.
  PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  ProcessEvents();
  EXPECT_EQ(close_requests, 1);
  EXPECT_TRUE(window.loaded()); // refused
  refuse = false;
  PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  ProcessEvents();
  EXPECT_EQ(close_requests, 2);
  // With the close accepted the window unloads, and as the only window it leaves a quit message
  // pending.
  EXPECT_FALSE(window.loaded());
  EXPECT_TRUE(quit_pending());
}

TEST_F(WindowTest, WindowDestroyWaitsForTheQueueAndRaisesNoCloseRequest) {
  WindowForm form = plain_form();
  int close_requests = 0;
  int destroying = 0;
  form.events.close_requested = [&] { ++close_requests; };
  form.events.destroying = [&] { ++destroying; };
  Window &window = make(std::move(form));
  ASSERT_TRUE(WindowLoad(window));
  // WindowDestroy only queues the destruction: the window stays loaded until the queue is
  // processed.
  WindowDestroy(window);
  EXPECT_TRUE(window.loaded());
  ProcessEvents();
  EXPECT_FALSE(window.loaded());
  // Destroying this way skips close_requested but raises destroying once.
  EXPECT_EQ(close_requests, 0);
  EXPECT_EQ(destroying, 1);
  // Loaded again from the same form, as new.
  ASSERT_TRUE(WindowLoad(window));
  // The pointer is back to its unset four zero bytes, so no state carries over from the earlier
  // load.
  EXPECT_EQ(window.self().pointer(), Bytes(4, 0));
}

TEST_F(WindowTest, CreatedIsRaisedOnceBeforeTheWindowIsShown) {
  WindowForm form = plain_form();
  form.placement = WindowPlacement::Centred;
  std::vector<bool> visible_when_created;
  Window *self = nullptr;
  // Records whether the window is visible each time created is raised; the expected single false
  // shows it runs once, before the window is shown.
  form.events.created = [&] { visible_when_created.push_back(self->self().visible()); };
  Window &window = make(std::move(form));
  self = &window;
  ASSERT_TRUE(WindowLoad(window));
  ASSERT_TRUE(WindowLoad(window)); // already loaded: activated only
  EXPECT_EQ(visible_when_created, std::vector<bool>{false});
  EXPECT_TRUE(window.self().visible());
  EXPECT_EQ(window.self().left(), (ScreenWidth() - 400) / 2);
  EXPECT_EQ(window.self().top(), (ScreenHeight() - 300) / 2);
}

TEST_F(WindowTest, MaximizedWindowCoversTheWorkAreaWhateverCreatedSet) {
  WindowForm form = plain_form(50, 50, 380, 250);
  form.border = WindowBorder::None;
  form.placement = WindowPlacement::Maximized;
  Window *self = nullptr;
  // Enlarging the window from created must not undo Maximized, which still fits the borderless
  // window to the work area reported by SPI_GETWORKAREA.
  form.events.created = [&] {
    self->self().set_width(ScreenWidth());
    self->self().set_height(ScreenHeight());
  };
  Window &window = make(std::move(form));
  self = &window;
  ASSERT_TRUE(WindowLoad(window));
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(window.self().left(), work.left);
  EXPECT_EQ(window.self().top(), work.top);
  EXPECT_EQ(window.self().width(), work.right - work.left);
  EXPECT_EQ(window.self().height(), work.bottom - work.top);
}

TEST_F(WindowTest, ModalLoadDisablesTheOtherWindowsUntilItIsDestroyed) {
  Window &main = make(plain_form());
  ASSERT_TRUE(WindowLoad(main));
  WindowForm modal_form = plain_form(200, 200, 200, 100);
  std::vector<bool> main_enabled_meanwhile;
  Window *modal = nullptr;
  // created queues a mouse move and then destroys the modal window. The move is therefore handled
  // while the modal window still exists and the main one is disabled.
  modal_form.events.created = [&] {
    PostMessageW(hwnd_of(modal->self()), WM_MOUSEMOVE, 0, 0);
    WindowDestroy(*modal);
  };
  modal_form.events.mouse_moved = [&](int, int, int) {
    main_enabled_meanwhile.push_back(IsWindowEnabled(hwnd_of(main.self())) != 0);
  };
  modal = &make(std::move(modal_form));
  // The modal WindowLoad returns once the modal window is gone, and by then the main window is
  // enabled again.
  EXPECT_TRUE(WindowLoad(*modal, true));
  EXPECT_FALSE(modal->loaded());
  EXPECT_EQ(main_enabled_meanwhile, std::vector<bool>{false});
  EXPECT_TRUE(IsWindowEnabled(hwnd_of(main.self())));
  EXPECT_FALSE(quit_pending()); // the main window is still there
}

// An Esc pressed just after a modal window was asked for may be handled
// while its created handler still runs; it must not close the window below.
TEST_F(WindowTest, TheWindowBelowTakesNoEscWhileTheModalWindowIsCreated) {
  WindowForm main_form = plain_form();
  main_form.esc_closes = true;
  Window &main = make(std::move(main_form));
  ASSERT_TRUE(WindowLoad(main));
  HWND main_hwnd = hwnd_of(main.self());
  WindowForm modal_form = plain_form(200, 200, 200, 100);
  bool main_enabled_in_created = true;
  Window *modal = nullptr;
  // created checks that the main window is already disabled, then posts Esc to it and dispatches
  // that Esc there, before the modal window is destroyed.
  modal_form.events.created = [&] {
    main_enabled_in_created = IsWindowEnabled(main_hwnd) != 0;
    PostMessageW(main_hwnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    ProcessEvents();
    WindowDestroy(*modal);
  };
  modal = &make(std::move(modal_form));
  EXPECT_TRUE(WindowLoad(*modal, true));
  EXPECT_FALSE(main_enabled_in_created);
  // The Esc closed nothing, and the main window is enabled again once the modal load returns.
  EXPECT_TRUE(main.loaded());
  EXPECT_TRUE(IsWindowEnabled(main_hwnd));
  EXPECT_FALSE(quit_pending());
}

TEST_F(WindowTest, ProcessEventsHandlesWhatIsQueuedAndStopsAtQuit) {
  WindowForm form = plain_form();
  int moves = 0;
  form.events.mouse_moved = [&](int, int, int) { ++moves; };
  Window &window = make(std::move(form));
  ASSERT_TRUE(WindowLoad(window));
  ProcessEvents();
  moves = 0;
  HWND hwnd = hwnd_of(window.self());
  for (int i = 0; i < 3; ++i)
    PostMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(i, i));
  ProcessEvents(); // returns without waiting for more
  EXPECT_EQ(moves, 3);
  // The quit message is posted before the last move, yet the move is still handled, and the quit
  // stays pending rather than being consumed.
  PostQuitMessage(5);
  PostMessageW(hwnd, WM_MOUSEMOVE, 0, 0);
  ProcessEvents();
  EXPECT_EQ(moves, 4); // posted messages come before the quit message
  EXPECT_TRUE(quit_pending());
}

TEST_F(WindowTest, TheLastWindowDestroyedEndsTheMessageLoop) {
  Window &first = make(plain_form());
  Window &second = make(plain_form(300, 300));
  ASSERT_TRUE(WindowLoad(first));
  ASSERT_TRUE(WindowLoad(second));
  // Destroying one of two windows queues no quit. Destroying the second, and last, window does,
  // and RunMessageLoop returns on it.
  WindowDestroy(first);
  ProcessEvents();
  EXPECT_FALSE(quit_pending());
  WindowDestroy(second);
  RunMessageLoop(); // returns once the quit message arrives
  EXPECT_FALSE(first.loaded());
  EXPECT_FALSE(second.loaded());
}

TEST_F(WindowTest, RunProgramSetsTheDirectoryAndRunsEndRoutinesOnceInOrder) {
  std::vector<int> order;
  Window &window = make(plain_form());
  SetCurrentDirectoryW(L"C:\\");
  int result = RunProgram([&] {
    AtProgramEnd([&] { order.push_back(1); });
    AtProgramEnd([&] { order.push_back(2); });
    wchar_t directory[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, directory);
    EXPECT_EQ(utf16_to_cp936(reinterpret_cast<const char16_t *>(directory)), RunDirectory());
    WindowLoad(window);
    WindowDestroy(window);
    RunMessageLoop();
    // Pushed before the body returns, so 0 coming before 1 and 2 shows the end routines run after
    // the body, in the order they were given.
    order.push_back(0);
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  // A second RunProgram must not run the earlier end routines again.
  RunProgram([] { return 0; });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2})); // not again
}

} // namespace

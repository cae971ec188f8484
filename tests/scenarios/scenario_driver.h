#pragma once

// What a user does to the program and what the user sees of it, said once for both
// widget sets. Each test program implements the driver over its widget set: with QTest
// on Qt's offscreen platform, with input queued by SendInput on real Win32 windows.
// The scenarios (calendar_scenarios.cpp, about_scenarios.cpp) are written against this
// interface alone and compiled into both test programs; what a widget set shows in a
// way of its own (styles, fonts, pixels, window messages) is tested in its own files.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/form.h"
#include "core/geometry.h"
#include "forms/day_texts.h"

namespace tk {
// So that a failed comparison of bounds says which bounds.
inline void PrintTo(const TRect& rect, std::ostream* out) {
    *out << "{" << rect.Left << ", " << rect.Top << ", " << rect.Width << " x " << rect.Height << "}";
}
}  // namespace tk

namespace scenario {

enum class Key { Up, Down, Left, Right, PageUp, PageDown, Home, End, Tab, Return, Escape };
enum Modifier : unsigned { kNoModifier = 0, kShift = 1, kControl = 2 };
enum class Button { Left, Right };

class ScenarioDriver {
public:
    virtual ~ScenarioDriver() = default;

    // Starts the program as its main module does, both windows created and the calendar
    // shown, and waits until the calendar is on the screen.
    virtual void Start() = 0;

    // ---- Input, each delivered and handled before the call returns ----
    // A left click on a row of the day list, scrolled into view first.
    virtual void ClickRow(int row, unsigned modifiers = kNoModifier) = 0;
    // A left click on the day list below its last row; the list must be tall enough to
    // have free space there.
    virtual void ClickBelowTheRows() = 0;
    // A click on the middle of a control, through its window, as the system delivers it.
    virtual void Click(tk::TControl* control, Button button = Button::Left) = 0;
    // A key pressed and released, at whatever has the keyboard focus.
    virtual void Press(Key key, unsigned modifiers = kNoModifier) = 0;
    virtual void KeyDown(Key key) = 0;
    virtual void KeyUp(Key key) = 0;
    // Text typed at the focus, character by character; a line break is the Enter key.
    virtual void Type(const std::string& text) = 0;

    // One whole drag of the splitter by `movement` pixels: pressed 2 pixels into the bar,
    // moved, released.
    virtual void DragSplitter(int movement, Button button = Button::Left) = 0;
    // A drag held down: pressed 2 pixels into the bar, then moved to points of the
    // calendar's client area, then released wherever the mouse is.
    virtual void PressOnSplitter() = 0;
    virtual void MoveMouseInCalendar(int x, int y) = 0;
    virtual void ReleaseMouse() = 0;

    // A window given a new client size, or its frame moved, as the user does it.
    virtual void Resize(tk::TForm* form, int width, int height) = 0;
    virtual void MoveFrameTo(tk::TForm* form, int x, int y) = 0;
    // A close request to a window, as its title bar's close button makes one.
    virtual void RequestClose(tk::TForm* form) = 0;

    // Opens the About window with `open` and runs `step` inside its modal loop as soon
    // as the window is shown, modal and active. The step is meant to close the window;
    // when it leaves the window open, or the window never comes up, the test fails and
    // the loop is ended here, so that `open` always returns. Returns whether the step ran.
    virtual bool WhileAboutIsOpen(const std::function<void()>& open, const std::function<void()>& step) = 0;
    // The user's way: a click on the calendar's "?".
    bool OpenAbout(const std::function<void()>& step) {
        return WhileAboutIsOpen([this] { ClickQuestionButton(); }, step);
    }
    virtual void ClickQuestionButton() = 0;

    // Another program's window shown and made active; then hidden again, and the
    // calendar activated, as the user comes back to it.
    virtual void SwitchToAnotherProgram() = 0;
    virtual bool AnotherProgramIsActive() = 0;
    virtual void HideAnotherProgram() = 0;

    // ---- What the user sees ----
    virtual std::string ShownText() = 0;        // the description
    virtual int RowCount() = 0;                 // rows of the day list
    virtual std::string RowText(int row) = 0;
    virtual int SelectedRow() = 0;              // the row the list shows selected, or -1
    virtual std::string MemoText() = 0;         // lines joined by "\n"
    virtual std::string TextOf(tk::TControl* control) = 0;  // a window's title, a label's or a button's text
    // A control's place and size in its parent's client area; a window's client area on
    // the screen.
    virtual tk::TRect Bounds(tk::TControl* control) = 0;
    virtual bool HasFocus(tk::TControl* control) = 0;
    virtual bool IsShown(tk::TForm* form) = 0;
    virtual bool IsActive(tk::TForm* form) = 0;
    // Whether a window takes the user's input (a window behind a modal one does not).
    virtual bool TakesInput(tk::TForm* form) = 0;
    virtual int ShownWindowCount() = 0;        // the program's visible top-level windows
    // The native window or widget behind a control, for telling whether it is the same
    // one as before; nullptr before it is made.
    virtual const void* NativeOf(tk::TControl* control) = 0;
    // The native window that owns a window's native window (stays above it).
    virtual const void* OwnerOf(tk::TForm* form) = 0;
};

// Made by each test program, for its widget set.
std::unique_ptr<ScenarioDriver> MakeDriver();

// The program started for each scenario, with a driver over the test program's widget set.
class Scenario : public ::testing::Test {
protected:
    void SetUp() override {
        driver_ = MakeDriver();
        driver_->Start();
    }
    void TearDown() override { driver_.reset(); }

    ScenarioDriver& user() { return *driver_; }

private:
    std::unique_ptr<ScenarioDriver> driver_;
};

// A day's text as the program's data holds it, by row.
inline const std::string& DayText(int row) {
    static const std::vector<std::string> texts(kDayTexts.begin(), kDayTexts.end());
    return texts.at(static_cast<size_t>(row));
}

}  // namespace scenario

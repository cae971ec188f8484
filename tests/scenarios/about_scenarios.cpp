// The About window as its user meets it, on whichever widget set the test program
// drives: opened from the calendar, modal and centred over it, every way of closing it,
// its focus and keys, the memo's text, and its layout when resized.

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/application.h"
#include "forms/frm_about.h"
#include "forms/frm_main.h"
#include "scenario_driver.h"

namespace scenario {
namespace {

using AboutScenario = Scenario;

const std::vector<std::string>& VersionHistory() {
    static const std::vector<std::string> lines = {
        "1.003 (16.02.2011) - Исправлены небольшие ошибки",
        "1.002 (15.02.2011) - Исправлена ошибка с повторным ",
        std::string(35, ' ') + "выводом первого элемента",
        std::string(32, ' ') + "- Оптимизирован размер программы",
        "1.001 (03.02.2011) - Улучшен интерфейс",
        "1.000 (30.01.2011) - Первый публичный релиз",
    };
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

TEST_F(AboutScenario, ExistsHiddenFromTheStartKeepsItsNativeWindowsAndClosingItNeverEndsTheProgram) {
    ASSERT_NE(FrmAbout, nullptr);
    EXPECT_EQ(tk::Application->Forms(), (std::vector<tk::TForm*>{FrmMain, FrmAbout}));
    EXPECT_EQ(tk::Application->MainForm(), FrmMain);
    EXPECT_FALSE(FrmAbout->Visible());
    // Nothing native is made for the window until it is first shown.
    EXPECT_EQ(FrmAbout->Peer(), nullptr);
    for (tk::TControl* control :
         std::initializer_list<tk::TControl*>{FrmAbout->Memo1, FrmAbout->Button1, FrmAbout->Label3})
        EXPECT_EQ(control->Peer(), nullptr) << control->Name();

    const void* window = nullptr;
    const void* ok = nullptr;
    const void* memo = nullptr;
    EXPECT_TRUE(user().OpenAbout([&] {
        window = user().NativeOf(FrmAbout);
        ok = user().NativeOf(FrmAbout->Button1);
        memo = user().NativeOf(FrmAbout->Memo1);
        EXPECT_EQ(user().TextOf(FrmAbout), "О программе");
        user().RequestClose(FrmAbout);
    }));
    // Hidden again, the window keeps its native windows for the next showing.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(user().NativeOf(FrmAbout), window);
    EXPECT_FALSE(user().IsShown(FrmAbout));
    EXPECT_EQ(user().TextOf(FrmAbout), "О программе");

    user().RequestClose(FrmAbout);  // A close request to the hidden window.
    EXPECT_FALSE(FrmAbout->Visible());
    EXPECT_FALSE(tk::Application->Terminated());
    EXPECT_TRUE(user().OpenAbout([&] {
        EXPECT_EQ(user().NativeOf(FrmAbout), window) << "the same native window is shown again";
        EXPECT_EQ(user().NativeOf(FrmAbout->Button1), ok);
        EXPECT_EQ(user().NativeOf(FrmAbout->Memo1), memo);
        user().RequestClose(FrmAbout);
    }));
    EXPECT_FALSE(tk::Application->Terminated());
    EXPECT_EQ(tk::Application->MainForm(), FrmMain) << "showing the window does not make it the main one";
    EXPECT_TRUE(user().IsShown(FrmMain));
}

TEST_F(AboutScenario, OpensModalCentredOverTheCalendarWindowWhereverThatIs) {
    // The About window is 336 by 240; halves of the difference are truncated toward
    // zero, which for a calendar window smaller than the About window is not the floor.
    // The calendar is moved as the user moves it, by its frame; its client area, which
    // is what the core's bounds are, may lie a frame's width further in.
    struct Case {
        tk::TPoint frameAt;
        int width, height;
        tk::TPoint offset;  // Of the About window from the calendar's client area.
    };
    const Case cases[] = {
        {{-1, -1}, 716, 432, {190, 96}},  // where the calendar starts
        {{331, 149}, 716, 432, {190, 96}},
        {{51, 61}, 717, 433, {190, 96}},
        {{101, 77}, 301, 199, {-17, -20}},
    };
    tk::TRect calendar;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "calendar moved to " << c.frameAt.X << "," << c.frameAt.Y << ", size "
                                        << c.width << "x" << c.height);
        if (c.frameAt.X >= 0) {
            user().Resize(FrmMain, c.width, c.height);
            user().MoveFrameTo(FrmMain, c.frameAt.X, c.frameAt.Y);
        }
        calendar = user().Bounds(FrmMain);
        ASSERT_EQ(calendar.Width, c.width);
        ASSERT_EQ(calendar.Height, c.height);
        if (c.frameAt.X >= 0) {
            ASSERT_NE(calendar.Left, 322) << "the calendar moved";
        }
        ASSERT_EQ(FrmMain->BoundsRect(), calendar) << "the core follows the user's move and resize";

        tk::TRect expected{calendar.Left + c.offset.X, calendar.Top + c.offset.Y, 336, 240};
        tk::TRect shown, bounds;
        EXPECT_TRUE(user().OpenAbout([&] {
            shown = user().Bounds(FrmAbout);
            bounds = FrmAbout->BoundsRect();
            EXPECT_EQ(user().OwnerOf(FrmAbout), user().NativeOf(FrmMain)) << "the calendar owns it";
            EXPECT_TRUE(user().IsActive(FrmAbout));
            EXPECT_FALSE(user().TakesInput(FrmMain));
            user().Click(FrmAbout->Button1);
        }));
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(bounds, expected);
    }

    // Moved aside by the user, it is centred again at the next opening.
    tk::TRect centred{calendar.Left + cases[3].offset.X, calendar.Top + cases[3].offset.Y, 336, 240};
    EXPECT_TRUE(user().OpenAbout([&] {
        user().MoveFrameTo(FrmAbout, 7, 9);
        tk::TRect moved = user().Bounds(FrmAbout);
        EXPECT_FALSE(moved.Left == centred.Left && moved.Top == centred.Top) << "it moved";
        EXPECT_EQ(FrmAbout->Left(), moved.Left) << "the core follows the user's move";
        EXPECT_EQ(FrmAbout->Top(), moved.Top);
        user().Click(FrmAbout->Button1);
    }));
    tk::TRect reopened;
    EXPECT_TRUE(user().OpenAbout([&] {
        reopened = user().Bounds(FrmAbout);
        user().Click(FrmAbout->Button1);
    }));
    EXPECT_EQ(reopened, centred);
}

TEST_F(AboutScenario, EveryWayOfClosingHidesItReturnsCancelAndGivesTheCalendarBack) {
    struct Way {
        const char* name;
        std::function<void(ScenarioDriver&)> close;
    };
    const Way ways[] = {
        {"a click on OK", [](ScenarioDriver& user) { user.Click(FrmAbout->Button1); }},
        {"Enter pressed and released on the focused OK",
         [](ScenarioDriver& user) {
             ASSERT_TRUE(user.HasFocus(FrmAbout->Button1));
             user.KeyDown(Key::Return);
             EXPECT_EQ(FrmAbout->ModalResult(), tk::mrNone) << "the press alone does not press the button";
             user.KeyUp(Key::Return);
         }},
        {"a close request, as from the title bar", [](ScenarioDriver& user) { user.RequestClose(FrmAbout); }},
    };
    int day = 3;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        user().ClickRow(day);
        ASSERT_EQ(FrmMain->ListBoxLeft->ItemIndex(), day);

        EXPECT_TRUE(user().OpenAbout([&] {
            EXPECT_TRUE(user().IsShown(FrmAbout));
            EXPECT_TRUE(user().IsActive(FrmAbout));
            EXPECT_FALSE(user().TakesInput(FrmMain));
            EXPECT_TRUE(user().HasFocus(FrmAbout->Button1));
            EXPECT_EQ(user().TextOf(FrmAbout), "О программе");
            // The calendar takes no clicks meanwhile, and Escape is bound to nothing.
            user().ClickRow(day + 16);
            EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), day);
            EXPECT_EQ(user().SelectedRow(), day);
            user().Press(Key::Escape);
            EXPECT_TRUE(user().IsShown(FrmAbout));
            EXPECT_EQ(FrmAbout->ModalResult(), tk::mrNone);
            way.close(user());
        }));
        EXPECT_FALSE(user().IsShown(FrmAbout));
        EXPECT_FALSE(FrmAbout->Visible());
        EXPECT_EQ(FrmAbout->ModalResult(), tk::mrCancel);
        EXPECT_FALSE(tk::Application->Terminated());
        EXPECT_TRUE(user().TakesInput(FrmMain));
        EXPECT_TRUE(user().IsActive(FrmMain));
        EXPECT_EQ(tk::Application->ActiveForm(), FrmMain);
        EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), day);
        EXPECT_EQ(user().SelectedRow(), day);
        EXPECT_EQ(user().ShownText(), DayText(day));

        // The calendar takes the user's clicks again.
        user().ClickRow(day + 10);
        EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), day + 10);
        EXPECT_EQ(user().ShownText(), DayText(day + 10));

        // The calendar's handler drops the result, so it is read from a direct call.
        tk::TModalResult result = tk::mrNone;
        EXPECT_TRUE(user().WhileAboutIsOpen([&] { result = FrmAbout->ShowModal(); }, [&] { way.close(user()); }));
        EXPECT_EQ(result, tk::mrCancel);
        EXPECT_FALSE(user().IsShown(FrmAbout));
        EXPECT_TRUE(FrmMain->Enabled());
        EXPECT_TRUE(user().TakesInput(FrmMain));
        ++day;
    }
}

TEST_F(AboutScenario, EscapeLeavesItOpenWhereverTheFocusIs) {
    // First on OK, where the focus starts; then in the memo, which takes no Escape
    // itself, so that a cancel button would get it if the window had one.
    for (bool inMemo : {false, true}) {
        SCOPED_TRACE(inMemo ? "the memo focused" : "OK focused");
        EXPECT_TRUE(user().OpenAbout([&] {
            if (inMemo) user().Press(Key::Tab);
            ASSERT_TRUE(user().HasFocus(inMemo ? static_cast<tk::TControl*>(FrmAbout->Memo1) : FrmAbout->Button1));
            std::string text = user().MemoText();
            user().Press(Key::Escape);
            EXPECT_TRUE(user().IsShown(FrmAbout));
            EXPECT_EQ(FrmAbout->ModalResult(), tk::mrNone);
            EXPECT_EQ(user().MemoText(), text) << "Escape types nothing";
            user().Click(FrmAbout->Button1);
        }));
    }
}

TEST_F(AboutScenario, TheCalendarTakesNoClicksWhileItIsOpen) {
    user().ClickRow(5);
    EXPECT_TRUE(user().OpenAbout([&] {
        EXPECT_FALSE(FrmMain->Enabled());
        EXPECT_FALSE(user().TakesInput(FrmMain));
        user().ClickRow(12);
        user().ClickQuestionButton();
        EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), 5);
        EXPECT_EQ(user().SelectedRow(), 5);
        EXPECT_EQ(user().ShownText(), DayText(5));
        EXPECT_EQ(user().ShownWindowCount(), 2) << "no second window opened";
        EXPECT_TRUE(user().IsActive(FrmAbout));
        user().Click(FrmAbout->Button1);
    }));
    EXPECT_TRUE(FrmMain->Enabled());
    EXPECT_TRUE(user().TakesInput(FrmMain));
}

TEST_F(AboutScenario, TheFocusStartsOnOKAndComesBackWhereTheUserLeftIt) {
    EXPECT_TRUE(user().OpenAbout([&] {
        EXPECT_TRUE(user().HasFocus(FrmAbout->Button1));
        EXPECT_EQ(FrmAbout->ActiveControl(), FrmAbout->Button1);
        user().Click(FrmAbout->Memo1);
        EXPECT_TRUE(user().HasFocus(FrmAbout->Memo1));
        EXPECT_EQ(FrmAbout->ActiveControl(), FrmAbout->Memo1);
        user().RequestClose(FrmAbout);  // Not by OK, which would take the focus itself.
    }));
    EXPECT_TRUE(user().OpenAbout([&] {
        EXPECT_TRUE(user().HasFocus(FrmAbout->Memo1));
        EXPECT_EQ(FrmAbout->ActiveControl(), FrmAbout->Memo1);
        user().Press(Key::Tab);
        EXPECT_TRUE(user().HasFocus(FrmAbout->Button1));
        user().Press(Key::Return);
    }));
    EXPECT_FALSE(user().IsShown(FrmAbout));
}

TEST_F(AboutScenario, TabAndArrowsOnOKMoveTheFocusBetweenOKAndTheMemo) {
    EXPECT_TRUE(user().OpenAbout([&] {
        tk::TControl* ok = FrmAbout->Button1;
        tk::TControl* memo = FrmAbout->Memo1;
        ASSERT_TRUE(user().HasFocus(ok));
        struct Step {
            unsigned modifiers;
            tk::TControl* expected;
        };
        for (Step step : {Step{kNoModifier, memo}, Step{kNoModifier, ok}, Step{kShift, memo}, Step{kShift, ok}}) {
            SCOPED_TRACE(step.modifiers == kShift ? "Shift+Tab" : "Tab");
            user().Press(Key::Tab, step.modifiers);
            EXPECT_TRUE(user().HasFocus(step.expected));
            EXPECT_EQ(FrmAbout->ActiveControl(), step.expected);
        }
        struct Arrow {
            Key key;
            const char* name;
        };
        for (Arrow arrow : {Arrow{Key::Left, "Left"}, Arrow{Key::Right, "Right"}, Arrow{Key::Up, "Up"},
                            Arrow{Key::Down, "Down"}}) {
            SCOPED_TRACE(arrow.name);
            ASSERT_TRUE(user().HasFocus(ok));
            user().Press(arrow.key);
            EXPECT_TRUE(user().HasFocus(memo)) << "on OK";
            // In the memo the arrows move the text cursor and the focus stays.
            user().Press(arrow.key);
            EXPECT_TRUE(user().HasFocus(memo)) << "in the memo";
            user().Press(Key::Tab);
        }
        user().RequestClose(FrmAbout);
    }));
}

TEST_F(AboutScenario, TheMemoHoldsTheVersionHistoryLineForLine) {
    EXPECT_EQ(FrmAbout->Memo1->Lines().Lines(), VersionHistory());
    std::string shown;
    EXPECT_TRUE(user().OpenAbout([&] {
        shown = user().MemoText();
        user().Click(FrmAbout->Button1);
    }));
    EXPECT_EQ(shown, Joined(VersionHistory()));
}

// Text typed into the memo, at its start and after its end, line breaks and all, stays
// there across openings, in the memo and in the core's lines.
TEST_F(AboutScenario, TypedTextAndLineBreaksStayInTheMemoAcrossOpenings) {
    EXPECT_TRUE(user().OpenAbout([&] {
        user().Press(Key::Tab);
        ASSERT_TRUE(user().HasFocus(FrmAbout->Memo1));
        user().Press(Key::Home, kControl);
        user().Type("Note 42");
        user().Press(Key::Return);
        EXPECT_EQ(FrmAbout->ModalResult(), tk::mrNone) << "Enter in the memo is the memo's";
        user().Press(Key::End, kControl);
        user().Type("\nЗаметка");
        user().Click(FrmAbout->Button1);
    }));
    std::vector<std::string> expected = VersionHistory();
    expected.insert(expected.begin(), "Note 42");
    expected.push_back("Заметка");
    EXPECT_EQ(FrmAbout->Memo1->Lines().Lines(), expected);

    std::string reopened;
    EXPECT_TRUE(user().OpenAbout([&] {
        reopened = user().MemoText();
        user().Click(FrmAbout->Button1);
    }));
    EXPECT_EQ(reopened, Joined(expected));
}

TEST_F(AboutScenario, ResizingLeavesEveryControlWhereItWasDesigned) {
    EXPECT_TRUE(user().OpenAbout([&] {
        struct Size {
            int width, height;
        };
        for (Size size : {Size{520, 410}, Size{200, 150}, Size{336, 240}}) {
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
            user().Resize(FrmAbout, size.width, size.height);
            EXPECT_EQ(FrmAbout->Width(), size.width) << "the core takes the user's size";
            EXPECT_EQ(FrmAbout->Height(), size.height);
            EXPECT_EQ(user().Bounds(FrmAbout->Button1), (tk::TRect{122, 208, 75, 25}));
            EXPECT_EQ(user().Bounds(FrmAbout->Memo1), (tk::TRect{8, 80, 320, 120}));
            for (auto [label, x, y] : {std::tuple{FrmAbout->Label1, 15, 8}, std::tuple{FrmAbout->Label2, 16, 32},
                                       std::tuple{FrmAbout->Label3, 16, 56}}) {
                tk::TRect bounds = user().Bounds(label);
                EXPECT_EQ(bounds.Left, x) << label->Name();
                EXPECT_EQ(bounds.Top, y) << label->Name();
            }
            EXPECT_EQ(FrmAbout->Button1->BoundsRect(), (tk::TRect{122, 208, 75, 25}));
        }
        user().Click(FrmAbout->Button1);
    }));
}

// When the user has switched to another program while the About window was open,
// closing it leaves that program active; the calendar does not take the activation
// back. Without the switch it does.
TEST_F(AboutScenario, ClosingItAfterTheUserSwitchedAwayLeavesTheOtherProgramActive) {
    bool switched = false;
    EXPECT_TRUE(user().OpenAbout([&] {
        user().SwitchToAnotherProgram();
        switched = user().AnotherProgramIsActive();
        EXPECT_NE(tk::Application->ActiveForm(), FrmAbout);
        user().RequestClose(FrmAbout);  // As the task bar's close command does.
    }));
    EXPECT_TRUE(switched);
    EXPECT_FALSE(user().IsShown(FrmAbout));
    EXPECT_TRUE(FrmMain->Enabled()) << "the calendar is usable again";
    EXPECT_TRUE(user().TakesInput(FrmMain));
    EXPECT_TRUE(user().AnotherProgramIsActive()) << "the other program keeps the activation";
    EXPECT_FALSE(user().IsActive(FrmMain));
    EXPECT_NE(tk::Application->ActiveForm(), FrmMain);

    user().HideAnotherProgram();
    EXPECT_TRUE(user().IsActive(FrmMain));
    EXPECT_TRUE(user().OpenAbout([&] { user().Click(FrmAbout->Button1); }));
    EXPECT_TRUE(user().IsActive(FrmMain));
    EXPECT_EQ(tk::Application->ActiveForm(), FrmMain);
}

}  // namespace
}  // namespace scenario

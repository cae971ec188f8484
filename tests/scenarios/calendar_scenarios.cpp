// The calendar window as its user meets it, on whichever widget set the test program
// drives: what it shows at the start, choosing days with the mouse and the keys, the
// focus, the splitter and resizing.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/application.h"
#include "forms/frm_about.h"
#include "forms/frm_main.h"
#include "scenario_driver.h"

namespace scenario {
namespace {

using CalendarScenario = Scenario;

// The characters of UTF-8 text, which the day texts are.
std::u32string Decoded(const std::string& text) {
    std::u32string decoded;
    // Decodes each UTF-8 sequence into one code point, taking the sequence length from the lead
    // byte. For example, 0xD0 0x93 has length 2, and 0xD0 & 0x1F = 0x10, then (0x10 << 6) | 0x13 =
    // 0x413.
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        // 0x7F >> length keeps the lead byte's payload bits: 5 bits for length 2, 4 bits for
        // length 3, and 3 bits for length 4.
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        // The bound on i stops a sequence cut off at the end of the text from reading past it.
        // Advancing i by the full length then ends the outer loop.
        for (int k = 1; k < length && i + static_cast<size_t>(k) < text.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
        decoded.push_back(c);
        i += static_cast<size_t>(length);
    }
    return decoded;
}

// The window starts with no row selected, yet the description already shows day 1's text. The
// About form exists as an object before it has a native peer.
TEST_F(CalendarScenario, StartsAloneAtItsDesignedPlaceWithTheDaysListedAndDayOneShown) {
    EXPECT_EQ(user().ShownWindowCount(), 1);
    EXPECT_EQ(tk::Application->MainForm(), FrmMain);
    EXPECT_EQ(user().TextOf(FrmMain), "Грядолет на декабрь 2011");
    // The designed bounds are the client area's, wherever the frame lies.
    EXPECT_EQ(user().Bounds(FrmMain), (tk::TRect{322, 117, 716, 432}));

    // This is an ASSERT rather than an EXPECT, so the row loop below never asks for a row the list
    // does not have.
    ASSERT_EQ(user().RowCount(), 31);
    for (int row = 0; row < 31; ++row) EXPECT_EQ(user().RowText(row), std::to_string(row + 1));
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), -1);
    EXPECT_EQ(user().SelectedRow(), -1);
    EXPECT_EQ(user().ShownText(), DayText(0));
    EXPECT_TRUE(user().HasFocus(FrmMain->ListBoxLeft)) << "the first tab stop has the focus";
    // The list holds the focus and still reports index -1, so taking the focus must not select a
    // row.
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), -1) << "focus alone selects nothing";
    EXPECT_EQ(user().TextOf(FrmMain->Button1), "?");

    // The About window is there, hidden, with nothing native made for it before its
    // first showing.
    ASSERT_NE(FrmAbout, nullptr);
    EXPECT_FALSE(FrmAbout->Visible());
    EXPECT_EQ(FrmAbout->Peer(), nullptr);
}

// Which row the first Down selects is left open; it need only be a real row. From there each
// further Down moves exactly one row, and the text follows without waiting.
TEST_F(CalendarScenario, TheFirstArrowKeySelectsARowAndMoreKeysFollowAtOnce) {
    user().Press(Key::Down);
    int first = FrmMain->ListBoxLeft->ItemIndex();
    ASSERT_GE(first, 0);
    EXPECT_EQ(user().SelectedRow(), first);
    EXPECT_EQ(user().ShownText(), DayText(first));
    user().Press(Key::Down);
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), first + 1);
    EXPECT_EQ(user().SelectedRow(), first + 1);
    EXPECT_EQ(user().ShownText(), DayText(first + 1));
}

TEST_F(CalendarScenario, ShowsTheSelectedDayAtOnceByMouseAndKeyboard) {
    user().ClickRow(14);
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), 14);
    EXPECT_EQ(user().SelectedRow(), 14);
    EXPECT_EQ(user().ShownText(), DayText(14));

    // Page keys move by however many rows fit, which depends on the window, so those steps are
    // checked only by direction against the previous index.
    struct Step {
        Key key;
        const char* name;
        int expected;  // -1: further on than the row before; -2: further back
    };
    int previous = 14;
    // Starting from row 14, the expected path is: Down to 15, Up to 14, Page Down past 14, Home to
    // 0, End to 30 (the last of 31 rows), and Page Up back before 30.
    for (Step step : {Step{Key::Down, "Down", 15}, Step{Key::Up, "Up", 14}, Step{Key::PageDown, "Page Down", -1},
                      Step{Key::Home, "Home", 0}, Step{Key::End, "End", 30}, Step{Key::PageUp, "Page Up", -2}}) {
        SCOPED_TRACE(step.name);
        user().Press(step.key);
        int index = FrmMain->ListBoxLeft->ItemIndex();
        if (step.expected == -1)
            EXPECT_GT(index, previous);
        else if (step.expected == -2)
            EXPECT_LT(index, previous);
        else
            EXPECT_EQ(index, step.expected);
        // This must hold before DayText is called, because DayText uses at(), and an index of -1
        // would throw instead of failing the step.
        ASSERT_GE(index, 0);
        EXPECT_EQ(user().ShownText(), DayText(index));
        EXPECT_EQ(user().SelectedRow(), index);
        previous = index;
    }

    user().ClickRow(9);
    // rfind(prefix, 0) == 0 is a starts-with test. Rows 9 and 23 are days 10 and 24.
    EXPECT_EQ(user().ShownText().rfind("Полнолуние.", 0), 0u);
    user().ClickRow(23);
    EXPECT_EQ(user().ShownText().rfind("Новолуние.", 0), 0u);
}

// A click that changes the row runs the list's handler once, for the change; a click on
// the selected row runs it once, as a click.
TEST_F(CalendarScenario, EachClickOnARowRunsTheHandlerOnce) {
    int clicks = 0;
    // The wrapper keeps and calls the form's own handler, so the selected day's text still
    // updates. Only the number of calls is added.
    tk::TNotifyEvent original = FrmMain->ListBoxLeft->OnClick;
    FrmMain->ListBoxLeft->OnClick = [&](tk::TObject* sender) {
        ++clicks;
        original(sender);
    };
    // Trace: the first click changes the row and brings the count to 1. Clicking the same row
    // again brings it to 2, with no change of row. Moving to row 23 brings it to 3.
    user().ClickRow(9);
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), 9);
    EXPECT_EQ(clicks, 1);
    user().ClickRow(9);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), 9);
    EXPECT_EQ(user().SelectedRow(), 9);
    user().ClickRow(23);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(user().ShownText(), DayText(23));
}

// Clicks that would change no selection (below the rows, again on the selected row, with
// Control on it) leave the row and its text as they are.
TEST_F(CalendarScenario, ClicksThatChangeNoSelectionChangeNothing) {
    user().Resize(FrmMain, 716, 1000);  // All 31 rows show, with free space below them.
    // Clicking the empty area under the rows, with nothing selected yet, must not select the last
    // row.
    user().ClickBelowTheRows();
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), -1);
    EXPECT_EQ(user().SelectedRow(), -1);
    EXPECT_EQ(user().ShownText(), DayText(0)) << "before any selection day 1's text stays";

    user().ClickRow(0);
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), 0);
    EXPECT_EQ(user().ShownText(), DayText(0));

    user().ClickRow(2);
    user().ClickRow(2);
    // A Control-click on the selected row would deselect it in a multi-select list. Here the row
    // must stay selected.
    user().ClickRow(2, kControl);
    user().ClickBelowTheRows();
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), 2);
    EXPECT_EQ(user().SelectedRow(), 2) << "the row whose text shows stays selected";
    EXPECT_EQ(user().ShownText(), DayText(2));
}

// Shift+Tab walks the same two stops in reverse. ActiveControl is checked as well, so the core's
// idea of the focused control agrees with the native focus.
TEST_F(CalendarScenario, TabMovesBetweenTheListAndTheButtonOnlyAndArrowsOnTheButtonMoveOn) {
    ASSERT_TRUE(user().HasFocus(FrmMain->ListBoxLeft));
    user().Press(Key::Tab);
    EXPECT_TRUE(user().HasFocus(FrmMain->Button1));
    user().Press(Key::Tab);
    EXPECT_TRUE(user().HasFocus(FrmMain->ListBoxLeft));
    user().Press(Key::Tab, kShift);
    EXPECT_TRUE(user().HasFocus(FrmMain->Button1));
    EXPECT_EQ(FrmMain->ActiveControl(), FrmMain->Button1);
    user().Press(Key::Tab, kShift);
    EXPECT_TRUE(user().HasFocus(FrmMain->ListBoxLeft));

    user().ClickRow(23);
    user().Press(Key::Tab);
    ASSERT_TRUE(user().HasFocus(FrmMain->Button1));
    // A Right arrow with the button focused takes the focus back to the list. Row 23 stays
    // selected there.
    user().Press(Key::Right);
    EXPECT_TRUE(user().HasFocus(FrmMain->ListBoxLeft)) << "an arrow on the button moves the focus on";
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), 23) << "and selects nothing else";
    EXPECT_EQ(user().ShownText(), DayText(23));
}

// Worked trace: the pane starts at 170, and a drag of +60 makes it 230, with the bar's left edge
// at 230. A drag of -300 would go below 30, so the pane collapses to 1. A drag of +29 from 1 lands
// on exactly 30. A drag of +2000 stops where the right pane still has 30.
TEST_F(CalendarScenario, TheSplitterDragsWithTheLeftButtonCollapsesAndStops) {
    auto paneWidth = [&] { return user().Bounds(FrmMain->Panel1).Width; };
    ASSERT_EQ(paneWidth(), 170);
    user().DragSplitter(60);
    EXPECT_EQ(FrmMain->Panel1->Width(), 230);
    EXPECT_EQ(paneWidth(), 230);
    EXPECT_EQ(user().Bounds(FrmMain->Splitter1).Left, 230);
    user().DragSplitter(-300);
    EXPECT_EQ(FrmMain->Panel1->Width(), 1) << "below 30 pixels the pane collapses";
    EXPECT_EQ(paneWidth(), 1);
    user().DragSplitter(29);
    EXPECT_EQ(FrmMain->Panel1->Width(), 30);
    user().DragSplitter(2000);
    EXPECT_EQ(FrmMain->Panel2->Width(), 30) << "the right pane keeps 30 pixels";
    EXPECT_EQ(user().Bounds(FrmMain->Panel2).Width, 30);
    int limit = FrmMain->Panel1->Width();
    user().DragSplitter(-100, Button::Right);
    EXPECT_EQ(FrmMain->Panel1->Width(), limit) << "the right button does not drag";
    EXPECT_EQ(paneWidth(), limit);
}

// Every move is taken relative to the 2-pixel grip offset. Mouse x 222 gives a pane of 220. Mouse
// x 20 would give 18, which is under 30, so the pane collapses. Mouse x 32 gives exactly 30.
TEST_F(CalendarScenario, TheSplitterFollowsOneHeldDragBothWaysAndLetsGoAtTheRelease) {
    user().PressOnSplitter();
    // The press was 2 pixels into the bar, which stands at the pane's right edge.
    user().MoveMouseInCalendar(170 + 2 + 50, 100);
    EXPECT_EQ(FrmMain->Panel1->Width(), 220);
    EXPECT_EQ(user().Bounds(FrmMain->Panel1).Width, 220);
    user().MoveMouseInCalendar(20, 100);
    EXPECT_EQ(FrmMain->Panel1->Width(), 1) << "far to the left the pane collapses";
    EXPECT_EQ(user().Bounds(FrmMain->Panel1).Width, 1);
    user().MoveMouseInCalendar(30 + 2, 100);
    EXPECT_EQ(FrmMain->Panel1->Width(), 30);
    user().MoveMouseInCalendar(900, 100);
    EXPECT_EQ(FrmMain->Panel2->Width(), 30) << "past the window the right pane keeps 30 pixels";
    user().ReleaseMouse();
    // After the release, the on-screen width and the core's width agree.
    EXPECT_EQ(user().Bounds(FrmMain->Panel1).Width, FrmMain->Panel1->Width());
    int width = FrmMain->Panel1->Width();
    user().MoveMouseInCalendar(300, 120);
    EXPECT_EQ(FrmMain->Panel1->Width(), width) << "a move after the release moves nothing";
}

// Worked example for 900x600: right is 725 and Panel4 is 723 wide inside 1-pixel borders.
// Button1's left edge is 725 - 2 - 2 - 27 + 1 = 695. Panel6 starts at 51, below the 50-pixel
// header, and is 548 high. The label and the list inside it are each 546 high.
TEST_F(CalendarScenario, ResizingLaysTheWindowOutAgainKeepingTheLeftPaneHeadersAndButton) {
    struct Size {
        int width, height;
    };
    for (Size size : {Size{900, 600}, Size{816, 492}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        user().Resize(FrmMain, size.width, size.height);
        EXPECT_EQ(FrmMain->Width(), size.width) << "the core takes the user's size";
        EXPECT_EQ(FrmMain->Height(), size.height);
        // The width left for the right pane, after the 170-pixel left pane and the 5-pixel
        // splitter.
        int right = size.width - 175;
        EXPECT_EQ(user().Bounds(FrmMain).Width, size.width);
        EXPECT_EQ(user().Bounds(FrmMain->Panel1), (tk::TRect{0, 0, 170, size.height}));
        EXPECT_EQ(user().Bounds(FrmMain->Splitter1), (tk::TRect{170, 0, 5, size.height}));
        EXPECT_EQ(user().Bounds(FrmMain->Panel2), (tk::TRect{175, 0, right, size.height}));
        EXPECT_EQ(user().Bounds(FrmMain->Panel3).Height, 50);
        EXPECT_EQ(user().Bounds(FrmMain->Panel4), (tk::TRect{1, 1, right - 2, 50}));
        EXPECT_EQ(user().Bounds(FrmMain->Button1), (tk::TRect{right - 2 - 2 - 27 + 1, 1, 27, 48}));
        EXPECT_EQ(user().Bounds(FrmMain->Panel6), (tk::TRect{1, 51, right - 2, size.height - 52}));
        EXPECT_EQ(user().Bounds(FrmMain->LblContent), (tk::TRect{1, 1, right - 4, size.height - 54}));
        EXPECT_EQ(user().Bounds(FrmMain->ListBoxLeft), (tk::TRect{1, 1, 166, size.height - 54}));
    }
}

// Every day's text as the user sees it after selecting the day, against the rules the
// texts are written to.
TEST_F(CalendarScenario, EveryDaysTextFollowsTheRulesOfTheTable) {
    // Each text is kept twice: as code points, for character checks and lengths, and as its UTF-8
    // byte count, for the size limits.
    std::vector<std::u32string> texts;
    std::vector<size_t> bytes;
    for (int row = 0; row < 31; ++row) {
        user().ClickRow(row);
        ASSERT_EQ(FrmMain->ListBoxLeft->ItemIndex(), row);
        std::string shown = user().ShownText();
        texts.push_back(Decoded(shown));
        bytes.push_back(shown.size());
    }
    EXPECT_EQ(texts[0], U"Очень благоприятный день для посева злаков для получения витаминных проростков.");
    EXPECT_EQ(texts[9],
              U"Полнолуние. Ничего не делайте в теплице: посадка и сев не принесут желаемого результата.");
    EXPECT_EQ(texts[23], U"Новолуние. Неблагоприятный день для любых садовых работ. Посвятите этот день отдыху.");

    // These are the days whose texts hold two full stops. Day 24 holds three, and every other day
    // holds one.
    const std::set<int> twoSentences = {6, 10, 14, 20, 21, 28};
    const std::u32string marks = U" ,.:()-";
    std::set<int> shortest, longest, heaviest;
    for (int day = 1; day <= 31; ++day) {
        const std::u32string& text = texts[static_cast<size_t>(day - 1)];
        size_t size = bytes[static_cast<size_t>(day - 1)];
        SCOPED_TRACE("day " + std::to_string(day));
        EXPECT_GE(text.size(), 65u);
        EXPECT_LE(text.size(), 94u);
        EXPECT_GE(size, 121u);
        EXPECT_LE(size, 175u);
        if (text.size() == 65) shortest.insert(day);
        if (text.size() == 94) longest.insert(day);
        if (size == 175) heaviest.insert(day);
        if (size == 121) {
            EXPECT_EQ(day, 31);
        }
        for (char32_t c : text) {
            // The range А..я covers the basic Cyrillic letters, but ё and Ё lie outside it, so
            // they are listed separately.
            bool cyrillic = (c >= U'А' && c <= U'я') || c == U'ё' || c == U'Ё';
            EXPECT_TRUE(cyrillic || marks.find(c) != std::u32string::npos)
                << "character U+" << std::hex << static_cast<unsigned>(c);
        }
        EXPECT_EQ(text.find(U"  "), std::u32string::npos) << "single blanks";
        EXPECT_NE(text.front(), U' ');
        EXPECT_EQ(text.back(), U'.');
        // Every full stop is counted as a sentence end, so no text may use a period anywhere
        // except at the end of a sentence.
        size_t stops = static_cast<size_t>(std::count(text.begin(), text.end(), U'.'));
        size_t expectedStops = day == 24 ? 3 : twoSentences.count(day) ? 2 : 1;
        EXPECT_EQ(stops, expectedStops) << "sentences";
        // Day 13 is the only day checked for ending in a closing parenthesis followed by the full
        // stop.
        if (day == 13) {
            EXPECT_EQ(text.substr(text.size() - 2), U").");
        }
    }
    // Each limit checked above is actually reached, and only by exactly these days: day 31 is the
    // shortest and also the only day at 121 bytes.
    EXPECT_EQ(shortest, (std::set<int>{31}));
    EXPECT_EQ(longest, (std::set<int>{16, 22}));
    EXPECT_EQ(heaviest, (std::set<int>{16, 29}));
}

}  // namespace
}  // namespace scenario

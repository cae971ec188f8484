#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <set>

#include "program_fixture.h"

namespace {

using CalendarWindow = ProgramTest;

TEST_F(CalendarWindow, StartsWithTheDaysListedAndDayOnesTextShown) {
    int visibleWindows = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) visibleWindows += window->isVisible();
    EXPECT_EQ(visibleWindows, 1);

    QWidget* window = Native(FrmMain);
    EXPECT_EQ(window->windowTitle(), QString("Грядолет на декабрь 2011"));
    EXPECT_EQ(window->geometry(), QRect(322, 117, 716, 432));
    EXPECT_EQ(tk::Application->MainForm(), FrmMain);

    QListWidget* list = DayList();
    ASSERT_EQ(list->count(), 31);
    for (int row = 0; row < 31; ++row) EXPECT_EQ(list->item(row)->text(), QString::number(row + 1));
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), -1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(ShownText().toStdString(), DayText(0));

    EXPECT_EQ(QApplication::focusWidget(), list) << "the first tab stop has the focus";
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), -1) << "focus alone selects nothing";
    EXPECT_TRUE(list->verticalScrollBar()->isVisible()) << "31 rows do not fit the designed height";
    EXPECT_EQ(Native<QPushButton>(FrmMain->Button1)->text(), QString("?"));
    EXPECT_TRUE(Native<QPushButton>(FrmMain->Button1)->font().bold()) << "the button takes its header's font";
}

TEST_F(CalendarWindow, ShowsTheSelectedDayAtOnceByMouseAndKeyboard) {
    QListWidget* list = DayList();
    ClickRow(14);
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), 14);
    EXPECT_EQ(ShownText().toStdString(), DayText(14));

    struct Step {
        Qt::Key key;
        int expected;  // -1: further on than the row before
    };
    int previous = 14;
    for (Step step : {Step{Qt::Key_Down, 15}, Step{Qt::Key_Up, 14}, Step{Qt::Key_PageDown, -1},
                      Step{Qt::Key_Home, 0}, Step{Qt::Key_End, 30}, Step{Qt::Key_PageUp, -2}}) {
        QTest::keyClick(list, step.key);
        int index = FrmMain->ListBoxLeft->ItemIndex();
        if (step.expected == -1)
            EXPECT_GT(index, previous) << "Page Down";
        else if (step.expected == -2)
            EXPECT_LT(index, previous) << "Page Up";
        else
            EXPECT_EQ(index, step.expected) << "key " << step.key;
        ASSERT_GE(index, 0);
        EXPECT_EQ(ShownText().toStdString(), DayText(index));
        EXPECT_TRUE(list->item(index)->isSelected());
        previous = index;
    }

    ClickRow(9);
    EXPECT_EQ(ShownText().left(11), QString("Полнолуние."));
    ClickRow(23);
    EXPECT_EQ(ShownText().left(10), QString("Новолуние."));
}

TEST_F(CalendarWindow, TheFirstArrowKeySelectsARow) {
    QTest::keyClick(DayList(), Qt::Key_Down);
    int index = FrmMain->ListBoxLeft->ItemIndex();
    ASSERT_GE(index, 0);
    EXPECT_EQ(ShownText().toStdString(), DayText(index));
}

TEST_F(CalendarWindow, ClicksThatChangeNoSelectionChangeNothing) {
    QListWidget* list = DayList();
    Native(FrmMain)->resize(716, 1000);  // All 31 rows show, with free space below them.
    QApplication::processEvents();
    QPoint freeSpace(20, list->viewport()->height() - 5);
    ASSERT_FALSE(list->indexAt(freeSpace).isValid());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, freeSpace);
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), -1);
    EXPECT_EQ(ShownText().toStdString(), DayText(0)) << "before any selection day 1's text stays";

    ClickRow(0);
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), 0);
    EXPECT_EQ(ShownText().toStdString(), DayText(0));

    ClickRow(2);
    ClickRow(2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(2)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, freeSpace);
    EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), 2);
    EXPECT_TRUE(list->item(2)->isSelected()) << "the row whose text shows stays selected";
    EXPECT_EQ(ShownText().toStdString(), DayText(2));
}

TEST_F(CalendarWindow, TabMovesBetweenTheListAndTheButtonOnly) {
    QWidget* list = DayList();
    QWidget* button = Native(FrmMain->Button1);
    ASSERT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(FrmMain->ActiveControl(), FrmMain->Button1);
}

TEST_F(CalendarWindow, ResizingKeepsTheLeftPaneHeadersAndButton) {
    Native(FrmMain)->resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(FrmMain->Width(), 900);
    EXPECT_EQ(Native(FrmMain->Panel1)->geometry(), QRect(0, 0, 170, 600));
    EXPECT_EQ(Native(FrmMain->Splitter1)->geometry(), QRect(170, 0, 5, 600));
    EXPECT_EQ(Native(FrmMain->Panel2)->geometry(), QRect(175, 0, 725, 600));
    EXPECT_EQ(Native(FrmMain->Panel3)->height(), 50);
    EXPECT_EQ(Native(FrmMain->Panel4)->geometry(), QRect(1, 1, 723, 50));
    EXPECT_EQ(Native(FrmMain->Button1)->geometry(), QRect(1 + 721 - 27, 1, 27, 48));
    EXPECT_EQ(Native(FrmMain->Panel6)->geometry(), QRect(1, 51, 723, 548));
    EXPECT_EQ(Native(FrmMain->LblContent)->geometry(), QRect(1, 1, 721, 546));
    EXPECT_EQ(Native(FrmMain->ListBoxLeft)->geometry(), QRect(1, 1, 166, 546));
}

TEST_F(CalendarWindow, TheDescriptionWrapsIntoMoreLinesWhenNarrowerAndNeverScrolls) {
    auto* label = Native<QLabel>(FrmMain->LblContent);
    ClickRow(15);  // One of the longest texts.
    EXPECT_TRUE(label->wordWrap());
    int wideHeight = label->heightForWidth(label->width());

    Native(FrmMain)->resize(320, 432);
    QApplication::processEvents();
    int narrowHeight = label->heightForWidth(label->width());
    EXPECT_GT(narrowHeight, wideHeight) << "more lines at " << label->width() << " pixels";
    EXPECT_TRUE(label->findChildren<QScrollBar*>().isEmpty());

    Native(FrmMain)->resize(320, 70);
    QApplication::processEvents();
    EXPECT_LT(label->height(), narrowHeight) << "the text is cut off at the bottom";
    EXPECT_EQ(label->text().toStdString(), DayText(15)) << "though the whole text is still the label's";
}

TEST_F(CalendarWindow, TheSplitterDragsWithTheLeftButtonCollapsesAndStops) {
    QWidget* bar = Native(FrmMain->Splitter1);
    EXPECT_EQ(bar->cursor().shape(), Qt::SplitHCursor);
    auto drag = [&](int movement, Qt::MouseButton button) {
        QPoint start(2, 100);
        QTest::mousePress(bar, button, {}, start);
        // The bar moves with the pane, so each step is given relative to where it is now.
        QPoint target = bar->mapToParent(start) + QPoint(movement, 0);
        QTest::mouseMove(bar, bar->mapFromParent(target));
        QTest::mouseRelease(bar, button, {}, bar->mapFromParent(target));
    };
    drag(60, Qt::LeftButton);
    EXPECT_EQ(FrmMain->Panel1->Width(), 230);
    EXPECT_EQ(bar->x(), 230);
    drag(-300, Qt::LeftButton);
    EXPECT_EQ(FrmMain->Panel1->Width(), 1);
    drag(29, Qt::LeftButton);
    EXPECT_EQ(FrmMain->Panel1->Width(), 30);
    drag(2000, Qt::LeftButton);
    EXPECT_EQ(FrmMain->Panel2->Width(), 30);
    int limit = FrmMain->Panel1->Width();
    drag(-100, Qt::RightButton);
    EXPECT_EQ(FrmMain->Panel1->Width(), limit) << "the right button does not drag";
}

// The pixels of a row of the day list as it is drawn now.
QImage RowPicture(QListWidget* list, int row) {
    QImage viewport = list->viewport()->grab().toImage();
    return viewport.copy(list->visualItemRect(list->item(row)));
}

// How many pixels of a row's edge (its outermost ring of pixels) differ from the list's
// background, and whether the rest of the row, right of where its number is written,
// is plain background.
struct RowLook {
    int edgeInk = 0;
    bool plainInside = true;
};

RowLook LookOf(const QImage& row, QColor background) {
    RowLook look;
    // The row numbers are at most two digits at the left; the rest of the row is empty.
    const int textEnd = 40;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x) {
            bool plain = row.pixelColor(x, y) == background;
            bool edge = x == 0 || y == 0 || x == row.width() - 1 || y == row.height() - 1;
            if (edge && x >= textEnd) look.edgeInk += !plain;
            if (!edge && x >= textEnd && !plain) look.plainInside = false;
        }
    return look;
}

// At first no row looks chosen: with the list focused and nothing selected, row 1 is not
// filled like a selected row; a thin frame around it shows a keyboard user where the
// focus is, and goes when the focus leaves the list.
TEST_F(CalendarWindow, AtFirstNoRowLooksChosenButTheFocusShows) {
    QListWidget* list = DayList();
    // As after a key press, which makes the style draw the focus wherever it would.
    Native(FrmMain)->setAttribute(Qt::WA_KeyboardFocusChange);
    ASSERT_TRUE(list->hasFocus());
    ASSERT_EQ(list->currentRow(), 0) << "the focus is on row 1";
    ASSERT_TRUE(list->selectedItems().isEmpty());
    QColor background = list->palette().color(QPalette::Base);

    RowLook first = LookOf(RowPicture(list, 0), background);
    RowLook second = LookOf(RowPicture(list, 1), background);
    EXPECT_TRUE(first.plainInside) << "row 1 is not filled";
    EXPECT_TRUE(second.plainInside);
    EXPECT_EQ(second.edgeInk, 0) << "row 2 has no frame";
    EXPECT_GT(first.edgeInk, 0) << "row 1 is framed, so the focus can be seen";

    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_FALSE(list->hasFocus());
    EXPECT_EQ(LookOf(RowPicture(list, 0), background).edgeInk, 0) << "the frame goes with the focus";
    QTest::keyClick(Native(FrmMain->Button1), Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_GT(LookOf(RowPicture(list, 0), background).edgeInk, 0) << "and comes back with it";

    ClickRow(0);
    RowLook chosen = LookOf(RowPicture(list, 0), background);
    EXPECT_FALSE(chosen.plainInside) << "a chosen row is filled";
}

// A panel's caption is drawn inside its bevel and never over it: at the narrowest widths
// the splitter allows, the panels whose captions are meant to stay hidden look exactly as
// they would without a caption, and a header keeps its bevel whole.
TEST_F(CalendarWindow, PanelCaptionsStayInsideTheirBevelsAtTheNarrowestWidths) {
    QWidget* bar = Native(FrmMain->Splitter1);
    auto drag = [&](int movement) {
        QPoint start(2, 100);
        QTest::mousePress(bar, Qt::LeftButton, {}, start);
        QPoint target = bar->mapToParent(start) + QPoint(movement, 0);
        QTest::mouseMove(bar, bar->mapFromParent(target));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromParent(target));
    };
    // Whether the caption leaves every pixel of the panel as it is without it (or, with
    // `ringOnly`, every pixel of its bevel).
    auto captionInvisible = [](tk::TPanel* panel, bool ringOnly) {
        QWidget* widget = Native(panel);
        std::string caption = panel->Caption();
        QImage with = widget->grab().toImage();
        panel->SetCaption("");
        QImage without = widget->grab().toImage();
        panel->SetCaption(caption);
        if (with.size() != without.size()) return false;
        tk::TRect inside = panel->ClientRect();
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                bool inBevel = x < inside.Left || y < inside.Top || x >= inside.Left + inside.Width ||
                               y >= inside.Top + inside.Height;
                if ((inBevel || !ringOnly) && with.pixel(x, y) != without.pixel(x, y)) return false;
            }
        return true;
    };

    drag(-300);
    ASSERT_EQ(FrmMain->Panel1->Width(), 1);
    EXPECT_TRUE(captionInvisible(FrmMain->Panel1, false)) << "\"Panel1\" collapsed to 1 pixel";
    drag(29);
    ASSERT_EQ(FrmMain->Panel1->Width(), 30);
    EXPECT_TRUE(captionInvisible(FrmMain->Panel1, false)) << "\"Panel1\" at 30 pixels";
    EXPECT_TRUE(captionInvisible(FrmMain->Panel3, true)) << "the left header at 30 pixels";
    drag(2000);
    ASSERT_EQ(FrmMain->Panel2->Width(), 30);
    EXPECT_TRUE(captionInvisible(FrmMain->Panel2, false)) << "\"Panel2\" at 30 pixels";
    EXPECT_TRUE(captionInvisible(FrmMain->Panel4, true)) << "the right header at 30 pixels";
    EXPECT_FALSE(captionInvisible(FrmMain->Panel3, false)) << "the left header's caption shows inside its bevel";
}

// Every day's text as the user sees it after selecting the day, against the rules the
// texts are written to.
TEST_F(CalendarWindow, EveryDaysTextFollowsTheRulesOfTheTable) {
    std::vector<std::u32string> texts;
    std::vector<size_t> bytes;
    for (int row = 0; row < 31; ++row) {
        ClickRow(row);
        ASSERT_EQ(FrmMain->ListBoxLeft->ItemIndex(), row);
        QString shown = ShownText();
        texts.push_back(shown.toStdU32String());
        bytes.push_back(static_cast<size_t>(shown.toUtf8().size()));
    }
    EXPECT_EQ(texts[0], U"Очень благоприятный день для посева злаков для получения витаминных проростков.");
    EXPECT_EQ(texts[9],
              U"Полнолуние. Ничего не делайте в теплице: посадка и сев не принесут желаемого результата.");
    EXPECT_EQ(texts[23], U"Новолуние. Неблагоприятный день для любых садовых работ. Посвятите этот день отдыху.");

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
        if (size == 121) EXPECT_EQ(day, 31);
        for (char32_t c : text) {
            bool cyrillic = (c >= U'А' && c <= U'я') || c == U'ё' || c == U'Ё';
            EXPECT_TRUE(cyrillic || marks.find(c) != std::u32string::npos) << "character U+" << std::hex << c;
        }
        EXPECT_EQ(text.find(U"  "), std::u32string::npos) << "single blanks";
        EXPECT_NE(text.front(), U' ');
        EXPECT_EQ(text.back(), U'.');
        size_t stops = static_cast<size_t>(std::count(text.begin(), text.end(), U'.'));
        size_t expectedStops = day == 24 ? 3 : twoSentences.count(day) ? 2 : 1;
        EXPECT_EQ(stops, expectedStops) << "sentences";
        if (day == 13) EXPECT_EQ(text.substr(text.size() - 2), U").");
    }
    EXPECT_EQ(shortest, (std::set<int>{31}));
    EXPECT_EQ(longest, (std::set<int>{16, 22}));
    EXPECT_EQ(heaviest, (std::set<int>{16, 29}));
}

}  // namespace

// The calendar window on Qt's widgets, in what is Qt's own: fonts, cursors, pixels,
// word wrap. What a user does with the window is in the scenarios shared with the Win32
// tests (tests/scenarios).

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "program_fixture.h"

namespace {

using CalendarWindow = ProgramTest;

// What the user meets at the start is the shared scenario's; here what Qt's widgets show
// of it in a way of their own.
TEST_F(CalendarWindow, StartsWithAScrollingDayListABoldButtonAndTheSplittersCursor) {
    EXPECT_TRUE(DayList()->verticalScrollBar()->isVisible()) << "31 rows do not fit the designed height";
    EXPECT_TRUE(Native<QPushButton>(FrmMain->Button1)->font().bold()) << "the button takes its header's font";
    EXPECT_EQ(Native(FrmMain->Splitter1)->cursor().shape(), Qt::SplitHCursor);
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

// A bevel is a ring in the palette's light and dark shades: a raised one light along the
// top and left, dark along the bottom and right and at the two corners where they meet; a
// lowered one the other way round. Inside it is the panel's face.
TEST_F(CalendarWindow, BevelsAreRingsOfTheLightAndDarkShades) {
    tk::TPanel* header = FrmMain->Panel3;
    QWidget* widget = Native(header);
    const QRgb light = widget->palette().color(QPalette::Light).rgb();
    const QRgb dark = widget->palette().color(QPalette::Dark).rgb();
    const QRgb face = widget->palette().color(QPalette::Window).rgb();
    ASSERT_NE(light, dark);
    for (tk::TPanelBevel bevel : {tk::TPanelBevel::bvRaised, tk::TPanelBevel::bvLowered}) {
        header->SetBevelOuter(bevel);
        QImage image = widget->grab().toImage();
        const int w = image.width(), h = image.height();
        const QRgb topLeft = bevel == tk::TPanelBevel::bvRaised ? light : dark;
        const QRgb bottomRight = bevel == tk::TPanelBevel::bvRaised ? dark : light;
        const char* name = bevel == tk::TPanelBevel::bvRaised ? "raised" : "lowered";
        for (QPoint at : {QPoint(0, 0), QPoint(w / 2, 0), QPoint(w - 2, 0), QPoint(0, h / 2), QPoint(0, h - 2)})
            EXPECT_EQ(image.pixel(at), topLeft) << name << " at " << at.x() << "," << at.y();
        for (QPoint at : {QPoint(w - 1, 0), QPoint(w - 1, h / 2), QPoint(w - 1, h - 1), QPoint(w / 2, h - 1),
                          QPoint(0, h - 1)})
            EXPECT_EQ(image.pixel(at), bottomRight) << name << " at " << at.x() << "," << at.y();
        for (QPoint at : {QPoint(1, 1), QPoint(w - 2, h - 2)})
            EXPECT_EQ(image.pixel(at), face) << name << " inside, at " << at.x() << "," << at.y();
    }
}

}  // namespace

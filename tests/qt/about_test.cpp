#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/main_module.h"
#include "core/shell.h"
#include "forms/frm_about.h"
#include "forms/web_site.h"
#include "program_fixture.h"
#include "qt/qt_widget_set.h"

namespace {

QWidget* WidgetOf(tk::TControl* control) { return tk::qt::WidgetOf(*control->Peer()); }
QWidget* AboutWidget() { return WidgetOf(FrmAbout); }
QWindow* AboutWindowHandle() { return AboutWidget()->windowHandle(); }
QWidget* Focused() { return QApplication::focusWidget(); }

// Clicks a point of a widget the way the window system delivers a click, through the
// widget's window, so that Qt's modality decides whether the widget gets it.
void ClickThroughWindow(QWidget* widget, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton) {
    if (at.isNull()) at = widget->rect().center();
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), button, {}, widget->mapTo(window, at));
}

QListWidget* Days() { return static_cast<QListWidget*>(WidgetOf(FrmMain->ListBoxLeft)); }

// Where a row of the day list is, in its viewport, once scrolled into view.
QPoint RowCentre(int row) {
    Days()->scrollToItem(Days()->item(row));
    return Days()->visualItemRect(Days()->item(row)).center();
}

std::vector<QWidget*> VisibleTopLevels() {
    std::vector<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) windows.push_back(window);
    return windows;
}

// Opens the About window with `open` and runs `step` inside its modal loop as soon as
// the window is shown, modal and active. The step is meant to close the window; when it
// leaves the window open, or the window never comes up while `open` runs, the test fails
// and the loop is ended here, so that `open` always returns. Returns whether the step ran.
bool WhileOpen(const std::function<void()>& open, const std::function<void()>& step) {
    bool ran = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poller;
    QObject::connect(&poller, &QTimer::timeout, [&] {
        if (ran) return;
        QWidget* window = AboutWidget();
        bool up = window->isVisible() && QApplication::activeModalWidget() == window &&
                  QApplication::activeWindow() == window;
        if (!up) {
            if (FrmAbout->Modal() && clock.elapsed() > 5000) {
                ADD_FAILURE() << "the About window was shown but never became the active modal window";
                FrmAbout->SetModalResult(tk::mrCancel);
            }
            return;
        }
        ran = true;
        step();
        if (FrmAbout->Modal() && FrmAbout->ModalResult() == tk::mrNone) {
            ADD_FAILURE() << "the About window is still open after the step";
            FrmAbout->SetModalResult(tk::mrCancel);
        }
    });
    poller.start(5);
    open();
    poller.stop();
    // What closing left queued, the calendar's activation among it, is delivered now, as
    // the program's own loop would deliver it before anything else happens.
    QApplication::processEvents();
    return ran;
}

// The user's way of opening the window: a click on the calendar's "?".
bool OpenByQuestionButton(const std::function<void()>& step) {
    return WhileOpen([] { ClickThroughWindow(WidgetOf(FrmMain->Button1)); }, step);
}

void ClickOK() { ClickThroughWindow(WidgetOf(FrmAbout->Button1)); }

// A stand-in for the desktop's URL opener, first on PATH while the object lives. It
// writes one line per run into a log: the number of its arguments, then each argument
// after a tab. A failing stand-in logs its run as well before it exits with status 1.
class FakeOpener {
public:
    enum Kind { Succeeds, Fails, Missing };

    explicit FakeOpener(Kind kind) : savedPath_(qgetenv("PATH")) {
        EXPECT_TRUE(dir_.isValid());
        if (kind != Missing) {
            QFile script(dir_.filePath("xdg-open"));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n"
                         "{ printf '%s' \"$#\"; for a in \"$@\"; do printf '\\t%s' \"$a\"; done; echo; } >> '" +
                         LogPath().toUtf8() + "'\n" + (kind == Fails ? "exit 1\n" : "exit 0\n"));
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Without an opener the directory is the whole PATH, so that the system's own
        // xdg-open cannot be found either.
        QByteArray path = dir_.path().toUtf8();
        if (kind != Missing) path += ":" + savedPath_;
        qputenv("PATH", path);
    }
    ~FakeOpener() { qputenv("PATH", savedPath_); }

    // Every run so far, one line each.
    std::vector<std::string> Runs() const {
        QFile log(LogPath());
        if (!log.open(QIODevice::ReadOnly)) return {};
        std::vector<std::string> runs;
        for (const QString& line : QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts))
            runs.push_back(line.toStdString());
        return runs;
    }
    // Waits until `count` runs are logged, and a moment longer, so that a run too many,
    // started detached as the opener is, has the time to show up as well.
    std::vector<std::string> RunsAfterWaitingFor(size_t count) const {
        if (QTest::qWaitFor([&] { return Runs().size() >= count; }, 5000)) QTest::qWait(200);
        return Runs();
    }

private:
    QString LogPath() const { return dir_.filePath("runs.log"); }

    QTemporaryDir dir_;
    QByteArray savedPath_;
};

std::string ExpectedRun(const std::string& url) { return "1\t" + url; }
std::string SiteUrl() { return std::string("https://") + kWebSiteAddress; }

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

// The program as its main module builds it, both windows created, the calendar shown.
class AboutWindow : public ProgramTest {
protected:
    void SetUp() override {
        platform = std::make_unique<tk::TPlatform>(tk::qt::CreateWidgetSet("qt_tests"));
        tk::RequireDerivedFormResource = true;
        tk::Application->Initialize();
        tk::Application->CreateForm(FrmMain);
        tk::Application->CreateForm(FrmAbout);
        tk::Application->MainForm()->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Native(FrmMain)));
    }
    void TearDown() override {
        ProgramTest::TearDown();
        FrmAbout = nullptr;
    }

    static QPlainTextEdit* MemoWidget() { return Native<QPlainTextEdit>(FrmAbout->Memo1); }
};

TEST_F(AboutWindow, ExistsHiddenFromTheStartAndClosingItNeverEndsTheProgram) {
    ASSERT_NE(FrmAbout, nullptr);
    EXPECT_EQ(tk::Application->Forms(), (std::vector<tk::TForm*>{FrmMain, FrmAbout}));
    EXPECT_EQ(tk::Application->MainForm(), FrmMain);
    EXPECT_FALSE(FrmAbout->Visible());
    EXPECT_FALSE(AboutWidget()->isVisible());
    EXPECT_EQ(AboutWidget()->windowTitle(), QString("О программе"));

    AboutWidget()->close();  // A close request to the hidden window.
    EXPECT_TRUE(OpenByQuestionButton([] { AboutWidget()->close(); }));
    EXPECT_FALSE(tk::Application->Terminated());
    EXPECT_EQ(tk::Application->MainForm(), FrmMain) << "showing the window does not make it the main one";
    EXPECT_TRUE(Native(FrmMain)->isVisible());
}

TEST_F(AboutWindow, OpensCentredOverTheCalendarWindowWhereverThatIs) {
    // The About window is 336 by 240; halves of the difference are truncated toward
    // zero, which for a calendar window smaller than the About window is not the floor.
    // The calendar is moved as the user moves it, by its frame; its client area, which
    // is what the core's bounds are, may lie a frame's width further in.
    struct Case {
        QPoint frameAt;
        QSize size;
        QPoint offset;  // Of the About window from the calendar's client area.
    };
    const Case cases[] = {
        {QPoint(331, 149), QSize(716, 432), QPoint(190, 96)},
        {QPoint(51, 61), QSize(717, 433), QPoint(190, 96)},
        {QPoint(101, 77), QSize(301, 199), QPoint(-17, -20)},
    };
    QRect calendar;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "calendar moved to " << c.frameAt.x() << "," << c.frameAt.y()
                                        << ", size " << c.size.width() << "x" << c.size.height());
        Native(FrmMain)->resize(c.size);
        Native(FrmMain)->move(c.frameAt);
        QApplication::processEvents();
        calendar = Native(FrmMain)->geometry();
        ASSERT_EQ(calendar.size(), c.size);
        ASSERT_NE(calendar.topLeft(), QPoint(322, 117)) << "the calendar moved";
        ASSERT_EQ(FrmMain->BoundsRect(), (tk::TRect{calendar.x(), calendar.y(), calendar.width(), calendar.height()}))
            << "the core follows the user's move and resize";

        QRect expected(calendar.topLeft() + c.offset, QSize(336, 240));
        QRect shown;
        tk::TRect bounds;
        EXPECT_TRUE(OpenByQuestionButton([&] {
            shown = AboutWidget()->geometry();
            bounds = FrmAbout->BoundsRect();
            ClickOK();
        }));
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(bounds, (tk::TRect{expected.x(), expected.y(), 336, 240}));
    }

    // Moved aside by the user, it is centred again at the next opening.
    QRect centred(calendar.topLeft() + cases[2].offset, QSize(336, 240));
    EXPECT_TRUE(OpenByQuestionButton([&] {
        AboutWidget()->move(7, 9);
        QApplication::processEvents();
        QRect moved = AboutWidget()->geometry();
        EXPECT_NE(moved.topLeft(), centred.topLeft());
        EXPECT_EQ(FrmAbout->Left(), moved.x()) << "the core follows the user's move";
        EXPECT_EQ(FrmAbout->Top(), moved.y());
        ClickOK();
    }));
    QRect reopened;
    EXPECT_TRUE(OpenByQuestionButton([&] {
        reopened = AboutWidget()->geometry();
        ClickOK();
    }));
    EXPECT_EQ(reopened, centred);
}

TEST_F(AboutWindow, EveryWayOfClosingHidesItReturnsCancelAndGivesTheCalendarBack) {
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"a click on OK", [] { ClickOK(); }},
        {"Enter pressed and released on the focused OK",
         [] {
             ASSERT_EQ(Focused(), WidgetOf(FrmAbout->Button1));
             QTest::keyPress(AboutWindowHandle(), Qt::Key_Return);
             EXPECT_EQ(FrmAbout->ModalResult(), tk::mrNone) << "the press alone does not press the button";
             QTest::keyRelease(AboutWindowHandle(), Qt::Key_Return);
         }},
        {"a close request, as from the title bar", [] { AboutWidget()->close(); }},
    };
    int day = 3;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ClickRow(day);
        ASSERT_EQ(FrmMain->ListBoxLeft->ItemIndex(), day);

        EXPECT_TRUE(OpenByQuestionButton(way.close));
        EXPECT_FALSE(AboutWidget()->isVisible());
        EXPECT_FALSE(FrmAbout->Visible());
        EXPECT_EQ(FrmAbout->ModalResult(), tk::mrCancel);
        EXPECT_FALSE(tk::Application->Terminated());
        EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), day);
        EXPECT_TRUE(Days()->item(day)->isSelected());
        EXPECT_EQ(ShownText().toStdString(), DayText(day));

        // The calendar takes the user's clicks again.
        ClickThroughWindow(Days()->viewport(), RowCentre(day + 10));
        EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), day + 10);
        EXPECT_EQ(ShownText().toStdString(), DayText(day + 10));

        // The calendar's handler drops the result, so it is read from a direct call.
        tk::TModalResult result = tk::mrNone;
        EXPECT_TRUE(WhileOpen([&] { result = FrmAbout->ShowModal(); }, way.close));
        EXPECT_EQ(result, tk::mrCancel);
        EXPECT_FALSE(AboutWidget()->isVisible());
        EXPECT_TRUE(FrmMain->Enabled());
        ++day;
    }
}

TEST_F(AboutWindow, EscapeLeavesItOpenWhereverTheFocusIs) {
    // First on OK, where the focus starts; then in the memo, which takes no Escape
    // itself, so that a cancel button would get it if the window had one.
    for (bool inMemo : {false, true}) {
        SCOPED_TRACE(inMemo ? "the memo focused" : "OK focused");
        EXPECT_TRUE(OpenByQuestionButton([&] {
            if (inMemo) QTest::keyClick(AboutWindowHandle(), Qt::Key_Tab);
            ASSERT_EQ(Focused(), WidgetOf(inMemo ? static_cast<tk::TControl*>(FrmAbout->Memo1) : FrmAbout->Button1));
            QString text = MemoWidget()->toPlainText();
            QTest::keyClick(AboutWindowHandle(), Qt::Key_Escape);
            QTest::qWait(100);
            EXPECT_TRUE(AboutWidget()->isVisible());
            EXPECT_EQ(FrmAbout->ModalResult(), tk::mrNone);
            EXPECT_EQ(MemoWidget()->toPlainText(), text) << "Escape types nothing";
            ClickOK();
        }));
    }
}

// Lines wider than the memo wrap at its width, and however much text it holds the memo
// shows no scroll bar.
TEST_F(AboutWindow, TheMemoWrapsLongLinesAndNeverShowsAScrollBar) {
    EXPECT_TRUE(OpenByQuestionButton([] {
        QPlainTextEdit* memo = MemoWidget();
        QTest::keyClick(AboutWindowHandle(), Qt::Key_Tab);
        ASSERT_EQ(Focused(), memo);
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(AboutWindowHandle(), Qt::Key_Return);
        QString longLine;
        while (QFontMetrics(memo->font()).horizontalAdvance(longLine) < 3 * memo->viewport()->width())
            longLine += "word ";
        QTest::keyClicks(memo, longLine);
        QApplication::processEvents();
        QTextBlock typed = memo->document()->lastBlock();
        ASSERT_EQ(typed.text(), longLine);
        EXPECT_GE(typed.layout()->lineCount(), 3) << "the line wraps at the memo's width";
        EXPECT_LE(typed.layout()->boundingRect().width(), memo->viewport()->width());
        for (int i = 0; i < 20; ++i) QTest::keyClick(AboutWindowHandle(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_GT(memo->document()->size().height(), memo->viewport()->height() / QFontMetrics(memo->font()).height())
            << "more lines than the memo shows";
        EXPECT_FALSE(memo->verticalScrollBar()->isVisible());
        EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());
        ClickOK();
    }));
}

// Closing step 4: when the user has switched to another program while the About window
// was open, closing it leaves that program active; the calendar does not take the
// activation back.
TEST_F(AboutWindow, ClosingItAfterTheUserSwitchedAwayLeavesTheOtherProgramActive) {
    QWidget otherProgram;
    otherProgram.setWindowTitle("another program");
    otherProgram.resize(200, 100);
    EXPECT_TRUE(OpenByQuestionButton([&] {
        otherProgram.show();
        otherProgram.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&otherProgram));
        EXPECT_NE(tk::Application->ActiveForm(), FrmAbout);
        AboutWidget()->close();  // As the task bar's close command does.
    }));
    QTest::qWait(50);
    EXPECT_FALSE(AboutWidget()->isVisible());
    EXPECT_TRUE(FrmMain->Enabled()) << "the calendar is usable again";
    EXPECT_EQ(QApplication::activeWindow(), &otherProgram) << "the other program keeps the activation";
    EXPECT_NE(tk::Application->ActiveForm(), FrmMain);

    // Without the switch the calendar does become active again.
    otherProgram.hide();
    Native(FrmMain)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Native(FrmMain)));
    EXPECT_TRUE(OpenByQuestionButton([] { ClickOK(); }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(Native(FrmMain)));
    EXPECT_EQ(tk::Application->ActiveForm(), FrmMain);
}

TEST_F(AboutWindow, TheCalendarTakesNoInputWhileItIsOpen) {
    ClickRow(5);
    // Were a second opening tried, its error would show in a dialog; this answers it.
    DialogAnswerer answerer(QMessageBox::Ok);
    EXPECT_TRUE(OpenByQuestionButton([] {
        EXPECT_FALSE(FrmMain->Enabled());
        EXPECT_TRUE(tk::qt::InputBlocked(Days()));
        // Through the window, where Qt's modality stops the input...
        ClickThroughWindow(Days()->viewport(), RowCentre(12));
        ClickThroughWindow(WidgetOf(FrmMain->Button1));
        QTest::keyClick(Native(FrmMain)->windowHandle(), Qt::Key_Down);
        // ...and straight to the widgets, where the toolkit's own blocking must.
        QTest::mouseClick(Days()->viewport(), Qt::LeftButton, {}, RowCentre(20));
        QTest::mouseClick(WidgetOf(FrmMain->Button1), Qt::LeftButton);
        QTest::keyClick(Days(), Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(FrmMain->ListBoxLeft->ItemIndex(), 5);
        EXPECT_EQ(Days()->selectedItems(), QList<QListWidgetItem*>{Days()->item(5)});
        EXPECT_EQ(ShownText().toStdString(), DayText(5));
        EXPECT_EQ(VisibleTopLevels().size(), 2u) << "no second window opened";
        EXPECT_EQ(QApplication::activeModalWidget(), AboutWidget());
        ClickOK();
    }));
    EXPECT_FALSE(answerer.Seen()) << answerer.text.toStdString();
    EXPECT_TRUE(FrmMain->Enabled());
    EXPECT_FALSE(tk::qt::InputBlocked(Days()));
}

TEST_F(AboutWindow, TheFocusStartsOnOKAndComesBackWhereTheUserLeftIt) {
    EXPECT_TRUE(OpenByQuestionButton([] {
        EXPECT_EQ(Focused(), WidgetOf(FrmAbout->Button1));
        EXPECT_EQ(FrmAbout->ActiveControl(), FrmAbout->Button1);
        ClickThroughWindow(WidgetOf(FrmAbout->Memo1));
        EXPECT_EQ(Focused(), WidgetOf(FrmAbout->Memo1));
        EXPECT_EQ(FrmAbout->ActiveControl(), FrmAbout->Memo1);
        AboutWidget()->close();  // Not by OK, which would take the focus itself.
    }));
    EXPECT_TRUE(OpenByQuestionButton([] {
        EXPECT_EQ(Focused(), WidgetOf(FrmAbout->Memo1));
        EXPECT_EQ(FrmAbout->ActiveControl(), FrmAbout->Memo1);
        AboutWidget()->close();
    }));
}

TEST_F(AboutWindow, TabAndArrowsOnOKMoveTheFocusBetweenOKAndTheMemo) {
    EXPECT_TRUE(OpenByQuestionButton([] {
        QWidget* ok = WidgetOf(FrmAbout->Button1);
        QWidget* memo = WidgetOf(FrmAbout->Memo1);
        QWindow* window = AboutWindowHandle();
        ASSERT_EQ(Focused(), ok);
        struct Step {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QWidget* expected;
        };
        for (Step step : {Step{Qt::Key_Tab, {}, memo}, Step{Qt::Key_Tab, {}, ok},
                          Step{Qt::Key_Backtab, Qt::ShiftModifier, memo}, Step{Qt::Key_Backtab, Qt::ShiftModifier, ok}}) {
            QTest::keyClick(window, step.key, step.modifiers);
            EXPECT_EQ(Focused(), step.expected) << "key " << step.key;
            ASSERT_NE(FrmAbout->ActiveControl(), nullptr);
            EXPECT_EQ(WidgetOf(FrmAbout->ActiveControl()), step.expected);
        }
        for (Qt::Key arrow : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
            ASSERT_EQ(Focused(), ok);
            QTest::keyClick(window, arrow);
            EXPECT_EQ(Focused(), memo) << "arrow " << arrow << " on OK";
            // In the memo the arrows move the text cursor and the focus stays.
            QTest::keyClick(window, arrow);
            EXPECT_EQ(Focused(), memo) << "arrow " << arrow << " in the memo";
            QTest::keyClick(window, Qt::Key_Tab);
        }
        AboutWidget()->close();
    }));
}

TEST_F(AboutWindow, TheMemoHoldsTheVersionHistoryLineForLine) {
    EXPECT_EQ(FrmAbout->Memo1->Lines().Lines(), VersionHistory());
    QStringList shown = MemoWidget()->toPlainText().split('\n');
    ASSERT_EQ(shown.size(), static_cast<int>(VersionHistory().size()));
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].toStdString(), VersionHistory()[static_cast<size_t>(i)]) << "line " << i + 1;
}

TEST_F(AboutWindow, TypedTextAndLineBreaksStayInTheMemoAcrossOpenings) {
    EXPECT_TRUE(OpenByQuestionButton([] {
        QTest::keyClick(AboutWindowHandle(), Qt::Key_Tab);
        ASSERT_EQ(Focused(), MemoWidget());
        MemoWidget()->moveCursor(QTextCursor::Start);
        QTest::keyClicks(MemoWidget(), "Note 42");
        QTest::keyClick(AboutWindowHandle(), Qt::Key_Return);
        EXPECT_EQ(FrmAbout->ModalResult(), tk::mrNone) << "Enter in the memo is the memo's";
        ClickOK();
    }));
    std::vector<std::string> expected = VersionHistory();
    expected.insert(expected.begin(), "Note 42");
    EXPECT_EQ(FrmAbout->Memo1->Lines().Lines(), expected);

    QString reopened;
    EXPECT_TRUE(OpenByQuestionButton([&] {
        reopened = MemoWidget()->toPlainText();
        ClickOK();
    }));
    EXPECT_EQ(reopened.split('\n').size(), 7);
    EXPECT_TRUE(reopened.startsWith("Note 42\n1.003 (16.02.2011)")) << reopened.toStdString();
}

TEST_F(AboutWindow, ResizingLeavesEveryControlWhereItWasDesigned) {
    EXPECT_TRUE(OpenByQuestionButton([] {
        for (QSize size : {QSize(520, 410), QSize(200, 150), QSize(336, 240)}) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
            AboutWidget()->resize(size);
            QApplication::processEvents();
            EXPECT_EQ(FrmAbout->Width(), size.width()) << "the core takes the user's size";
            EXPECT_EQ(FrmAbout->Height(), size.height());
            EXPECT_EQ(WidgetOf(FrmAbout->Button1)->geometry(), QRect(122, 208, 75, 25));
            EXPECT_EQ(WidgetOf(FrmAbout->Memo1)->geometry(), QRect(8, 80, 320, 120));
            EXPECT_EQ(WidgetOf(FrmAbout->Label1)->pos(), QPoint(15, 8));
            EXPECT_EQ(WidgetOf(FrmAbout->Label2)->pos(), QPoint(16, 32));
            EXPECT_EQ(WidgetOf(FrmAbout->Label3)->pos(), QPoint(16, 56));
            EXPECT_EQ(FrmAbout->Button1->BoundsRect(), (tk::TRect{122, 208, 75, 25}));
        }
        ClickOK();
    }));
}

TEST_F(AboutWindow, LabelsShowTitleVersionAndAnAddressSizedToTheirText) {
    auto* title = Native<QLabel>(FrmAbout->Label1);
    auto* version = Native<QLabel>(FrmAbout->Label2);
    auto* address = Native<QLabel>(FrmAbout->Label3);
    EXPECT_EQ(title->text(), QString("Грядолет 2011"));
    EXPECT_EQ(version->text(), QString("1.005 (06.12.2011)"));
    EXPECT_EQ(address->text(), QString::fromUtf8(kWebSiteAddress));

    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pixelSize(), 15);
    EXPECT_FALSE(version->font().bold());
    EXPECT_EQ(address->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(address->cursor().shape(), Qt::PointingHandCursor);

    struct Designed {
        tk::TLabel* label;
        int width;
    };
    for (Designed designed : {Designed{FrmAbout->Label1, 312}, Designed{FrmAbout->Label2, 93},
                              Designed{FrmAbout->Label3, 107}}) {
        auto* label = Native<QLabel>(designed.label);
        SCOPED_TRACE(label->text().toStdString());
        QSize text = QFontMetrics(label->font()).size(Qt::TextSingleLine, label->text());
        EXPECT_EQ(label->size(), text);
        EXPECT_EQ(designed.label->Width(), text.width());
        EXPECT_NE(designed.label->Width(), designed.width) << "the label sized itself";
    }
}

// The address is blue and not underlined, in its font and on the screen: no row of the
// label's picture is a line of ink across the text.
TEST_F(AboutWindow, TheAddressIsNotUnderlined) {
    EXPECT_TRUE(OpenByQuestionButton([] {
        auto* address = Native<QLabel>(FrmAbout->Label3);
        EXPECT_FALSE(address->font().underline());
        QImage picture = address->grab().toImage();
        // Its ink is blue, whatever lies behind the transparent label.
        auto ink = [](QColor colour) { return colour.blue() - colour.red() > 60; };
        int textWidth = QFontMetrics(address->font()).horizontalAdvance(address->text());
        ASSERT_GT(textWidth, 20);
        int widestInk = 0;
        for (int y = 0; y < picture.height(); ++y) {
            int inkInRow = 0;
            for (int x = 0; x < picture.width(); ++x) inkInRow += ink(picture.pixelColor(x, y));
            widestInk = std::max(widestInk, inkInRow);
        }
        EXPECT_GT(widestInk, 0) << "the address is drawn";
        EXPECT_LT(widestInk, textWidth * 3 / 4) << "no line runs under the whole address";
        ClickOK();
    }));
}

TEST_F(AboutWindow, ALeftClickOnTheAddressOpensItOnceAndTheWindowStaysOpen) {
    FakeOpener opener(FakeOpener::Succeeds);
    EXPECT_TRUE(OpenByQuestionButton([&] {
        QWidget* address = WidgetOf(FrmAbout->Label3);
        ClickThroughWindow(address, {}, Qt::RightButton);
        ClickThroughWindow(address);
        EXPECT_EQ(opener.RunsAfterWaitingFor(1), std::vector<std::string>{ExpectedRun(SiteUrl())});
        EXPECT_EQ(SiteUrl(), "https://" + Native<QLabel>(FrmAbout->Label3)->text().toStdString())
            << "the address shown is the address opened";
        EXPECT_TRUE(AboutWidget()->isVisible());
        EXPECT_EQ(FrmAbout->ModalResult(), tk::mrNone);
        ClickOK();
    }));
}

TEST_F(AboutWindow, AnOpenerThatFailsOrIsMissingShowsNothing) {
    struct Case {
        const char* name;
        FakeOpener::Kind kind;
    };
    DialogAnswerer answerer(QMessageBox::Ok);
    for (Case c : {Case{"an opener that fails", FakeOpener::Fails}, Case{"no opener at all", FakeOpener::Missing}}) {
        SCOPED_TRACE(c.name);
        FakeOpener opener(c.kind);
        EXPECT_TRUE(OpenByQuestionButton([&] {
            std::vector<QWidget*> before = VisibleTopLevels();
            ClickThroughWindow(WidgetOf(FrmAbout->Label3));
            if (c.kind == FakeOpener::Fails) {
                EXPECT_EQ(opener.RunsAfterWaitingFor(1), std::vector<std::string>{ExpectedRun(SiteUrl())});
            } else {
                QTest::qWait(300);
            }
            EXPECT_EQ(VisibleTopLevels(), before);
            EXPECT_EQ(QApplication::activeModalWidget(), AboutWidget());
            EXPECT_EQ(FrmAbout->ModalResult(), tk::mrNone);
            ClickOK();
        }));
    }
    EXPECT_FALSE(answerer.Seen()) << answerer.text.toStdString();
    EXPECT_FALSE(tk::Application->Terminated());
}

using ShellStandIn = ProgramTest;

TEST_F(ShellStandIn, OpensOnlyABareHostNameAndRefusesAnythingElseBeforeRunningAnything) {
    FakeOpener opener(FakeOpener::Succeeds);
    struct Call {
        const char* operation;
        const char* file;
        const char* parameters;
        const char* directory;
    };
    const Call refused[] = {
        {"edit", "www.example.org", nullptr, nullptr},
        {nullptr, "www.example.org", nullptr, nullptr},
        {"open", "www.example.org/path", nullptr, nullptr},
        {"open", "example.org;rm -rf ~", nullptr, nullptr},
        {"open", "-h", nullptr, nullptr},
        {"open", "", nullptr, nullptr},
        {"open", nullptr, nullptr, nullptr},
        {"open", "http://x", nullptr, nullptr},
        {"open", "www.example .org", nullptr, nullptr},
        {"open", "www.пример.org", nullptr, nullptr},
        {"open", "www.example.org", "--new-window", nullptr},
        {"open", "www.example.org", "", nullptr},
        {"open", "www.example.org", nullptr, "/tmp"},
    };
    auto describe = [](const char* text) { return text ? "\"" + std::string(text) + "\"" : std::string("nullptr"); };
    for (const Call& call : refused) {
        tk::HINSTANCE result = tk::ShellExecuteA(tk::GetDesktopWindow(), call.operation, call.file, call.parameters,
                                                 call.directory, tk::SW_SHOWNORMAL);
        EXPECT_LE(result, 32) << describe(call.operation) << ", " << describe(call.file) << ", "
                              << describe(call.parameters) << ", " << describe(call.directory);
    }

    EXPECT_GT(tk::ShellExecuteA(tk::GetDesktopWindow(), "open", "www.example.org", nullptr, nullptr,
                                tk::SW_SHOWNORMAL),
              32);
    EXPECT_GT(tk::ShellExecuteA(tk::GetDesktopWindow(), "open", "Sub-1.Example.org", nullptr, nullptr,
                                tk::SW_SHOWNORMAL),
              32);
    std::vector<std::string> runs = opener.RunsAfterWaitingFor(2);
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, (std::vector<std::string>{ExpectedRun("https://Sub-1.Example.org"),
                                              ExpectedRun("https://www.example.org")}))
        << "only the two good calls ran the opener";
}

// Saves a picture of the open window for the README when ABOUT_SCREENSHOT names a file,
// and checks that the picture shows the window's text in its colours.
TEST_F(AboutWindow, DrawsItsTextAndCanBePhotographed) {
    EXPECT_TRUE(OpenByQuestionButton([] {
        QApplication::processEvents();
        QPixmap picture = AboutWidget()->grab();
        QImage image = picture.toImage();
        EXPECT_EQ(image.size(), QSize(336, 240));
        auto count = [&](QRect area, const std::function<bool(QColor)>& wanted) {
            int found = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) found += wanted(image.pixelColor(x, y));
            return found;
        };
        auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
        auto dark = [](QColor c) { return c.lightness() < 100; };
        EXPECT_GT(count(WidgetOf(FrmAbout->Label3)->geometry(), blue), 20) << "the address is drawn in blue";
        EXPECT_GT(count(WidgetOf(FrmAbout->Label1)->geometry(), dark), 20) << "the title is drawn";
        EXPECT_GT(count(WidgetOf(FrmAbout->Memo1)->geometry(), dark), 100) << "the history is drawn";

        QByteArray file = qgetenv("ABOUT_SCREENSHOT");
        if (!file.isEmpty()) {
            EXPECT_TRUE(picture.save(QString::fromLocal8Bit(file), "PNG")) << file.constData();
        }
        ClickOK();
    }));
}

std::unique_ptr<tk::IWidgetSet> QtWidgetSet() { return tk::qt::CreateWidgetSet("gryadolet"); }

// The real main module: the About window is there, hidden, from the start, closing it
// leaves the program running, and at the end the application destroys it before the
// calendar window, newest window first, as it destroys everything it owns.
TEST(AboutWindowLifetime, LivesHiddenBesideTheCalendarAndIsDestroyedFirst) {
    std::vector<std::string> destroyed;
    bool ran = false;
    int status = tk::RunProgram(QtWidgetSet, [&] {
        QTimer::singleShot(0, [&] {
            // The calendar window is closed whatever is found, so that the program ends.
            ran = FrmAbout != nullptr;
            if (ran) {
                EXPECT_FALSE(AboutWidget()->isVisible());
                EXPECT_EQ(tk::Application->MainForm(), FrmMain);
                QObject::connect(AboutWidget(), &QObject::destroyed, [&] { destroyed.push_back("FrmAbout"); });
                QObject::connect(WidgetOf(FrmMain), &QObject::destroyed, [&] { destroyed.push_back("FrmMain"); });
                EXPECT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(FrmMain)));
                EXPECT_TRUE(OpenByQuestionButton([] { AboutWidget()->close(); }));
                EXPECT_FALSE(tk::Application->Terminated());
            }
            WidgetOf(FrmMain)->close();
            if (!tk::Application->Terminated()) {
                ADD_FAILURE() << "the calendar window did not take the close request after the About window";
                tk::Application->Terminate();
            }
        });
        GryadoletMainModule();
    });
    EXPECT_TRUE(ran) << "the main module created the About window";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"FrmAbout", "FrmMain"}));
}

}  // namespace

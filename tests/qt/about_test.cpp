// The About window on Qt's widgets, in what is Qt's own: fonts, pixels, the memo's
// wrapping, input sent past Qt's modality, the web site opener and the shell's stand-in,
// the window's lifetime. What a user does with the window is in the scenarios shared
// with the Win32 tests (tests/scenarios).

#include <QApplication>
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

QWindow* AboutWindowHandle() { return AboutWidget()->windowHandle(); }
QWidget* Focused() { return QApplication::focusWidget(); }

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

// The program as its main module builds it, both windows created, the calendar shown.
class AboutWindow : public ProgramTest {
protected:
    void SetUp() override { StartProgram(platform, true); }

    static QPlainTextEdit* MemoWidget() { return Native<QPlainTextEdit>(FrmAbout->Memo1); }
};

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

// The clicks through the calendar's window, which Qt's modality stops, are the shared
// scenario's; here a key is sent to the calendar's own window and input is sent straight
// to its widgets, past Qt's modality, where the toolkit's own blocking must stop it.
TEST_F(AboutWindow, TheCalendarsWidgetsDropInputSentStraightToThemWhileItIsOpen) {
    ClickRow(5);
    // Were a second opening tried, its error would show in a dialog; this answers it.
    DialogAnswerer answerer(QMessageBox::Ok);
    EXPECT_TRUE(OpenByQuestionButton([] {
        EXPECT_FALSE(FrmMain->Enabled());
        EXPECT_TRUE(tk::qt::InputBlocked(Days()));
        QTest::keyClick(Native(FrmMain)->windowHandle(), Qt::Key_Down);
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

TEST_F(AboutWindow, LabelsShowTitleVersionAndAnAddressSizedToTheirText) {
    // The labels measure their text once they have native widgets, at the first showing.
    EXPECT_TRUE(OpenByQuestionButton([] {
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
        ClickOK();
    }));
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
                EXPECT_FALSE(FrmAbout->Visible());
                EXPECT_EQ(AboutWidget(), nullptr) << "nothing native before the first showing";
                EXPECT_EQ(tk::Application->MainForm(), FrmMain);
                QObject::connect(WidgetOf(FrmMain), &QObject::destroyed, [&] { destroyed.push_back("FrmMain"); });
                EXPECT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(FrmMain)));
                EXPECT_TRUE(OpenByQuestionButton([] { AboutWidget()->close(); }));
                EXPECT_FALSE(tk::Application->Terminated());
                EXPECT_FALSE(AboutWidget()->isVisible());
                QObject::connect(AboutWidget(), &QObject::destroyed, [&] { destroyed.push_back("FrmAbout"); });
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

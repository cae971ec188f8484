// Runs the program's main module on Qt's offscreen platform through one ordinary
// session: start-up, a few day selections, one open-and-close of the About window and
// closing the calendar window. A leak checker (valgrind's memcheck, or LeakSanitizer in
// the sanitizer build) watches the whole run, so memory that the program loses anywhere
// along that path shows up as a definite leak when the process ends.
//
// The steps are checked as they are taken: a run that never got as far as the About
// window would leave most of the program's code unwatched and still look clean, so such
// a run ends with a failure status instead.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_module.h"
#include "core/application.h"
#include "forms/day_texts.h"
#include "forms/frm_about.h"
#include "forms/frm_main.h"
#include "qt/qt_peers.h"
#include "qt/qt_widget_set.h"

namespace {

// Under valgrind everything runs many times slower; each wait allows for that, and the
// whole run is bounded by the test's own timeout as well.
constexpr int kStepTimeoutMs = 30000;


std::vector<std::string> failures;

void Check(bool passed, const std::string& what) {
    std::printf("%s: %s\n", passed ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    if (!passed) failures.push_back(what);
}

QWidget* WidgetOf(tk::TControl* control) { return tk::qt::WidgetOf(*control->Peer()); }

// Clicks the middle of a widget through its window, as the window system delivers a
// click, so that the input takes the same path through Qt and the peers as a user's.
void ClickThroughWindow(QWidget* widget, QPoint at = {}) {
    if (at.isNull()) at = widget->rect().center();
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

void SelectDay(int row) {
    auto* list = static_cast<QListWidget*>(WidgetOf(FrmMain->ListBoxLeft));
    list->scrollToItem(list->item(row));
    ClickThroughWindow(list->viewport(), list->visualItemRect(list->item(row)).center());
    QApplication::processEvents();
    const QString shown = static_cast<QLabel*>(WidgetOf(FrmMain->LblContent))->text();
    Check(FrmMain->ListBoxLeft->ItemIndex() == row && shown.toStdString() == kDayTexts[row],
          "a click on day " + std::to_string(row + 1) + " selects it and shows its advice");
}

// Opens the About window with a click on "?" and closes it with a click on its OK
// button from inside its modal loop, as soon as it is up. A window that never comes up,
// or that stays open after the click, has its modal loop ended here once the time is
// up, so that the run still finishes and says what failed.
void OpenAndCloseAbout() {
    bool clickedOK = false, gaveUp = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poller;
    QObject::connect(&poller, &QTimer::timeout, [&] {
        QWidget* about = WidgetOf(FrmAbout);
        if (!clickedOK && about->isVisible() && QApplication::activeModalWidget() == about) {
            clickedOK = true;
            ClickThroughWindow(WidgetOf(FrmAbout->Button1));
        } else if (!gaveUp && FrmAbout->Modal() && clock.elapsed() > kStepTimeoutMs) {
            gaveUp = true;
            FrmAbout->SetModalResult(tk::mrCancel);
        }
    });
    poller.start(10);
    ClickThroughWindow(WidgetOf(FrmMain->Button1));
    poller.stop();
    Check(clickedOK, "a click on '?' brings the About window up as the active modal window");
    Check(clickedOK && !gaveUp && !FrmAbout->Visible() && !FrmAbout->Modal(),
          "a click on the About window's OK button closes it");
}

void RunSession() {
    QWidget* calendar = WidgetOf(FrmMain);
    Check(QTest::qWaitForWindowExposed(calendar, kStepTimeoutMs), "the calendar window is shown");
    for (int row : {2, 14, 30, 6}) SelectDay(row);
    OpenAndCloseAbout();
    SelectDay(9);
    // A close request, as the title bar's button makes; it ends the main module's loop.
    calendar->close();
}

}  // namespace

int main(int, char** argv) {
    // The offscreen platform needs no display, and the run is the same wherever it is.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bool sessionRan = false;
    int status = tk::RunProgram([&] { return tk::qt::CreateWidgetSet(argv[0]); },
                                [&] {
                                    QTimer::singleShot(0, [&] {
                                        sessionRan = true;
                                        RunSession();
                                    });
                                    GryadoletMainModule();
                                });
    Check(sessionRan, "the session ran inside the program's event loop");
    Check(status == 0, "the program ends with status 0 after the calendar window is closed");
    Check(tk::Application == nullptr, "the application object is gone after the run");
    if (!failures.empty()) {
        std::printf("%zu check(s) failed\n", failures.size());
        return 1;
    }
    return 0;
}

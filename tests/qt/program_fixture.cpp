/*
 * Starts and ends the program for the Qt tests and gives them helpers that drive it from inside
 * its event loop. StartProgram builds the platform, initializes the application, and creates and
 * shows the forms. EndProgram destroys the platform and clears the global form pointers and the
 * resource flag, so the next start sees no form from the last one. WhileOpen and DialogAnswerer
 * both poll on a 5 ms QTimer from whatever loop is running: the first acts inside the About
 * window's modal loop, and the second reads and answers the first message box it finds.
 */
#include "forms/day_texts.h"
#include "program_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "forms/frm_about.h"

#include "qt/qt_widget_set.h"

void StartProgram(std::unique_ptr<tk::TPlatform>& platform, bool withAboutWindow) {
    platform = std::make_unique<tk::TPlatform>(tk::qt::CreateWidgetSet("qt_tests"));
    tk::RequireDerivedFormResource = true;
    tk::Application->Initialize();
    tk::Application->CreateForm(FrmMain);
    if (withAboutWindow) tk::Application->CreateForm(FrmAbout);
    // The first step of Run; the tests run the loop themselves.
    tk::Application->MainForm()->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(FrmMain)));
}

void EndProgram(std::unique_ptr<tk::TPlatform>& platform) {
    platform.reset();
    // The pointers are cleared after the platform is gone, so AboutWidget and the next
    // StartProgram never see a form from the previous test.
    FrmMain = nullptr;
    FrmAbout = nullptr;
    tk::RequireDerivedFormResource = false;
}

void ProgramTest::SetUp() { StartProgram(platform, false); }

void ProgramTest::TearDown() { EndProgram(platform); }

QString ProgramTest::ShownText() { return Native<QLabel>(FrmMain->LblContent)->text(); }

void ProgramTest::ClickRow(int row) {
    QListWidget* list = DayList();
    // The row is scrolled into view first, because the centre of a row outside the viewport would
    // be a point the click cannot reach.
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Null until the About form exists and has a peer, so pollers may call it before the window is
// first opened.
QWidget* AboutWidget() { return FrmAbout && FrmAbout->Peer() ? WidgetOf(FrmAbout) : nullptr; }

void ClickThroughWindow(QWidget* widget, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // A null point stands for the centre, so a click meant for (0,0) also lands in the middle.
    if (at.isNull()) at = widget->rect().center();
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), button, modifiers, widget->mapTo(window, at));
}

bool WhileOpen(const std::function<void()>& open, const std::function<void()>& step) {
    bool ran = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poller;
    // The timer fires inside the modal loop that `open` runs, since `open` returns only once the
    // window has closed.
    QObject::connect(&poller, &QTimer::timeout, [&] {
        // `ran` limits `step` to one call, even though the timer keeps firing until `open`
        // returns.
        if (ran) return;
        QWidget* window = AboutWidget();
        bool up = window && window->isVisible() && QApplication::activeModalWidget() == window &&
                  QApplication::activeWindow() == window;
        if (!up) {
            // Only a window whose modal loop has started counts as stuck; after 5000 ms its loop
            // is ended with mrCancel, so that `open` returns.
            if (FrmAbout->Modal() && clock.elapsed() > 5000) {
                ADD_FAILURE() << "the About window was shown but never became the active modal window";
                FrmAbout->SetModalResult(tk::mrCancel);
            }
            return;
        }
        ran = true;
        step();
        // A step that left the result at mrNone would leave `open` blocked for good, so the window
        // is cancelled here.
        if (FrmAbout->Modal() && FrmAbout->ModalResult() == tk::mrNone) {
            ADD_FAILURE() << "the About window is still open after the step";
            FrmAbout->SetModalResult(tk::mrCancel);
        }
    });
    poller.start(5);
    open();
    // The poller is stopped once `open` returns, so it cannot act on a later opening of the
    // window.
    poller.stop();
    // What closing left queued, the calendar's activation among it, is delivered now, as
    // the program's own loop would deliver it before anything else happens.
    QApplication::processEvents();
    return ran;
}

const std::string& DayText(int position) {
    // The table is built on first use; at() throws std::out_of_range for a position outside it.
    static const std::vector<std::string> texts(kDayTexts.begin(), kDayTexts.end());
    return texts.at(static_cast<size_t>(position));
}

class DialogAnswerer::Poller : public QTimer {};

DialogAnswerer::DialogAnswerer(QMessageBox::StandardButton answer) : poller_(std::make_unique<Poller>()) {
    QObject::connect(poller_.get(), &QTimer::timeout, [this, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // `seen_` makes the answerer act on only the first message box it meets.
        if (!box || seen_) return;
        seen_ = true;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        box->button(answer)->click();
    });
    poller_->start(5);
}

DialogAnswerer::~DialogAnswerer() = default;

int RunOwnMainModule(QMessageBox::StandardButton answer, std::unique_ptr<DialogAnswerer>& answerer,
                     const std::function<void()>& mainModule) {
    int status = tk::RunProgram([] { return tk::qt::CreateWidgetSet("gryadolet"); }, [&] {
        // The answerer is created inside the program's startup, so its timer fires in the
        // program's own event loop and meets a dialog that mainModule shows.
        answerer = std::make_unique<DialogAnswerer>(answer);
        tk::RequireDerivedFormResource = true;
        tk::Application->Initialize();
        mainModule();
    });
    // RunProgram returns only after the program has ended, and the flag set in the startup lambda
    // is reset here.
    tk::RequireDerivedFormResource = false;
    return status;
}

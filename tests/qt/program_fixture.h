#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "core/application.h"
#include "forms/frm_main.h"
#include "qt/qt_peers.h"

// The program started as its main module starts it, up to the running event loop, on
// real Qt widgets. Tests feed it input and let Qt process the events.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    template <class Widget = QWidget>
    static Widget* Native(tk::TControl* control) {
        return static_cast<Widget*>(tk::qt::WidgetOf(*control->Peer()));
    }
    static QListWidget* DayList() { return Native<QListWidget>(FrmMain->ListBoxLeft); }
    static QString ShownText();
    // Clicks a row of the day list with the mouse, as a user does.
    static void ClickRow(int row);

    std::unique_ptr<tk::TPlatform> platform;
};

// The program started as its main module starts it, the calendar window created and shown
// (and the About window created, hidden, where asked), up to the running event loop; and
// ended again, every window destroyed.
void StartProgram(std::unique_ptr<tk::TPlatform>& platform, bool withAboutWindow);
void EndProgram(std::unique_ptr<tk::TPlatform>& platform);

// The Qt widget behind a control.
inline QWidget* WidgetOf(tk::TControl* control) { return tk::qt::WidgetOf(*control->Peer()); }
// The About window's native window, which is made when the window is first shown.
QWidget* AboutWidget();

// Clicks a point of a widget the way the window system delivers a click, through the
// widget's window, so that Qt's modality decides whether the widget gets it; a null
// point is the widget's centre.
void ClickThroughWindow(QWidget* widget, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = {});

// Opens the About window with `open` and runs `step` inside its modal loop as soon as
// the window is shown, modal and active. The step is meant to close the window; when it
// leaves the window open, or the window never comes up while `open` runs, the test fails
// and the loop is ended here, so that `open` always returns. Returns whether the step ran.
bool WhileOpen(const std::function<void()>& open, const std::function<void()>& step);

// The 31 day texts as the program's data file holds them, for comparing.
const std::string& DayText(int position);

// Answers the next error dialog with a button as soon as it is shown, and keeps what it
// showed.
class DialogAnswerer {
public:
    explicit DialogAnswerer(QMessageBox::StandardButton answer);
    ~DialogAnswerer();

    bool Seen() const { return seen_; }
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;

private:
    bool seen_ = false;
    class Poller;
    std::unique_ptr<Poller> poller_;
};

// Runs a main module of the test's own as the program runs its own, with the error
// dialog answered by `answer` from the start: the application initialized and every
// window's description required of its own class. Returns the program's exit status.
int RunOwnMainModule(QMessageBox::StandardButton answer, std::unique_ptr<DialogAnswerer>& answerer,
                     const std::function<void()>& mainModule);

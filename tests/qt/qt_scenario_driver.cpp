// The shared scenarios' user on Qt's offscreen platform: input made with QTest and
// delivered through the windows, so that Qt's modality and focus decide where it goes,
// and what is seen read back from the widgets.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

#include "core/application.h"
#include "forms/frm_about.h"
#include "forms/frm_main.h"
#include "program_fixture.h"
#include "qt/qt_peers.h"
#include "qt/qt_widget_set.h"
#include "scenario_driver.h"

namespace {

using scenario::Button;
using scenario::Key;

// Every scenario Key has a case, so Key_unknown is returned only for a value outside the enum.
Qt::Key QtKey(Key key) {
    switch (key) {
        case Key::Up: return Qt::Key_Up;
        case Key::Down: return Qt::Key_Down;
        case Key::Left: return Qt::Key_Left;
        case Key::Right: return Qt::Key_Right;
        case Key::PageUp: return Qt::Key_PageUp;
        case Key::PageDown: return Qt::Key_PageDown;
        case Key::Home: return Qt::Key_Home;
        case Key::End: return Qt::Key_End;
        case Key::Tab: return Qt::Key_Tab;
        case Key::Return: return Qt::Key_Return;
        case Key::Escape: return Qt::Key_Escape;
    }
    return Qt::Key_unknown;
}

Qt::KeyboardModifiers QtModifiers(unsigned modifiers) {
    // Only Shift and Control are carried over; for example, kShift|kControl gives
    // ShiftModifier|ControlModifier.
    Qt::KeyboardModifiers qt;
    if (modifiers & scenario::kShift) qt |= Qt::ShiftModifier;
    if (modifiers & scenario::kControl) qt |= Qt::ControlModifier;
    return qt;
}

// Any button other than Left is sent as the right button.
Qt::MouseButton QtButton(Button button) { return button == Button::Left ? Qt::LeftButton : Qt::RightButton; }

// Owns the platform for the whole scenario; input goes through window handles, and state is read
// back from the native widgets.
class QtScenarioDriver : public scenario::ScenarioDriver {
public:
    ~QtScenarioDriver() override {
        // The window of the other program is destroyed before EndProgram destroys the platform and
        // clears the form pointers.
        otherProgram_.reset();
        EndProgram(platform_);
    }

    void Start() override {
        // Waits for the calendar to be active as well as exposed, because the keys go to the
        // active window.
        StartProgram(platform_, true);
        ASSERT_TRUE(QTest::qWaitForWindowActive(WidgetOf(FrmMain)));
    }

    void ClickRow(int row, unsigned modifiers) override {
        QListWidget* list = List();
        // The row is scrolled into view first, so that its rectangle lies inside the viewport
        // being clicked.
        list->scrollToItem(list->item(row));
        ClickThroughWindow(list->viewport(), list->visualItemRect(list->item(row)).center(), Qt::LeftButton,
                           QtModifiers(modifiers));
    }
    void ClickBelowTheRows() override {
        QListWidget* list = List();
        // The point is 20 pixels in and 5 above the viewport's bottom; the assertion stops the
        // scenario if a row reaches it, since a click there would select that row.
        QPoint freeSpace(20, list->viewport()->height() - 5);
        ASSERT_FALSE(list->indexAt(freeSpace).isValid()) << "no row there";
        ClickThroughWindow(list->viewport(), freeSpace);
    }
    void Click(tk::TControl* control, Button button) override {
        ClickThroughWindow(WidgetOf(control), {}, QtButton(button));
    }
    void Press(Key key, unsigned modifiers) override {
        // Qt names Tab with Shift a key of its own.
        Qt::Key qtKey = key == Key::Tab && (modifiers & scenario::kShift) ? Qt::Key_Backtab : QtKey(key);
        // The key goes to the active window's handle, so a modal About window receives it in place
        // of the calendar.
        QTest::keyClick(ActiveWindowHandle(), qtKey, QtModifiers(modifiers));
        // What the key posted (a close, a repaint) is delivered before anything is read.
        QApplication::processEvents();
    }
    // Press and release are sent separately, with no modifiers and no processEvents, so a held key
    // can last across other actions.
    void KeyDown(Key key) override { QTest::keyPress(ActiveWindowHandle(), QtKey(key)); }
    void KeyUp(Key key) override { QTest::keyRelease(ActiveWindowHandle(), QtKey(key)); }
    void Type(const std::string& text) override {
        for (QChar c : QString::fromStdString(text)) {
            // A newline becomes Return through Press, which also flushes the events.
            if (c == '\n')
                Press(Key::Return, scenario::kNoModifier);
            else if (c.unicode() < 0x80)
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
            else  // Qt names the key of a letter beyond ASCII by its capital.
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(c.toUpper().unicode()),
                                    QString(c), Qt::NoModifier);
        }
        QApplication::processEvents();
    }

    void DragSplitter(int movement, Button button) override {
        QWidget* bar = WidgetOf(FrmMain->Splitter1);
        // For example, with the bar at parent x 170, the press lands at parent x 172, and a
        // movement of 50 targets parent x 222. The move goes to bar x 52, and if the bar follows
        // to 220, the release maps back to bar x 2.
        QPoint start(2, 100);
        QTest::mousePress(bar, QtButton(button), {}, start);
        // The bar moves with the pane, so each step is given relative to where it is now.
        QPoint target = bar->mapToParent(start) + QPoint(movement, 0);
        QTest::mouseMove(bar, bar->mapFromParent(target));
        QTest::mouseRelease(bar, QtButton(button), {}, bar->mapFromParent(target));
    }
    void PressOnSplitter() override {
        QWidget* bar = WidgetOf(FrmMain->Splitter1);
        // `held_` keeps the last point in bar coordinates, so ReleaseMouse lets go where the mouse
        // last was.
        held_ = QPoint(2, 100);
        QTest::mousePress(bar, Qt::LeftButton, {}, held_);
        holding_ = true;
    }
    void MoveMouseInCalendar(int x, int y) override {
        QWidget* window = WidgetOf(FrmMain);
        if (holding_) {
            // A widget that took the press gets the moves until the release, wherever
            // the mouse goes.
            QWidget* bar = WidgetOf(FrmMain->Splitter1);
            // Mapped from calendar-window coordinates into the bar's own coordinates, because the
            // move is sent to the bar.
            held_ = bar->mapFrom(window, QPoint(x, y));
            QTest::mouseMove(bar, held_);
        } else {
            // With no press held, the move goes to the window's handle, and Qt finds the widget
            // under the point.
            QTest::mouseMove(window->windowHandle(), QPoint(x, y));
        }
    }
    void ReleaseMouse() override {
        QTest::mouseRelease(WidgetOf(FrmMain->Splitter1), Qt::LeftButton, {}, held_);
        // Clears the hold, so that later moves go to the window again.
        holding_ = false;
    }

    void Resize(tk::TForm* form, int width, int height) override {
        // The widget is resized directly, and processEvents delivers the resulting events before
        // the scenario reads anything.
        WidgetOf(form)->resize(width, height);
        QApplication::processEvents();
    }
    void MoveFrameTo(tk::TForm* form, int x, int y) override {
        WidgetOf(form)->move(x, y);
        QApplication::processEvents();
    }
    void RequestClose(tk::TForm* form) override {
        // close() asks the window to close as a close request would, and the window may refuse it.
        WidgetOf(form)->close();
        QApplication::processEvents();
    }

    bool WhileAboutIsOpen(const std::function<void()>& open, const std::function<void()>& step) override {
        return WhileOpen(open, step);
    }
    void ClickQuestionButton() override { ClickThroughWindow(WidgetOf(FrmMain->Button1)); }

    void SwitchToAnotherProgram() override {
        // A separate top-level window takes activation away from the program's windows; the wait
        // confirms that the switch arrived.
        otherProgram_ = std::make_unique<QWidget>();
        otherProgram_->setWindowTitle("another program");
        otherProgram_->resize(200, 100);
        otherProgram_->show();
        otherProgram_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(otherProgram_.get()));
    }
    bool AnotherProgramIsActive() override {
        // Waits 50 ms first, so that a pending activation change can arrive before the check.
        QTest::qWait(50);
        return otherProgram_ && QApplication::activeWindow() == otherProgram_.get();
    }
    void HideAnotherProgram() override {
        otherProgram_->hide();
        // Activation is handed back to the calendar explicitly, since hiding a window does not say
        // which window becomes active next.
        WidgetOf(FrmMain)->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(WidgetOf(FrmMain)));
    }

    std::string ShownText() override { return Native<QLabel>(FrmMain->LblContent)->text().toStdString(); }
    int RowCount() override { return List()->count(); }
    std::string RowText(int row) override { return List()->item(row)->text().toStdString(); }
    int SelectedRow() override {
        QList<QListWidgetItem*> selected = List()->selectedItems();
        if (selected.isEmpty()) return -1;
        // More than one selected row fails the test, but the first row is still reported.
        EXPECT_EQ(selected.size(), 1) << "one row at most is selected";
        return List()->row(selected.front());
    }
    std::string MemoText() override { return Native<QPlainTextEdit>(FrmAbout->Memo1)->toPlainText().toStdString(); }
    std::string TextOf(tk::TControl* control) override {
        QWidget* widget = WidgetOf(control);
        // A window reports its title, and labels and buttons report their text; any other widget
        // fails the test and yields an empty string.
        if (widget->isWindow()) return widget->windowTitle().toStdString();
        if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
        ADD_FAILURE() << control->Name() << " shows no text of its own";
        return {};
    }
    tk::TRect Bounds(tk::TControl* control) override {
        // A window's geometry is its client area on the screen.
        QRect rect = WidgetOf(control)->geometry();
        return {rect.x(), rect.y(), rect.width(), rect.height()};
    }
    bool HasFocus(tk::TControl* control) override {
        // A control without a peer has no widget and so cannot hold the focus; it is checked first
        // because WidgetOf dereferences the peer.
        return control->Peer() && QApplication::focusWidget() == WidgetOf(control);
    }
    bool IsShown(tk::TForm* form) override { return form->Peer() && WidgetOf(form)->isVisible(); }
    bool IsActive(tk::TForm* form) override {
        // Activation comes through the platform's queue, a moment after what caused it.
        return form->Peer() && QTest::qWaitFor([&] { return QApplication::activeWindow() == WidgetOf(form); }, 500);
    }
    bool TakesInput(tk::TForm* form) override { return !tk::qt::InputBlocked(WidgetOf(form)); }
    int ShownWindowCount() override {
        int shown = 0;
        // Counts every visible top-level widget, including the other program's window and any
        // message box.
        for (QWidget* window : QApplication::topLevelWidgets()) shown += window->isVisible();
        return shown;
    }
    // Null for a control that has no peer yet, such as the About window before it is first shown.
    const void* NativeOf(tk::TControl* control) override { return control->Peer() ? WidgetOf(control) : nullptr; }
    // The owner is the form widget's Qt parent, which is null for a window that has none.
    const void* OwnerOf(tk::TForm* form) override { return WidgetOf(form)->parentWidget(); }

private:
    template <class Widget>
    static Widget* Native(tk::TControl* control) {
        return static_cast<Widget*>(WidgetOf(control));
    }
    static QListWidget* List() { return Native<QListWidget>(FrmMain->ListBoxLeft); }
    static QWindow* ActiveWindowHandle() {
        QWidget* active = QApplication::activeWindow();
        // Falls back to the calendar when Qt reports no active window, so a key always has a
        // target.
        if (!active) active = WidgetOf(FrmMain);
        return active->windowHandle();
    }

    std::unique_ptr<tk::TPlatform> platform_;
    std::unique_ptr<QWidget> otherProgram_;
    bool holding_ = false;
    QPoint held_;
};

}  // namespace

// Each call returns a fresh driver, and Start must run before it is given any input.
std::unique_ptr<scenario::ScenarioDriver> scenario::MakeDriver() { return std::make_unique<QtScenarioDriver>(); }

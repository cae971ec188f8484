// Random input: a stream of user actions that nobody scripted, against the whole program.
//
// The program starts through its real main module, and a std::mt19937 seeded with the
// stream's seed chooses every action: clicks and double clicks on the days, on the free
// space below them, on the headers and on "?", keys to whatever has the keyboard, splitter
// drags past both of its limits, window sizes from 1x1 to larger than a screen, and, while
// the About window is open, typing into its memo, moving the focus, clicking the blocked
// calendar and closing the window in each of its ways. Input goes in through the windows,
// as the window system delivers it, so that Qt's modality decides who gets it, just as it
// does for a real user. After every action the test checks what the user relies on, and
// when something breaks it replays shorter and shorter lists of the same stream's actions,
// each time in a program started afresh, and prints the shortest list that still fails.
//
// CI runs a short stream. A long one runs with one command, for anyone:
//
//     build/tests/qt/random_input_test --actions 200000 --seed N
//
// Options, besides GoogleTest's own:
//     --seed N            the stream's seed (default 20111206, the program's version date)
//     --actions N         how many actions the stream holds (default 5000, as CI runs it)
//     --seconds S         the longest the stream may run; what is left is dropped
//                         (default: 45 seconds, or 30 ms per action when that is more)
//     --steps A,B,C       performs only these actions of the stream, by their numbers,
//                         as the failure message prints them
//     --reduce-seconds S  the longest the search for the shortest failing list may take
//                         (default 180)
//     --trace 1           prints every action with what it left: the window in front, the
//                         focus, the day shown and the left pane's width

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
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

// ---- Options ------------------------------------------------------------------------

struct Options {
    uint32_t seed = 20111206;
    int actions = 5000;
    double seconds = 0;  // 0: chosen from the number of actions.
    std::vector<int> steps;
    double reduceSeconds = 180;
    bool trace = false;

    double StreamSeconds() const { return seconds > 0 ? seconds : std::max(45.0, 0.03 * actions); }
};

Options options;

// ---- What the program shows ---------------------------------------------------------

const std::string& DayText(int position) {
    static const std::vector<std::string> texts(kDayTexts.begin(), kDayTexts.end());
    return texts.at(static_cast<size_t>(position));
}

// The left pane's width as the calendar window was designed.
constexpr int kDesignedPaneWidth = 170;

// A control's native widget; none for the About window's until it is first shown.
QWidget* WidgetOf(tk::TControl* control) { return control->Peer() ? tk::qt::WidgetOf(*control->Peer()) : nullptr; }
QWidget* Calendar() { return WidgetOf(FrmMain); }
QWidget* About() { return WidgetOf(FrmAbout); }
QListWidget* Days() { return static_cast<QListWidget*>(WidgetOf(FrmMain->ListBoxLeft)); }
QPlainTextEdit* Memo() { return static_cast<QPlainTextEdit*>(WidgetOf(FrmAbout->Memo1)); }
QLabel* Content() { return static_cast<QLabel*>(WidgetOf(FrmMain->LblContent)); }

// Whether the About window's modal loop is running and nothing has ended it yet.
bool AboutOpen() { return FrmAbout && FrmAbout->Modal() && FrmAbout->ModalResult() == tk::mrNone; }

// Whether the About window is open as the user sees it: shown, modal and active.
bool AboutUp() {
    return AboutOpen() && About()->isVisible() && QApplication::activeModalWidget() == About() &&
           QApplication::activeWindow() == About();
}

std::string MemoLinesOfTheCore() {
    std::string text;
    const tk::TStrings& lines = FrmAbout->Memo1->Lines();
    for (int i = 0; i < lines.Count(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

std::string Quoted(const QString& text) {
    QString shown = text.size() > 60 ? text.left(57) + "..." : text;
    return "\"" + shown.replace('\n', "\\n").toStdString() + "\"";
}

// Where two texts part, with a little of each from there on, so that a long text's small
// change shows in a message.
std::string Difference(const std::string& found, const std::string& expected) {
    QString a = QString::fromStdString(found), b = QString::fromStdString(expected);
    int at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    int from = std::max(at - 10, 0);
    return "they part at character " + std::to_string(at) + " of " + std::to_string(b.size()) + ": " +
           Quoted(a.mid(from, 40)) + " where " + Quoted(b.mid(from, 40)) + " is expected";
}

// ---- The stream of actions -----------------------------------------------------------

enum class Kind {
    ClickRow,       // A day, scrolled into view first as the user scrolls to it.
    ClickList,      // A point of the day list's rows area, often below the last row.
    ClickCalendar,  // A header, "?" or the day's text.
    Key,            // A key to the window that has the keyboard, or to the calendar.
    Drag,           // The splitter: press, several moves, release.
    ResizeCalendar,
    ResizeAbout,
    ClickAbout,     // OK, the memo, a label or the window's bare background.
    CloseAbout,     // A close request, as from the title bar.
    CloseCalendar,  // The same to the calendar, only while the About window blocks it.
    KeyDown,        // A key pressed and held while other actions go on...
    KeyRepeat,      // ...repeating as a held key does...
    KeyUp,          // ...and let go, wherever the keyboard is by then.
};

enum CalendarTarget { LeftHeader, RightHeader, QuestionButton, DayTextLabel, kCalendarTargets };
enum AboutTarget { OkButton, MemoBox, TitleLabel, VersionLabel, AddressLabel, Background, kAboutTargets };
enum KeyTarget { ActiveWindow, CalendarWindow };
enum class SizeRule { Absolute, NearPane };
// Where a move of a drag goes: a point of the window (per mille of its width, from far
// left of it to far right), a few pixels from the point where the pane would reach 30
// pixels, or from the point where it would reach the room's limit, or far away.
enum class MoveRule { InWindow, NearSnap, NearLimit, FarLeft, FarRight };

struct Move {
    MoveRule rule;
    int value;
};

struct Action {
    Kind kind = Kind::Key;
    int target = 0;
    int x = 500, y = 500;  // Per mille of the target's width and height.
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers;
    bool twice = false;  // A double click.
    Qt::Key key = Qt::Key_unknown;
    QString text;
    std::vector<Move> moves;
    SizeRule sizeRule = SizeRule::Absolute;
    int width = 0, height = 0;  // For NearPane, width is added to the pane's width.
};

std::string ModifierNames(Qt::KeyboardModifiers modifiers) {
    std::string names;
    if (modifiers & Qt::ControlModifier) names += "Ctrl+";
    if (modifiers & Qt::ShiftModifier) names += "Shift+";
    return names;
}

std::string KeyName(const Action& a) {
    switch (a.key) {
        case Qt::Key_Tab: return "Tab";
        case Qt::Key_Backtab: return "Backtab";
        case Qt::Key_Left: return "Left";
        case Qt::Key_Right: return "Right";
        case Qt::Key_Up: return "Up";
        case Qt::Key_Down: return "Down";
        case Qt::Key_PageUp: return "Page Up";
        case Qt::Key_PageDown: return "Page Down";
        case Qt::Key_Home: return "Home";
        case Qt::Key_End: return "End";
        case Qt::Key_Return: return "Enter";
        case Qt::Key_Enter: return "keypad Enter";
        case Qt::Key_Escape: return "Escape";
        case Qt::Key_Space: return "Space";
        case Qt::Key_Backspace: return "Backspace";
        case Qt::Key_Delete: return "Delete";
        default: return "'" + a.text.toStdString() + "'";
    }
}

std::string ButtonName(Qt::MouseButton button) {
    return button == Qt::LeftButton ? "left" : button == Qt::RightButton ? "right" : "middle";
}

std::string ClickName(const Action& a) {
    return ModifierNames(a.modifiers) + (a.twice ? "double-click" : "click") +
           (a.button == Qt::LeftButton ? "" : " (" + ButtonName(a.button) + " button)");
}

std::string At(const Action& a) {
    return " at " + std::to_string(a.x / 10) + "%," + std::to_string(a.y / 10) + "%";
}

std::string Describe(const Action& a) {
    static const char* const calendarTargets[] = {"the left header", "the right header", "\"?\"",
                                                  "the day's text"};
    static const char* const aboutTargets[] = {"OK", "the memo", "the title", "the version", "the address",
                                               "the About window's background"};
    std::ostringstream out;
    switch (a.kind) {
        case Kind::ClickRow: out << ClickName(a) << " day " << a.target + 1; break;
        case Kind::ClickList: out << ClickName(a) << " the day list" << At(a); break;
        case Kind::ClickCalendar: out << ClickName(a) << " " << calendarTargets[a.target] << At(a); break;
        case Kind::ClickAbout: out << ClickName(a) << " " << aboutTargets[a.target] << At(a); break;
        case Kind::Key:
            out << "press " << ModifierNames(a.modifiers) << KeyName(a)
                << (a.target == CalendarWindow ? " on the calendar window" : "");
            break;
        case Kind::Drag: {
            out << "drag the splitter with the " << ButtonName(a.button) << " button from" << At(a) << " of it";
            for (const Move& m : a.moves) {
                out << ", to ";
                switch (m.rule) {
                    case MoveRule::InWindow: out << m.value / 10 << "% of the window's width"; break;
                    case MoveRule::NearSnap: out << "the 30-pixel point " << std::showpos << m.value << std::noshowpos; break;
                    case MoveRule::NearLimit: out << "the limit " << std::showpos << m.value << std::noshowpos; break;
                    case MoveRule::FarLeft: out << "far left"; break;
                    case MoveRule::FarRight: out << "far right"; break;
                }
            }
            out << ", release";
            break;
        }
        case Kind::ResizeCalendar:
        case Kind::ResizeAbout:
            out << "resize " << (a.kind == Kind::ResizeCalendar ? "the calendar" : "the About window") << " to ";
            if (a.sizeRule == SizeRule::NearPane)
                out << "the left pane's width " << std::showpos << a.width << std::noshowpos;
            else
                out << a.width;
            out << " x " << a.height;
            break;
        case Kind::KeyDown: out << "press and hold " << KeyName(a); break;
        case Kind::KeyRepeat: out << "the held " << KeyName(a) << " repeats"; break;
        case Kind::KeyUp: out << "let go of " << KeyName(a); break;
        case Kind::CloseAbout: out << "ask the About window to close"; break;
        case Kind::CloseCalendar: out << "ask the calendar window to close"; break;
    }
    return out.str();
}

// Chooses the stream from the seed alone, whatever the program does with it, so that any
// part of it can be replayed by the actions' numbers.
class Generator {
public:
    explicit Generator(uint32_t seed) : random_(seed) {}

    Action Next() {
        if (holding_) {
            // A held key repeats now and then and is let go after a few other actions.
            Action held = held_;
            if (holdLeft_-- <= 0) {
                holding_ = false;
                held.kind = Kind::KeyUp;
                return held;
            }
            if (Chance(15)) {
                held.kind = Kind::KeyRepeat;
                return held;
            }
        }
        Action a = Fresh();
        // No one presses the key they hold down.
        if (holding_ && a.kind == Kind::Key && a.key == held_.key) {
            a.key = held_.key == Qt::Key_Tab ? Qt::Key_Escape : Qt::Key_Tab;
            a.text = QString(QChar::fromLatin1(QTest::keyToAscii(a.key)));
            a.modifiers = Qt::NoModifier;
        }
        if (!holding_ && a.kind == Kind::Key && a.target == ActiveWindow && a.modifiers == Qt::NoModifier && Chance(10)) {
            // The main Enter only: the toolkit takes both Enter keys for one, and holding
            // both is a matter of its own.
            if (a.key == Qt::Key_Enter) a.key = Qt::Key_Return;
            a.kind = Kind::KeyDown;
            holding_ = true;
            held_ = a;
            holdLeft_ = Uniform(0, 6);
        }
        return a;
    }

private:
    Action Fresh() {
        Action a;
        int roll = Uniform(0, 99);
        if (roll < 14) {
            a.kind = Kind::ClickRow;
            a.target = Uniform(0, 30);
            Click(a, true);
        } else if (roll < 20) {
            a.kind = Kind::ClickList;
            a.x = Uniform(0, 1000);
            // Mostly low down, where a tall window leaves free space below the rows.
            a.y = Chance(60) ? Uniform(900, 1000) : Uniform(0, 1000);
            Click(a, true);
        } else if (roll < 29) {
            a.kind = Kind::ClickCalendar;
            a.target = Chance(45) ? QuestionButton : Uniform(0, kCalendarTargets - 1);
            Place(a);
            // A double click on "?" would deliver its second click after the About window
            // has come and gone, which no window system does.
            Click(a, a.target != QuestionButton);
        } else if (roll < 60) {
            a.kind = Kind::Key;
            a.target = Chance(85) ? ActiveWindow : CalendarWindow;
            ChooseKey(a);
        } else if (roll < 68) {
            a.kind = Kind::Drag;
            a.button = Chance(88) ? Qt::LeftButton : Chance(50) ? Qt::RightButton : Qt::MiddleButton;
            Place(a);
            int moves = Uniform(1, 6);
            for (int i = 0; i < moves; ++i) {
                int r = Uniform(0, 99);
                if (r < 40)
                    a.moves.push_back({MoveRule::InWindow, Uniform(-500, 1500)});
                else if (r < 60)
                    a.moves.push_back({MoveRule::NearSnap, Uniform(-3, 3)});
                else if (r < 85)
                    a.moves.push_back({MoveRule::NearLimit, Uniform(-3, 3)});
                else
                    a.moves.push_back({Chance(50) ? MoveRule::FarLeft : MoveRule::FarRight, 0});
            }
        } else if (roll < 74) {
            a.kind = Kind::ResizeCalendar;
            ChooseSize(a);
        } else if (roll < 75) {
            a.kind = Kind::ResizeAbout;
            // Mostly no smaller than designed, so that later openings still show what
            // there is to click; sometimes down to nothing.
            if (Chance(70)) {
                a.width = Uniform(336, 800);
                a.height = Uniform(240, 600);
            } else {
                ChooseSize(a);
                if (a.sizeRule == SizeRule::NearPane) a.sizeRule = SizeRule::Absolute, a.width = Uniform(1, 700);
            }
        } else if (roll < 97) {
            a.kind = Kind::ClickAbout;
            int r = Uniform(0, 99);
            a.target = r < 25 ? OkButton : r < 70 ? MemoBox : r < 76 ? TitleLabel : r < 82 ? VersionLabel
                                                           : r < 88 ? AddressLabel : Background;
            Place(a);
            Click(a, true);
            // The memo's context menu on the right button and its paste of the X selection
            // on the middle one are Qt's own, and change the text otherwise than by
            // typing; the memo is clicked with the left button only.
            if (a.target == MemoBox) a.button = Qt::LeftButton;
        } else if (roll < 99) {
            a.kind = Kind::CloseAbout;
        } else {
            a.kind = Kind::CloseCalendar;
        }
        return a;
    }

    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Chance(int percent) { return Uniform(0, 99) < percent; }

    void Place(Action& a) {
        a.x = Uniform(0, 1000);
        a.y = Uniform(0, 1000);
    }

    void Click(Action& a, bool twiceAllowed) {
        int r = Uniform(0, 99);
        a.button = r < 85 ? Qt::LeftButton : r < 95 ? Qt::RightButton : Qt::MiddleButton;
        r = Uniform(0, 99);
        a.modifiers = r < 86 ? Qt::NoModifier : r < 93 ? Qt::ControlModifier : Qt::ShiftModifier;
        a.twice = twiceAllowed && Chance(15);
    }

    void ChooseSize(Action& a) {
        int r = Uniform(0, 99);
        if (r < 8) {  // Tiny, down to a single pixel.
            a.width = Uniform(1, 20);
            a.height = Uniform(1, 20);
        } else if (r < 35) {  // About as wide as the left pane and the least room beside it.
            a.sizeRule = SizeRule::NearPane;
            a.width = Uniform(-10, 45);
            a.height = Uniform(40, 900);
        } else if (r < 43) {  // Narrow, around the widths where the room runs out.
            a.width = Uniform(25, 80);
            a.height = Uniform(20, 600);
        } else if (r < 75) {
            a.width = Uniform(100, 1200);
            a.height = Uniform(60, 900);
        } else if (r < 90) {  // Tall enough to show every day with free space below.
            a.width = Uniform(150, 900);
            a.height = Uniform(850, 1400);
        } else {  // Larger than the screen.
            a.width = Uniform(1500, 3000);
            a.height = Uniform(1000, 2000);
        }
    }

    void ChooseKey(Action& a) {
        static const Qt::Key arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        static const Qt::Key moves[] = {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
        static const char16_t cyrillic[] = u"абвгдежзийклмнопрстуфхцчшщъыьэюяё";
        int r = Uniform(0, 99);
        auto someModifier = [&] {
            int m = Uniform(0, 99);
            return m < 70 ? Qt::NoModifier : m < 85 ? Qt::ShiftModifier : Qt::ControlModifier;
        };
        if (r < 9) {
            a.key = Qt::Key_Tab;
        } else if (r < 15) {
            a.key = Qt::Key_Backtab;
            a.modifiers = Qt::ShiftModifier;
        } else if (r < 33) {
            a.key = arrows[Uniform(0, 3)];
            a.modifiers = someModifier();
        } else if (r < 43) {
            a.key = moves[Uniform(0, 3)];
            a.modifiers = someModifier();
        } else if (r < 51) {
            a.key = Chance(80) ? Qt::Key_Return : Qt::Key_Enter;
            int m = Uniform(0, 99);
            a.modifiers = m < 80 ? Qt::NoModifier : m < 90 ? Qt::ShiftModifier : Qt::ControlModifier;
        } else if (r < 57) {
            a.key = Qt::Key_Escape;
        } else if (r < 62) {
            a.key = Qt::Key_Space;
            if (Chance(15)) a.modifiers = Qt::ControlModifier;
        } else if (r < 78) {
            int letter = Uniform(0, 25);
            bool upper = Chance(20);
            a.key = static_cast<Qt::Key>(Qt::Key_A + letter);
            a.text = QString(QChar(char16_t((upper ? u'A' : u'a') + letter)));
            if (upper) a.modifiers = Qt::ShiftModifier;
        } else if (r < 85) {
            QChar letter(cyrillic[Uniform(0, 32)]);
            bool upper = Chance(20);
            a.key = static_cast<Qt::Key>(letter.toUpper().unicode());
            a.text = upper ? QString(letter.toUpper()) : QString(letter);
            if (upper) a.modifiers = Qt::ShiftModifier;
        } else if (r < 92) {
            int digit = Uniform(0, 9);
            a.key = static_cast<Qt::Key>(Qt::Key_0 + digit);
            a.text = QString(QChar(char16_t(u'0' + digit)));
        } else if (r < 97) {
            a.key = Qt::Key_Backspace;
        } else {
            a.key = Qt::Key_Delete;
        }
        if (a.text.isEmpty()) {
            char ascii = QTest::keyToAscii(a.key);
            if (ascii) a.text = QString(QChar::fromLatin1(ascii));
        }
    }

    std::mt19937 random_;
    bool holding_ = false;
    Action held_;
    int holdLeft_ = 0;
};

std::vector<Action> Stream(uint32_t seed, int count) {
    Generator generator(seed);
    std::vector<Action> actions;
    actions.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) actions.push_back(generator.Next());
    return actions;
}

// ---- One run of the program ----------------------------------------------------------

struct Step {
    int number;  // 1-based, in the seed's stream.
    Action action;
};

// Leaves out of a shortened list what no keyboard could then give: a key pressed again
// while it is down, and the repeats and release of a key whose press was left out.
std::vector<int> Typeable(const std::vector<Action>& stream, const std::vector<int>& numbers) {
    std::set<int> down;
    std::vector<int> kept;
    for (int number : numbers) {
        const Action& a = stream.at(static_cast<size_t>(number - 1));
        bool isDown = down.count(a.key) > 0;
        if ((a.kind == Kind::KeyDown || a.kind == Kind::Key) && isDown) continue;
        if ((a.kind == Kind::KeyRepeat || a.kind == Kind::KeyUp) && !isDown) continue;
        if (a.kind == Kind::KeyDown) down.insert(a.key);
        if (a.kind == Kind::KeyUp) down.erase(a.key);
        kept.push_back(number);
    }
    return kept;
}

// What a run's actions reached, for telling a stream that tests much from one that
// mostly missed.
struct Tally {
    int clicks = 0, missed = 0, keys = 0, typed = 0, drags = 0, resizes = 0, openings = 0, closings = 0;

    std::string Text() const {
        std::ostringstream out;
        out << clicks << " clicks (" << missed << " more on nothing the user could see), " << keys << " keys ("
            << typed << " into the memo), " << drags << " splitter drags, " << resizes << " resizes, the About window opened "
            << openings << " times and closed " << closings;
        return out.str();
    }
};

struct Failure {
    int step = 0;      // The last action performed when the fault showed.
    std::string kind;  // What broke, to tell one fault from another while reducing.
    std::string message;
};

// The splitter's rule as the user is promised it: the pane is as wide as where the mouse
// has taken it, but leaves the right-hand pane at least 30 pixels of the room there was
// at the press, and it snaps shut to one pixel below 30.
int PaneWidthByTheRule(int start, int movement, int windowWidth, int splitterWidth) {
    int free = windowWidth - start - splitterWidth;
    int width = std::min(start + movement, start + free - 30);
    return width < 30 ? 1 : width;
}

// Answers every error dialog at once with OK, keeping what it said, and stops the whole
// process when an action never finishes, which would otherwise hang CI without a word.
class Guard : public QObject {
public:
    Guard() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
        stepClock_.start();
    }

    std::vector<std::string> dialogs;
    void StepStarted(int number) {
        step_ = number;
        stepClock_.restart();
    }

private:
    void Poll() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible()) continue;
            dialogs.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->done(0);
        }
        if (stepClock_.elapsed() > 30000) {
            std::fprintf(stderr, "Action %d has not finished after 30 seconds; stopping (seed %u).\n", step_,
                         options.seed);
            std::fflush(nullptr);
            std::_Exit(3);
        }
    }

    QTimer timer_;
    QElapsedTimer stepClock_;
    int step_ = 0;
};

class Runner {
public:
    Runner(const std::vector<Step>& steps, double seconds) : steps_(steps), seconds_(seconds) {}

    std::optional<Failure> failure;
    int performed = 0;
    bool ranOutOfTime = false;
    Tally tally;

    // Runs inside the program's own event loop, started by it.
    void Drive() {
        clock_.start();
        Guard guard;
        guard_ = &guard;
        if (!QTest::qWaitForWindowExposed(Calendar()) || !QTest::qWaitForWindowActive(Calendar())) {
            Fail("start", "the calendar window did not come up");
        } else {
            paneWidth_ = FrmMain->Panel1->Width();
            // The memo shows its lines once the About window is first opened.
            memoText_ = MemoLinesOfTheCore();
            if (paneWidth_ != kDesignedPaneWidth)
                Fail("start", "the left pane starts " + std::to_string(paneWidth_) + " pixels wide");
            Check();
            RunSteps(0);
        }
        if (AboutOpen()) FrmAbout->SetModalResult(tk::mrCancel);
        QApplication::processEvents();
        guard_ = nullptr;
        // The user closes the program, which ends its loop.
        Calendar()->close();
        if (!tk::Application->Terminated()) {
            Fail("end", "closing the calendar window did not end the program");
            tk::Application->Terminate();
        }
    }

private:
    // What an action may and must do to the About window, by what it reached, and the
    // control that keeps the focus through it, if one must.
    struct Reach {
        bool mayOpen = false, mustOpen = false;
        bool mayClose = false, mustClose = false;
        QWidget* keepsFocus = nullptr;
    };

    void RunSteps(int depth) {
        while (next_ < steps_.size() && !failure) {
            if (clock_.elapsed() > seconds_ * 1000) {
                ranOutOfTime = true;
                return;
            }
            const Step& step = steps_[next_++];
            last_ = step.number;
            ++performed;
            guard_->StepStarted(step.number);

            bool openBefore = AboutOpen();
            int rowBefore = SelectedRow();
            int indexBefore = FrmMain->ListBoxLeft->ItemIndex();

            // When the action opens the About window, its modal loop runs inside the
            // action; the actions after it run in that loop, from this timer, until one
            // of them closes the window again.
            bool entered = false;
            QElapsedTimer waiting;
            waiting.start();
            QTimer continuation;
            continuation.setInterval(1);
            QObject::connect(&continuation, &QTimer::timeout, [&] {
                if (entered) return;
                if (!AboutUp()) {
                    if (AboutOpen() && waiting.elapsed() > 5000) {
                        Fail("windows", "the About window was shown but never became the active modal window");
                        FrmAbout->SetModalResult(tk::mrCancel);
                    }
                    return;
                }
                entered = true;
                ++tally.openings;
                continuation.stop();
                if (options.trace) Trace(step);
                Check();
                RunSteps(depth + 1);
                // The stream ran out, or broke, while the window was open: it is closed
                // here so that the action that opened it returns.
                if (AboutOpen()) FrmAbout->SetModalResult(tk::mrCancel);
            });
            if (!openBefore) continuation.start();

            Reach reach = Perform(step.action);
            continuation.stop();
            if (failure) return;
            QApplication::processEvents();
            if (options.trace) Trace(step);
            // An error dialog explains whatever else went wrong with the action, the
            // focus it took among it, so it is told first.
            if (!guard_->dialogs.empty()) return Fail("error dialog", "an error dialog appeared: " + guard_->dialogs.front());

            if (depth > 0) {
                bool closed = !AboutOpen();
                tally.closings += closed;
                if (closed && !reach.mayClose) Fail("about", "the About window closed");
                if (!closed && reach.mustClose) Fail("about", "the About window stayed open");
                if (!failure && rowBefore != SelectedRow())
                    Fail("blocked", "the calendar's selection changed from day " + std::to_string(rowBefore + 1) +
                                        " to day " + std::to_string(SelectedRow() + 1) +
                                        " while the About window was open");
                if (!failure && indexBefore != FrmMain->ListBoxLeft->ItemIndex())
                    Fail("blocked", "the calendar's selected index changed while the About window was open");
                if (closed) return;  // Back to the action that opened the window.
                if (!failure && reach.keepsFocus && QApplication::focusWidget() != reach.keepsFocus)
                    Fail("keyboard", "the key moved the focus out of the memo, which takes it for moving within itself");
                if (!failure) Check();
                continue;
            }
            if (reach.keepsFocus && QApplication::focusWidget() != reach.keepsFocus && !entered)
                Fail("keyboard", std::string("the key moved the focus out of ") +
                                     (reach.keepsFocus == Days() ? "the day list" : "the memo") +
                                     ", which takes it for moving within itself");
            if (entered && !reach.mayOpen) Fail("about", "the About window opened");
            if (!entered && !failure && reach.mustOpen) Fail("about", "the About window did not open");
            if (!failure) Check();
        }
    }

    void Trace(const Step& step) const {
        QWidget* focus = QApplication::focusWidget();
        std::string focusName = !focus                                 ? "nothing"
                                : focus == Days()                      ? "the day list"
                                : focus == WidgetOf(FrmMain->Button1)  ? "\"?\""
                                : focus == WidgetOf(FrmAbout->Button1) ? "OK"
                                : focus == Memo()                      ? "the memo"
                                                                       : focus->metaObject()->className();
        std::printf("#%d %s -> %s in front, focus on %s, day %d shown, pane %d of %d pixels\n", step.number,
                    Describe(step.action).c_str(), AboutOpen() ? "About" : "calendar", focusName.c_str(),
                    SelectedRow() + 1, FrmMain->Panel1->Width(), FrmMain->Width());
    }

    int SelectedRow() const {
        QList<QListWidgetItem*> selected = Days()->selectedItems();
        return selected.size() == 1 ? Days()->row(selected.front()) : -1;
    }

    // The point of a widget at the action's per-mille position, in its window, when the
    // user can see that point of it; a point they cannot see is not clicked at all.
    static std::optional<QPoint> Visible(QWidget* widget, QPoint at) {
        if (!widget->isVisible() || !widget->rect().contains(at)) return std::nullopt;
        QWidget* window = widget->window();
        QPoint point = widget->mapTo(window, at);
        if (!window->rect().contains(point)) return std::nullopt;
        QWidget* under = window->childAt(point);
        if (!under) under = window;  // The window's own background.
        // The very widget, not one inside it: "?" lies inside the right-hand header.
        if (under != widget) return std::nullopt;
        return point;
    }

    static QPoint PerMille(QRect area, int x, int y) {
        return {area.left() + (area.width() - 1) * x / 1000, area.top() + (area.height() - 1) * y / 1000};
    }

    bool ClickThrough(QWidget* widget, QPoint at, const Action& a) {
        std::optional<QPoint> point = Visible(widget, at);
        // QTest takes the window's corner for "no point given" and clicks its middle
        // instead, so the corner is clicked one pixel off, where the widget is there.
        if (point && point->isNull()) {
            point = std::nullopt;
            for (QPoint beside : {QPoint(0, 1), QPoint(1, 0)})
                if (!point && Visible(widget, at + beside)) point = beside;
        }
        ++(point ? tally.clicks : tally.missed);
        if (!point) return false;
        QWindow* window = widget->window()->windowHandle();
        if (a.twice)
            QTest::mouseDClick(window, a.button, a.modifiers, *point);
        else
            QTest::mouseClick(window, a.button, a.modifiers, *point);
        return true;
    }

    Reach Perform(const Action& a) {
        Reach reach;
        bool calendarTakesInput = !AboutOpen();
        switch (a.kind) {
            case Kind::ClickRow: {
                QListWidget* list = Days();
                QListWidgetItem* item = list->item(a.target);
                // The user scrolls to the day first, which a blocked window does not let them.
                if (calendarTakesInput) list->scrollToItem(item);
                QRect shown = list->visualItemRect(item) & list->viewport()->rect();
                if (!shown.isEmpty()) ClickThrough(list->viewport(), shown.center(), a);
                break;
            }
            case Kind::ClickList: {
                QWidget* viewport = Days()->viewport();
                if (!viewport->rect().isEmpty()) ClickThrough(viewport, PerMille(viewport->rect(), a.x, a.y), a);
                break;
            }
            case Kind::ClickCalendar: {
                tk::TControl* controls[] = {FrmMain->Panel3, FrmMain->Panel4, FrmMain->Button1, FrmMain->LblContent};
                QWidget* widget = WidgetOf(controls[a.target]);
                if (widget->rect().isEmpty()) break;
                bool clicked = ClickThrough(widget, PerMille(widget->rect(), a.x, a.y), a);
                if (clicked && a.target == QuestionButton && a.button == Qt::LeftButton) {
                    reach.mayOpen = true;
                    reach.mustOpen = calendarTakesInput;
                }
                break;
            }
            case Kind::Key:
            case Kind::KeyDown:
            case Kind::KeyRepeat:
            case Kind::KeyUp: PerformKey(a, reach); break;
            case Kind::Drag: PerformDrag(a); break;
            case Kind::ResizeCalendar:
            case Kind::ResizeAbout: {
                QWidget* window = a.kind == Kind::ResizeCalendar ? Calendar() : About();
                if (!window->isVisible()) break;
                int width = a.sizeRule == SizeRule::NearPane ? FrmMain->Panel1->Width() + a.width : a.width;
                window->resize(std::max(width, 1), a.height);
                ++tally.resizes;
                QApplication::processEvents();
                break;
            }
            case Kind::ClickAbout: {
                if (!AboutOpen()) break;
                QWidget* widget = About();
                if (a.target == Background) {
                    // The strip along the window's top edge, above the title, is bare.
                    QRect strip(0, 0, About()->width(), 6);
                    ClickThrough(widget, PerMille(strip, a.x, a.y), a);
                    break;
                }
                tk::TControl* controls[] = {FrmAbout->Button1, FrmAbout->Memo1, FrmAbout->Label1, FrmAbout->Label2,
                                            FrmAbout->Label3};
                widget = WidgetOf(controls[a.target]);
                if (a.target == MemoBox) widget = Memo()->viewport();
                if (widget->rect().isEmpty()) break;
                bool clicked = ClickThrough(widget, PerMille(widget->rect(), a.x, a.y), a);
                if (clicked && a.target == OkButton && a.button == Qt::LeftButton) reach.mayClose = reach.mustClose = true;
                break;
            }
            case Kind::CloseAbout:
                if (!AboutOpen()) break;
                reach.mayClose = reach.mustClose = true;
                About()->close();
                break;
            case Kind::CloseCalendar:
                // Without the About window this would end the program, and with it the stream.
                if (!AboutOpen()) break;
                Calendar()->close();
                break;
        }
        return reach;
    }

    // The control that a key sent to the window gets, or nullptr when the window is
    // blocked or not the one in front, where the key goes nowhere.
    static QWidget* Receiver(QWindow* window) {
        if (AboutOpen()) return AboutUp() && window == About()->windowHandle() ? QApplication::focusWidget() : nullptr;
        bool front = window == Calendar()->windowHandle() && QApplication::activeWindow() == Calendar();
        return front ? QApplication::focusWidget() : nullptr;
    }

    void PerformKey(const Action& a, Reach& reach) {
        QWindow* window = Calendar()->windowHandle();
        if (a.target == ActiveWindow && QGuiApplication::focusWindow()) window = QGuiApplication::focusWindow();
        QWidget* receiver = Receiver(window);
        bool pressesKey = a.kind == Kind::Key || a.kind == Kind::KeyDown;
        bool releasesKey = a.kind == Kind::Key || a.kind == Kind::KeyUp;
        if (pressesKey) KeyPressed(a.key, receiver, a.modifiers == Qt::NoModifier);
        if (a.kind == Kind::KeyRepeat) KeyRepeated(a.key, receiver);
        if (releasesKey) {
            Expectation expected = KeyReleased(a.key, receiver, a.modifiers == Qt::NoModifier);
            if (receiver == WidgetOf(FrmMain->Button1)) reach.mayOpen = expected.may, reach.mustOpen = expected.must;
            if (receiver == WidgetOf(FrmAbout->Button1)) reach.mayClose = expected.may, reach.mustClose = expected.must;
        }
        // The list and the memo take the keys that move within them for their own, so
        // that no window rule moves the focus on with them, whether or not there is
        // anywhere left to move to.
        bool moves = a.key == Qt::Key_Left || a.key == Qt::Key_Right || a.key == Qt::Key_Up || a.key == Qt::Key_Down ||
                     a.key == Qt::Key_Home || a.key == Qt::Key_End || a.key == Qt::Key_PageUp ||
                     a.key == Qt::Key_PageDown;
        if (moves && a.kind != Kind::KeyUp && receiver && (receiver == Days() || receiver == Memo()))
            reach.keepsFocus = receiver;
        if (receiver && receiver == Memo() && a.kind != Kind::KeyUp) {
            memoText_ = TypedIntoMemo(a);
            ++tally.typed;
        }
        ++tally.keys;
        switch (a.kind) {
            case Kind::KeyDown: QTest::sendKeyEvent(QTest::Press, window, a.key, a.text, a.modifiers); break;
            case Kind::KeyRepeat:
                qt_handleKeyEvent(window, QEvent::KeyRelease, a.key, a.modifiers, a.text, true);
                qt_handleKeyEvent(window, QEvent::KeyPress, a.key, a.modifiers, a.text, true);
                QApplication::processEvents();
                break;
            case Kind::KeyUp: QTest::sendKeyEvent(QTest::Release, window, a.key, a.text, a.modifiers); break;
            default: QTest::sendKeyEvent(QTest::Click, window, a.key, a.text, a.modifiers); break;
        }
    }

    // A button is pressed by Enter or Space pressed and let go on it while it keeps the
    // focus. Where the focus left it and came back, other keys came to it meanwhile
    // (Escape takes back a press), only the key's repeats reached it, or the key went
    // to a blocked window in between, the release may press it or not. A release whose
    // press went elsewhere never presses it, nor does Enter pressed with a modifier key,
    // by the toolkit's rule; Space is the native button's, which takes it either way.
    enum class Press { None, Clean, Doubtful };
    struct Expectation {
        bool may = false, must = false;
    };

    static bool PressesButtons(Qt::Key key) {
        return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    }
    std::vector<QWidget*> Buttons() const { return {WidgetOf(FrmMain->Button1), WidgetOf(FrmAbout->Button1)}; }

    void KeyPressed(Qt::Key key, QWidget* receiver, bool plain) {
        for (auto& [where, press] : presses_)
            if (where.first == receiver && where.second != key && press == Press::Clean) press = Press::Doubtful;
        if (!PressesButtons(key)) return;
        bool counts = plain || key == Qt::Key_Space;
        for (QWidget* button : Buttons()) {
            Press& press = presses_[{button, key}];
            if (!receiver)
                press = press == Press::None ? Press::None : Press::Doubtful;
            else  // The key was up before this press, wherever it went.
                press = button == receiver && counts ? Press::Clean : Press::None;
        }
    }

    void KeyRepeated(Qt::Key key, QWidget* receiver) {
        if (!PressesButtons(key) || !receiver) return;
        Press& press = presses_[{receiver, key}];
        if (press == Press::None) press = Press::Doubtful;
    }

    Expectation KeyReleased(Qt::Key key, QWidget* receiver, bool plain) {
        if (!PressesButtons(key)) return {};
        Expectation expected;
        if (receiver) {
            Press press = presses_[{receiver, key}];
            expected.may = press != Press::None;
            expected.must = press == Press::Clean && plain;
        }
        for (QWidget* button : Buttons()) {
            Press& press = presses_[{button, key}];
            if (!receiver)
                press = press == Press::None ? Press::None : Press::Doubtful;
            else
                press = Press::None;  // The key is up now, wherever it was let go.
        }
        return expected;
    }

    // What the memo's text becomes when the key is typed into it, from where its text
    // cursor and selection are.
    std::string TypedIntoMemo(const Action& a) const {
        QString text = QString::fromStdString(memoText_);
        QTextCursor cursor = Memo()->textCursor();
        int start = cursor.selectionStart(), end = cursor.selectionEnd();
        bool control = a.modifiers & Qt::ControlModifier;
        QString inserted;
        if (a.key == Qt::Key_Return || a.key == Qt::Key_Enter) {
            // With Shift it breaks the line within the paragraph, which the plain text
            // shows as a line break all the same; with Ctrl it types nothing.
            if (control) return memoText_;
            inserted = "\n";
        } else if (a.key == Qt::Key_Backspace || a.key == Qt::Key_Delete) {
            if (start == end) {
                if (a.key == Qt::Key_Backspace && start > 0) --start;
                if (a.key == Qt::Key_Delete && end < text.size()) ++end;
            }
            return text.remove(start, end - start).toStdString();
        } else if (!control && !a.text.isEmpty() && a.text.front().isPrint()) {
            inserted = a.text;
        } else {
            return memoText_;
        }
        return text.replace(start, end - start, inserted).toStdString();
    }

    // Where a move of a drag takes the mouse, in the window's x coordinates.
    static int MoveX(const Move& m, int pressX, int start, int windowWidth, int splitterWidth) {
        int limit = windowWidth - splitterWidth - 30;
        switch (m.rule) {
            case MoveRule::InWindow: return windowWidth * m.value / 1000;
            case MoveRule::NearSnap: return pressX + (30 - start) + m.value;
            case MoveRule::NearLimit: return pressX + (limit - start) + m.value;
            case MoveRule::FarLeft: return -5000;
            case MoveRule::FarRight: return windowWidth + 5000;
        }
        return pressX;
    }

    void PerformDrag(const Action& a) {
        QWidget* bar = WidgetOf(FrmMain->Splitter1);
        QWidget* window = Calendar();
        // The press goes to the part of the bar that the window shows.
        QRect shown = QRect(bar->mapTo(window, QPoint(0, 0)), bar->size()) & window->rect();
        if (shown.isEmpty()) return;
        ++tally.drags;
        QPoint press = PerMille(shown, a.x, a.y);
        QWindow* handle = window->windowHandle();
        bool drags = a.button == Qt::LeftButton && !AboutOpen();
        int start = FrmMain->Panel1->Width();
        int windowWidth = FrmMain->Width();
        int splitterWidth = FrmMain->Splitter1->Width();
        QTest::mousePress(handle, a.button, {}, press);
        QPoint at = press;
        for (const Move& m : a.moves) {
            QPoint to(MoveX(m, press.x(), start, windowWidth, splitterWidth), press.y());
            // A move to where the mouse is already is no move: the window system reports
            // none, and Qt drops it as well.
            // QTest would take the window's corner for "no point given" and move to its
            // middle; the drag reads only across, so the point below the corner does.
            if (to.isNull()) to = QPoint(0, 1);
            bool moved = to != at;
            at = to;
            QTest::mouseMove(handle, at);
            if (drags && moved) paneWidth_ = PaneWidthByTheRule(start, at.x() - press.x(), windowWidth, splitterWidth);
            int pane = FrmMain->Panel1->Width();
            if (pane == paneWidth_) continue;
            std::ostringstream message;
            message << "moving the mouse " << at.x() - press.x() << " pixels from the press on the splitter, with the "
                    << ButtonName(a.button) << " button held, from a " << start << "-pixel pane in a " << windowWidth
                    << "-pixel window" << (AboutOpen() ? " blocked by the About window" : "")
                    << ", leaves the left pane " << pane << " pixels wide and the right-hand pane "
                    << FrmMain->Panel2->Width() << "; it should be " << paneWidth_ << " pixels wide";
            if (windowWidth - splitterWidth - paneWidth_ >= 30 && windowWidth - splitterWidth - pane < 30)
                message << ", which leaves the right-hand pane its 30";
            QTest::mouseRelease(handle, a.button, {}, at);
            return Fail("splitter", message.str());
        }
        QTest::mouseRelease(handle, a.button, {}, at);
    }

    // What must hold after every action.
    void Check() {
        for (auto& [where, press] : presses_)
            if (press == Press::Clean && QApplication::focusWidget() != where.first) press = Press::Doubtful;
        if (!guard_->dialogs.empty()) return Fail("error dialog", "an error dialog appeared: " + guard_->dialogs.front());
        if (tk::Application->Terminated()) return Fail("ended", "the program ended");

        // Windows.
        std::set<QWidget*> visible;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) visible.insert(window);
        if (AboutOpen()) {
            if (visible != std::set<QWidget*>{Calendar(), About()})
                return Fail("windows", std::to_string(visible.size()) +
                                           " windows are visible, not the calendar and the About window");
            if (QApplication::activeModalWidget() != About())
                return Fail("windows", "the About window is open but not modal");
        } else {
            if (visible != std::set<QWidget*>{Calendar()})
                return Fail("windows", std::to_string(visible.size()) + " windows are visible, not the calendar alone");
            if (FrmAbout->Visible()) return Fail("windows", "the About window is hidden but the core takes it for shown");
            if (!FrmMain->Enabled() || tk::qt::InputBlocked(Days()))
                return Fail("windows", "the calendar takes no input with the About window closed");
        }

        // The keyboard: in the window in front, on one of its controls that take it.
        QWidget* front = AboutOpen() ? About() : Calendar();
        std::set<QWidget*> stops = AboutOpen() ? std::set<QWidget*>{WidgetOf(FrmAbout->Button1), Memo()}
                                               : std::set<QWidget*>{Days(), WidgetOf(FrmMain->Button1)};
        if (QApplication::activeWindow() != front)
            return Fail("keyboard", std::string("the ") + (AboutOpen() ? "About window" : "calendar") +
                                        " is not the active window");
        if (!stops.count(QApplication::focusWidget()))
            return Fail("keyboard", std::string("the keyboard focus is on ") +
                                        (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                                     : "nothing") +
                                        ", not on a control of the " + (AboutOpen() ? "About window" : "calendar"));

        // The day's text.
        QList<QListWidgetItem*> selected = Days()->selectedItems();
        std::string shown = Content()->text().toStdString();
        if (selected.size() > 1) return Fail("label", std::to_string(selected.size()) + " days are selected");
        if (selected.empty()) {
            if (everSelected_) return Fail("label", "no day is selected any more");
            if (shown != DayText(0))
                return Fail("label", "before any day is selected the text shown is " + Quoted(Content()->text()) +
                                         ", not day 1's");
            if (FrmMain->ListBoxLeft->ItemIndex() != -1)
                return Fail("label", "no day is selected but the list's index is " +
                                         std::to_string(FrmMain->ListBoxLeft->ItemIndex()));
        } else {
            everSelected_ = true;
            int row = Days()->row(selected.front());
            if (shown != DayText(row))
                return Fail("label", "day " + std::to_string(row + 1) + " is selected but the text shown is " +
                                         Quoted(Content()->text()) + ", not that day's");
            if (FrmMain->ListBoxLeft->ItemIndex() != row)
                return Fail("label", "day " + std::to_string(row + 1) + " is selected but the list's index is " +
                                         std::to_string(FrmMain->ListBoxLeft->ItemIndex()));
        }

        // The splitter: only a drag changes the pane, and only as the rule says.
        int pane = FrmMain->Panel1->Width();
        if (pane != paneWidth_)
            return Fail("splitter", "the left pane is " + std::to_string(pane) + " pixels wide, not " +
                                        std::to_string(paneWidth_) + " as the last drag left it");
        if (pane != 1 && pane < 30) return Fail("splitter", "the left pane is " + std::to_string(pane) + " pixels wide");
        if (WidgetOf(FrmMain->Panel1)->width() != pane)
            return Fail("splitter", "the left pane shows " + std::to_string(WidgetOf(FrmMain->Panel1)->width()) +
                                        " pixels wide, not the core's " + std::to_string(pane));

        // The memo changes only by typing into it; before the About window was first
        // shown, there is nothing native to read, and the core's lines must be as they were.
        std::string memo = Memo() ? Memo()->toPlainText().toStdString() : MemoLinesOfTheCore();
        if (memo != memoText_) return Fail("memo", "the memo shows other text than was typed into it; " + Difference(memo, memoText_));
        if (MemoLinesOfTheCore() != memo)
            return Fail("memo", "the memo's lines in the core are not the text it shows; " +
                                    Difference(MemoLinesOfTheCore(), memo));
    }

    void Fail(const std::string& kind, const std::string& message) {
        if (!failure) failure = Failure{last_, kind, message};
    }

    const std::vector<Step>& steps_;
    double seconds_;
    size_t next_ = 0;
    int last_ = 0;
    QElapsedTimer clock_;
    Guard* guard_ = nullptr;
    int paneWidth_ = 0;
    std::string memoText_;
    bool everSelected_ = false;
    // What each button knows of a press of each of its keys.
    std::map<std::pair<QWidget*, Qt::Key>, Press> presses_;
};

std::unique_ptr<tk::IWidgetSet> WidgetSet() { return tk::qt::CreateWidgetSet("random_input_test"); }

struct Outcome {
    std::optional<Failure> failure;
    int performed = 0;
    bool ranOutOfTime = false;
    Tally tally;
};

// Starts the program afresh, as its main module starts it, performs the steps in it and
// closes it.
Outcome RunTheProgram(const std::vector<Step>& steps, double seconds) {
    Runner runner(steps, seconds);
    int status = tk::RunProgram(WidgetSet, [&] {
        QTimer::singleShot(0, [&] { runner.Drive(); });
        // Nothing the stream does finds the typing intervals of the desktop's settings:
        // each key starts a new search of the day list, whatever time the run takes.
        QApplication::setKeyboardInputInterval(-1);
        GryadoletMainModule();
    });
    FrmMain = nullptr;
    FrmAbout = nullptr;
    tk::RequireDerivedFormResource = false;
    Outcome outcome{runner.failure, runner.performed, runner.ranOutOfTime, runner.tally};
    if (!outcome.failure && status != 0)
        outcome.failure = Failure{runner.performed, "end", "the program ended with status " + std::to_string(status)};
    return outcome;
}

std::vector<Step> StepsOf(const std::vector<Action>& stream, const std::vector<int>& numbers) {
    std::vector<Step> steps;
    for (int number : numbers) steps.push_back({number, stream.at(static_cast<size_t>(number - 1))});
    return steps;
}

// Delta debugging: drops ever smaller chunks of the list while what is left still fails
// the same way, each time in a program started afresh.
std::vector<int> Reduce(const std::vector<Action>& stream, std::vector<int> numbers, Failure& failure, int& replays) {
    QElapsedTimer clock;
    clock.start();
    auto failsAlike = [&](std::vector<int>& candidate) {
        candidate = Typeable(stream, candidate);
        if (candidate.empty()) return false;
        ++replays;
        Outcome outcome = RunTheProgram(StepsOf(stream, candidate), options.StreamSeconds());
        if (!outcome.failure || outcome.failure->kind != failure.kind) return false;
        failure = *outcome.failure;
        return true;
    };
    size_t chunks = 2;
    while (numbers.size() >= 2 && clock.elapsed() < options.reduceSeconds * 1000) {
        size_t size = (numbers.size() + chunks - 1) / chunks;
        bool dropped = false;
        for (size_t start = 0; start < numbers.size() && clock.elapsed() < options.reduceSeconds * 1000;
             start += size) {
            std::vector<int> candidate(numbers.begin(), numbers.begin() + static_cast<long>(start));
            candidate.insert(candidate.end(), numbers.begin() + static_cast<long>(std::min(start + size, numbers.size())),
                             numbers.end());
            if (!failsAlike(candidate)) continue;
            // A replay stops at its failure, so what follows it is not needed either.
            auto last = std::find(candidate.begin(), candidate.end(), failure.step);
            if (last != candidate.end()) candidate.erase(last + 1, candidate.end());
            numbers = candidate;
            chunks = std::max<size_t>(chunks - 1, 2);
            dropped = true;
            break;
        }
        if (!dropped) {
            if (chunks >= numbers.size()) break;
            chunks = std::min(chunks * 2, numbers.size());
        }
    }
    return numbers;
}

std::string JoinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
    return text;
}

std::string Command(const std::string& extra) {
    return "build/tests/qt/random_input_test --seed " + std::to_string(options.seed) + " --actions " +
           std::to_string(options.actions) + extra;
}

TEST(RandomInput, EveryActionLeavesTheProgramAsTheUserExpectsIt) {
    std::vector<Action> stream = Stream(options.seed, options.actions);
    std::vector<int> numbers = options.steps;
    if (numbers.empty())
        for (int n = 1; n <= options.actions; ++n) numbers.push_back(n);
    for (int n : numbers) ASSERT_TRUE(n >= 1 && n <= options.actions) << "--steps names action " << n;

    QElapsedTimer clock;
    clock.start();
    Outcome outcome = RunTheProgram(StepsOf(stream, numbers), options.StreamSeconds());
    std::printf("Seed %u: %d of %zu actions in %.1f seconds%s: %s.\n", options.seed, outcome.performed,
                numbers.size(), clock.elapsed() / 1000.0, outcome.ranOutOfTime ? ", stopped by the time limit" : "",
                outcome.tally.Text().c_str());
    if (!outcome.failure) return;

    Failure failure = *outcome.failure;
    std::vector<int> failing(numbers.begin(), std::find(numbers.begin(), numbers.end(), failure.step) + 1);
    options.trace = false;  // The replays that follow would repeat it many times over.
    int replays = 1;
    Outcome again = RunTheProgram(StepsOf(stream, failing), options.StreamSeconds());
    std::vector<int> shortest = failing;
    Failure reduced = failure;
    bool reproduced = again.failure && again.failure->kind == failure.kind;
    if (reproduced) {
        reduced = *again.failure;
        shortest = Reduce(stream, failing, reduced, replays);
    }

    std::ostringstream report;
    report << "After action " << failure.step << " of the stream with seed " << options.seed << ": "
           << failure.message << ".\n";
    if (!reproduced) {
        report << "A fresh start of the program replaying the same actions did not fail alike, so the list "
                  "was not reduced.\n";
    } else {
        report << "Reduced, in " << replays << " replays, to " << shortest.size() << " action"
               << (shortest.size() == 1 ? "" : "s") << ", after which: " << reduced.message << ".\n";
        for (int n : shortest) report << "  #" << n << " " << Describe(stream.at(static_cast<size_t>(n - 1))) << "\n";
        report << "Replay the reduced list: " << Command(" --steps " + JoinNumbers(shortest)) << "\n";
    }
    report << "Replay the whole stream: " << Command("") << "\n";
    report << "A longer stream, with any seed: build/tests/qt/random_input_test --actions 200000 --seed N";
    ADD_FAILURE() << report.str();
}

// Qt warns about every point of a drag that the mouse takes past the window's edges,
// where a real drag goes as well, and the offscreen platform about every window it cannot
// raise; neither says anything about the program.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains("occurs outside target window") || message.contains("does not support")) return;
    QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
}

bool ParseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "unknown option or missing value: %s\n", name.c_str());
            return false;
        }
        std::string value = argv[++i];
        try {
            if (name == "--seed")
                options.seed = static_cast<uint32_t>(std::stoul(value));
            else if (name == "--actions")
                options.actions = std::stoi(value);
            else if (name == "--seconds")
                options.seconds = std::stod(value);
            else if (name == "--reduce-seconds")
                options.reduceSeconds = std::stod(value);
            else if (name == "--trace")
                options.trace = value != "0";
            else if (name == "--steps") {
                std::stringstream list(value);
                for (std::string item; std::getline(list, item, ',');) options.steps.push_back(std::stoi(item));
            } else {
                std::fprintf(stderr, "unknown option: %s\n", name.c_str());
                return false;
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "bad value for %s: %s\n", name.c_str(), value.c_str());
            return false;
        }
    }
    return options.actions > 0;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!ParseOptions(argc, argv)) return 2;
    // Run from a desktop's shell, the stream would flash hundreds of windows across the
    // user's screen and meet the window manager's own ideas of focus; offscreen it runs
    // the same wherever it is started, unless a platform is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    // A click on the About window's address starts the desktop's URL opener; a stand-in
    // that opens nothing keeps a long stream from filling the desktop with browser tabs.
    // It stays in the build tree, as an opener started just before the end still runs
    // after the test has gone.
    QDir bin(QString::fromUtf8(OPENER_STAND_IN_DIR));
    bin.mkpath(".");
    QFile opener(bin.filePath("xdg-open"));
    if (opener.open(QIODevice::WriteOnly)) {
        opener.write("#!/bin/sh\nexit 0\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + qgetenv("PATH"));
    return RUN_ALL_TESTS();
}

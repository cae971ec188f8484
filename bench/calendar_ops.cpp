// What the calendar's everyday operations cost inside the process, on real Qt widgets on
// Qt's offscreen platform: the program is started as its main module starts it, and each
// operation is repeated many times, timed one by one with QElapsedTimer.
//
//   calendar_ops [--repeat N]
//
// Prints a table with the median of each operation, its spread (10th to 90th
// percentile), the number of timed runs and the figure it should stay under. Creating
// windows and opening the About window are repeated N / 5 times, the rest N times (500).

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/form_reader.h"
#include "core/resources.h"
#include "forms/day_texts.h"
#include "forms/frm_about.h"
#include "forms/frm_main.h"
#include "qt/qt_peers.h"
#include "qt/qt_widget_set.h"
#include "stats.h"

namespace {


QWidget* WidgetOf(tk::TControl* control) { return tk::qt::WidgetOf(*control->Peer()); }

struct Row {
    std::string what;
    Summary milliseconds;
    double goal;  // Milliseconds; 0 where the row only explains another.
};

std::vector<Row> rows;

// Runs `operation` `warmup` times untimed, so that caches, fonts and lazily built state
// are in place as they are in a program that has been running, then `repeat` times
// timed. `between` runs untimed after every repetition: the work of the event loop
// that the operation leaves for later and that the next one must not pay for.
Summary Measure(const std::string& what, double goal, int repeat, const std::function<void()>& operation,
                const std::function<void()>& between = [] { QApplication::processEvents(); }, int warmup = 20) {
    std::vector<double> samples;
    samples.reserve(static_cast<size_t>(repeat));
    QElapsedTimer clock;
    for (int i = 0; i < warmup + repeat; ++i) {
        clock.start();
        operation();
        qint64 elapsed = clock.nsecsElapsed();
        between();
        if (i >= warmup) samples.push_back(static_cast<double>(elapsed) / 1e6);
    }
    Summary summary = Summarize(samples);
    rows.push_back({what, summary, goal});
    return summary;
}

// A day change as the user makes it: an arrow key on the day list, which moves the
// selection, which the list box reports to the core, whose click handler sets the
// advice label's caption; then the label is repainted with the new text. The keys go
// down to the last day and back up, so that every repetition selects another day.
void DayChange(int repeat) {
    auto* list = static_cast<QListWidget*>(WidgetOf(FrmMain->ListBoxLeft));
    auto* label = static_cast<QLabel*>(WidgetOf(FrmMain->LblContent));
    list->setFocus();
    Qt::Key key = Qt::Key_Down;
    auto step = [&] {
        int index = FrmMain->ListBoxLeft->ItemIndex();
        if (index >= 30) key = Qt::Key_Up;
        if (index == 0 && key == Qt::Key_Up) key = Qt::Key_Down;
        QTest::keyClick(list, key);
    };
    int wrong = 0;
    Measure("day change: arrow key on the list, label text set and repainted", 0.5, repeat, [&] {
        step();
        label->repaint();
    }, [&] {
        int index = FrmMain->ListBoxLeft->ItemIndex();
        if (index < 0 || label->text() != QString::fromUtf8(kDayTexts[index])) ++wrong;
        QApplication::processEvents();
    });
    if (wrong) std::fprintf(stderr, "calendar_ops: %d day changes showed another day's text\n", wrong);
    // The list's own rows are repainted by the event loop afterwards; this is the day
    // change with that painting done at once as well.
    Measure("  the same with the list's changed rows repainted too", 0, repeat, [&] {
        step();
        label->repaint();
        list->viewport()->repaint();
    });
    // What the core and the program's handler do of a day change: from the list box's
    // report of the user's selection to the label's new caption.
    int row = 0;
    Measure("  of it: the core's selection report to the caption set", 0, repeat, [&] {
        row = (row + 7) % 31;
        FrmMain->ListBoxLeft->HandleUserSelectionChange(row);
    });
}

// The window resized by the user, as the window system resizes it: the native window
// gets the new size, and its resize event has the core lay out every control again and
// move the native controls. The sizes alternate, so each repetition is a real change;
// at both the day list needs its scroll bar, since showing or hiding a widget has Qt ask
// the X server where the pointer is, a round trip that is Qt's and not the layout's.
// The event filter marks when the resize event reaches the window, which splits Qt's
// own work for the top-level window from the core's relayout that follows it.
class ResizeMark : public QObject {
public:
    QElapsedTimer* clock = nullptr;
    qint64 reached = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize && clock) reached = clock->nsecsElapsed();
        return false;
    }
};

void Relayout(int repeat) {
    QWidget* window = WidgetOf(FrmMain);
    const QSize sizes[] = {QSize(820, 400), QSize(716, 432)};
    int next = 0;
    ResizeMark mark;
    window->installEventFilter(&mark);
    std::vector<double> coreShare;
    QElapsedTimer clock;
    mark.clock = &clock;
    Measure("relayout: native window resized, resize event, core relayout", 0, repeat, [&] {
        clock.start();
        mark.reached = -1;
        window->resize(sizes[next]);
        next = 1 - next;
        qint64 done = clock.nsecsElapsed();
        if (mark.reached >= 0) coreShare.push_back(static_cast<double>(done - mark.reached) / 1e6);
    });
    window->removeEventFilter(&mark);
    if (FrmMain->Width() != sizes[1 - next].width())
        std::fprintf(stderr, "calendar_ops: the core did not take the window's new size\n");
    // The first samples are the warm-up's.
    if (coreShare.size() > static_cast<size_t>(repeat))
        coreShare.erase(coreShare.begin(), coreShare.end() - repeat);
    rows.push_back({"  of it: the core's relayout, from the resize event on", Summarize(coreShare), 0.2});
}

// Reading and applying both form descriptions as creating a window does: each
// repetition loads fresh, empty windows from their descriptions, which gives them their
// controls, lays them out once and runs OnCreate; then the calendar is shown, which
// makes its native widgets and its controls' (the About window's wait for its first
// showing, as in the program). The windows are made and destroyed outside the clock.
void FormDescriptions(int repeat) {
    std::unique_ptr<TFrmMain> main;
    std::unique_ptr<TFrmAbout> about;
    auto load = [&] {
        main->LoadAndCreate();
        about->LoadAndCreate();
        main->Show();
    };
    auto renew = [&] {
        about.reset();
        main.reset();
        QApplication::processEvents();
        main = std::make_unique<TFrmMain>(nullptr);
        about = std::make_unique<TFrmAbout>(nullptr);
    };
    renew();
    Measure("both form descriptions read and applied (LoadAndCreate of both windows), the calendar shown", 1.0, repeat,
            load, renew);

    std::string_view mainText = *tk::FindResource(tk::ResourceType::Data, "TFRMMAIN");
    std::string_view aboutText = *tk::FindResource(tk::ResourceType::Data, "TFRMABOUT");
    Measure("  of it: reading (parsing) both", 0, repeat, [&] {
        tk::ParseFormDescription(mainText, "TFRMMAIN");
        tk::ParseFormDescription(aboutText, "TFRMABOUT");
    }, [] {});

    // The core's share: the same without a widget set, so that no native widget is made.
    tk::IWidgetSet* widgetSet = tk::CurrentWidgetSet();
    tk::InstallWidgetSet(nullptr);
    renew();
    Measure("  of it: the core alone, the same without native widgets", 0, repeat, load, renew);
    about.reset();
    main.reset();
    tk::InstallWidgetSet(widgetSet);

    // The whole creation of both windows as the main module does it; their native windows
    // wait for their first showing.
    TFrmMain* createdMain = nullptr;
    TFrmAbout* createdAbout = nullptr;
    Measure("  both windows created by Application->CreateForm", 0, repeat, [&] {
        tk::Application->CreateForm(createdMain);
        tk::Application->CreateForm(createdAbout);
    }, [&] {
        delete createdAbout;
        delete createdMain;
        QApplication::processEvents();
    });
}

// The About window opened with the "?" button and closed with OK, as the user does: the
// click runs ShowModal, whose loop shows the window; once the window has been painted a
// timer clicks OK, the loop ends and the window is hidden again, and the event loop
// delivers what closing left queued.
class PaintWatch : public QObject {
public:
    std::function<void()> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && painted) {
            auto once = std::move(painted);
            painted = nullptr;
            // The filter sees the paint event before the window paints; the timer fires
            // after it, from the modal loop.
            QTimer::singleShot(0, once);
        }
        return false;
    }
};

void AboutCycle(int repeat) {
    auto* question = static_cast<QPushButton*>(WidgetOf(FrmMain->Button1));
    // The window's native widgets are made at its first showing: one opening, ended at
    // once, makes them before anything is timed.
    QTimer::singleShot(0, [] { FrmAbout->SetModalResult(tk::mrCancel); });
    question->click();
    QApplication::processEvents();
    auto* ok = static_cast<QPushButton*>(WidgetOf(FrmAbout->Button1));
    QWidget* about = WidgetOf(FrmAbout);
    PaintWatch watch;
    about->installEventFilter(&watch);
    // Should the window never paint, the cycle still ends.
    int unpainted = 0;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        ++unpainted;
        FrmAbout->SetModalResult(tk::mrCancel);
    });
    Measure("About window: \"?\" clicked, shown modally, painted, OK clicked, closed", 5.0, repeat, [&] {
        watch.painted = [&] { ok->click(); };
        guard.start(2000);
        question->click();
        guard.stop();
        QApplication::processEvents();
    });
    about->removeEventFilter(&watch);
    if (unpainted) std::fprintf(stderr, "calendar_ops: the About window was not painted %d times\n", unpainted);
}

void PrintTable() {
    std::printf("Operations inside the program on the %s platform:\n\n", qPrintable(QGuiApplication::platformName()));
    std::printf("| operation | median | p10-p90 | runs | goal |\n|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        std::string goal = "";
        if (row.goal > 0) {
            char text[64];
            std::snprintf(text, sizeof text, "< %.1f ms: %s", row.goal,
                          row.milliseconds.median < row.goal ? "met" : "missed");
            goal = text;
        }
        std::printf("| %s | %.3f ms | %.3f-%.3f ms | %zu | %s |\n", row.what.c_str(), row.milliseconds.median,
                    row.milliseconds.low, row.milliseconds.high, row.milliseconds.count, goal.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 500;
    if (argc == 3 && std::string(argv[1]) == "--repeat") repeat = std::max(1, std::atoi(argv[2]));
    // The offscreen platform unless another is asked for, as QT_QPA_PLATFORM=xcb does
    // to see the same operations on an X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform cannot raise windows and says so each time one is shown.
    static QtMessageHandler passOn = nullptr;
    passOn = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.contains(QLatin1String("does not support raise()"))) passOn(type, context, message);
    });

    // The program as its main module starts it, up to the running event loop.
    tk::TPlatform platform(tk::qt::CreateWidgetSet("calendar_ops"));
    tk::RequireDerivedFormResource = true;
    tk::Application->Initialize();
    tk::Application->CreateForm(FrmMain);
    tk::Application->CreateForm(FrmAbout);
    tk::Application->MainForm()->Show();
    if (!QTest::qWaitForWindowExposed(WidgetOf(FrmMain))) {
        std::fprintf(stderr, "calendar_ops: the calendar window was never shown\n");
        return 1;
    }

    DayChange(repeat);
    Relayout(repeat);
    FormDescriptions(repeat / 5);
    AboutCycle(repeat / 5);
    PrintTable();
    return 0;
}

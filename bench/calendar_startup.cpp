// The calendar's start-up as the program does it, with two uses besides:
//
//   calendar_startup [--no-icon | --qt-icon-reader] [--no-about]
//       starts the calendar as gryadolet does, leaving out or changing one step, so that
//       first_frame can time what the step costs from outside: --no-icon sets no
//       application icon, --qt-icon-reader decodes its images with Qt's image plugin
//       instead of copying them out of the icon file (see SetIconByQtReader), --no-about
//       does not create the About window at all (its native widgets wait for its first
//       showing anyway, so what this leaves out is the core's part of it).
//   calendar_startup --steps N [the options above]
//       starts the calendar N times, each in a fresh process, and prints the median time
//       of each step of the start-up, from main to the first frame handed to the X server.
//       Reading the system's fonts, which the program would do in its first step that
//       lays out text, is done first here, as a step of its own.
//
// Without options it does what gryadolet does, so its figures can be set beside the
// program's own.

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QWindow>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/resources.h"
#include "forms/frm_about.h"
#include "forms/frm_main.h"
#include "qt/qt_peers.h"
#include "qt/qt_widget_set.h"
#include "stats.h"

namespace {

enum class Icon { AsTheProgram, QtReader, None };

struct Options {
    bool steps = false;  // Print the time of each step at the first frame and end.
    Icon icon = Icon::AsTheProgram;
    bool noAbout = false;
};

class StepClock {
public:
    explicit StepClock(bool enabled) : enabled_(enabled) { clock_.start(); }
    void Mark(const char* step) {
        if (!enabled_) return;
        qint64 now = clock_.nsecsElapsed();
        std::printf("%s\t%.3f\n", step, static_cast<double>(now - last_) / 1e6);
        last_ = now;
    }

private:
    bool enabled_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

// What the widget set's SetApplicationIcon did before it copied the bitmaps out of the
// icon file itself: every image up to 128 pixels decoded by Qt's image reader, which
// loads the ICO plugin for it.
void SetIconByQtReader() {
    std::optional<std::string_view> file = tk::FindResource(tk::ResourceType::Icon, "MAINICON");
    if (!file) return;
    QByteArray bytes = QByteArray::fromRawData(file->data(), static_cast<int>(file->size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QIcon icon;
    for (int i = 0, count = reader.imageCount(); i < count; ++i) {
        reader.jumpToImage(i);
        if (reader.size().width() > 128) continue;
        QImage image = reader.read();
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

// The main module, as GryadoletMainModule does it but for the steps the options change.
void MainModule(const Options& options, StepClock& clock) {
    tk::RequireDerivedFormResource = true;
    if (options.steps) {
        // Whatever first lays out text reads every font of the system (in the calendar,
        // the day list measuring its rows), so here that shared cost is paid first, in a
        // step of its own, and the steps after it show their own costs.
        QFontDatabase::families();
        clock.Mark("font database (any Qt program reads it)");
    }
    // Without an icon Initialize is left out, as loading the icon is all it does besides
    // turning on the error dialog, which a start-up never needs.
    switch (options.icon) {
        case Icon::AsTheProgram: tk::Application->Initialize(); break;
        case Icon::QtReader: SetIconByQtReader(); break;
        case Icon::None: break;
    }
    clock.Mark("application icon");
    tk::Application->CreateForm(FrmMain);
    clock.Mark("CreateForm(FrmMain)");
    if (!options.noAbout) tk::Application->CreateForm(FrmAbout);
    clock.Mark("CreateForm(FrmAbout)");
    if (!options.steps) {
        tk::Application->Run();
        return;
    }
    tk::Application->MainForm()->Show();
    clock.Mark("FrmMain->Show");
    // The first expose paints the window and hands the frame to the connection; the
    // sync makes sure the server has it.
    QWindow* window = tk::qt::WidgetOf(*FrmMain->Peer())->windowHandle();
    while (!window->isExposed()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::sync();
    clock.Mark("first frame painted and flushed");
    std::fflush(stdout);
    std::_Exit(0);
}

// Starts this program `runs` times with the same options and --steps, in fresh
// processes one after another, and prints the median of each step.
int MedianSteps(int runs, const std::vector<std::string>& options) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> steps;
    for (int run = 0; run < runs; ++run) {
        int ends[2];  // The child's standard output: read end, write end.
        if (pipe(ends) != 0) return 1;
        pid_t pid = fork();
        if (pid == 0) {
            dup2(ends[1], STDOUT_FILENO);
            close(ends[0]);
            std::vector<char*> argv{const_cast<char*>("calendar_startup"), const_cast<char*>("--steps-once")};
            for (const std::string& option : options) argv.push_back(const_cast<char*>(option.c_str()));
            argv.push_back(nullptr);
            execv("/proc/self/exe", argv.data());
            _exit(127);
        }
        close(ends[1]);
        FILE* output = fdopen(ends[0], "r");
        char line[256];
        while (std::fgets(line, sizeof line, output)) {
            char* tab = std::strchr(line, '\t');
            if (!tab) continue;
            std::string step(line, tab);
            if (!steps.count(step)) order.push_back(step);
            steps[step].push_back(std::atof(tab + 1));
        }
        std::fclose(output);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "calendar_startup: a start failed\n");
            return 1;
        }
    }
    std::string described;
    for (const std::string& option : options) described += " " + option;
    std::printf("Start-up steps of the calendar%s, from main, median of %d starts:\n\n", described.c_str(), runs);
    std::printf("| step | median | p10-p90 |\n|---|---|---|\n");
    double total = 0;
    for (const std::string& step : order) {
        Summary summary = Summarize(steps[step]);
        total += summary.median;
        std::printf("| %s | %.2f ms | %.2f-%.2f ms |\n", step.c_str(), summary.median, summary.low, summary.high);
    }
    std::printf("| sum of the medians | %.2f ms | |\n", total);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    int runs = 0;
    std::vector<std::string> passedOn;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--steps" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (argument == "--steps-once")
            options.steps = true;
        else if (argument == "--no-icon")
            options.icon = Icon::None;
        else if (argument == "--qt-icon-reader")
            options.icon = Icon::QtReader;
        else if (argument == "--no-about")
            options.noAbout = true;
        else {
            std::fprintf(stderr, "usage: calendar_startup [--steps N] [--no-icon | --qt-icon-reader] [--no-about]\n");
            return 2;
        }
        if (argument != "--steps" && argument != "--steps-once") passedOn.push_back(argument);
    }
    if (runs > 0) return MedianSteps(runs, passedOn);

    StepClock clock(options.steps);
    // As in gryadolet's entry point: the platform around the main module.
    return tk::RunProgram(
        [&] {
            auto widgetSet = tk::qt::CreateWidgetSet(argv[0]);
            clock.Mark("widget set (QApplication)");
            return widgetSet;
        },
        [&] { MainModule(options, clock); });
}

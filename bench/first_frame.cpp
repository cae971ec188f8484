// Measures how long programs take from being started to their first painted frame on an
// X display, and how much memory they hold at that moment, watching only from outside:
// the programs run unchanged.
//
//   first_frame [--runs N] [--warmup N] [--yardsticks N] [--rect X,Y,W,H] "NAME=PROGRAM [ARGUMENT...]"...
//   first_frame --instructions DIRECTORY [--yardsticks N] [--rect X,Y,W,H] "NAME=PROGRAM [ARGUMENT...]"...
//
// The programs are started in turn, one round after another (A B A B ...), so that
// whatever slowly changes on the machine falls on all of them alike. For each start the
// clock runs from just before fork until the screen shows the window painted: the
// window's rectangle, which must hold the root window's background before the start,
// has to be nearly all covered, with dark pixels (text) in it. While the window is
// still on the screen, /proc/<pid> gives the peak resident memory so far (VmHWM) and the
// processor time the program has used. The program is then killed and the next one
// started.
//
// The first program is the yardstick (with --yardsticks N, each of the first N is one):
// every other is given as a ratio of its median time and as the difference of its median
// memory. Warm-up rounds, not counted, load
// the files the programs read into the page cache.
//
// With --instructions each program is started once under callgrind instead, and its
// profile is written into DIRECTORY when the first frame is seen. The count of
// instructions it executed up to then does not depend on what else the machine is
// doing, so it shows differences that the noise of the times hides; callgrind_annotate
// on the profiles shows where they go.
//
// The X server should run with -noreset: without it the server resets whenever its
// last client leaves, which adds its own start-up to every measurement.

#include <xcb/xcb.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "stats.h"

namespace {

struct Rect {
    int x = 322, y = 117, width = 716, height = 432;  // The calendar's designed client area.
};

struct Program {
    std::string name;
    std::vector<std::string> command;  // The program's path and its arguments.
    std::vector<double> milliseconds, mappedMilliseconds, cpuMilliseconds, peakKiB, instructions;
};

double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool IsDark(uint32_t pixel) {
    int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    return red * 30 + green * 59 + blue * 11 < 96 * 100;
}

class Screen {
public:
    Screen() {
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) {
            std::fprintf(stderr, "first_frame: cannot open the X display %s\n", std::getenv("DISPLAY"));
            std::exit(2);
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
        root_ = it.data->root;
        if (it.data->root_depth < 24) {
            std::fprintf(stderr, "first_frame: the screen must have 24-bit colour\n");
            std::exit(2);
        }
        // Window creation and mapping are reported to the root's substructure listeners,
        // which tells when the window appeared, as well as when it was painted.
        uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~Screen() { xcb_disconnect(connection_); }

    // The pixels of a rectangle of the root window, which on a server without
    // compositing are what the screen shows there, as 0xRRGGBB.
    std::vector<uint32_t> Grab(int x, int y, int width, int height) {
        xcb_get_image_cookie_t cookie = xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                                      static_cast<int16_t>(x), static_cast<int16_t>(y),
                                                      static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                                      ~0u);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(connection_, cookie, nullptr), &std::free);
        std::vector<uint32_t> pixels;
        if (!reply) return pixels;
        const uint8_t* data = xcb_get_image_data(reply.get());
        size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        pixels.resize(count);
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(&pixels[i], data + i * 4, 4);
            pixels[i] &= 0xFFFFFF;
        }
        return pixels;
    }

    // Whether a window has been mapped since the last call.
    bool WindowMapped() {
        bool mapped = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) mapped = true;
            std::free(event);
        }
        return mapped;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

// The processor time all threads of the process have used so far. Unlike the time to the
// first frame it hardly grows when other work on the machine delays the program.
double CpuMilliseconds(pid_t pid) {
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
            double nanoseconds = 0;
            if (schedstat >> nanoseconds) total += nanoseconds / 1e6;
        }
        closedir(dir);
    }
    return total;
}

long PeakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

pid_t Start(std::vector<std::string> command, bool quiet) {
    pid_t pid = fork();
    if (pid == 0) {
        if (quiet) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        std::vector<char*> argv;
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Has callgrind write the profile of the process so far, and returns its instruction count.
double DumpInstructions(pid_t pid, const std::string& profile) {
    pid_t control = Start({"callgrind_control", "--dump", std::to_string(pid)}, true);
    waitpid(control, nullptr, 0);
    // The dump is numbered after the file named on the command line.
    for (double deadline = Now() + 30000; Now() < deadline; usleep(100000)) {
        std::ifstream dump(profile + ".1");
        std::string line;
        while (std::getline(dump, line))
            if (line.rfind("totals:", 0) == 0) return std::atof(line.c_str() + 7);
    }
    return 0;
}

// The root window's background, as the rectangle shows it when nothing covers it.
// Waits for it, since the window of the previous start may still be on the screen.
bool WaitForBackground(Screen& screen, const Rect& rect, uint32_t& background) {
    for (double deadline = Now() + 5000; Now() < deadline; usleep(10000)) {
        std::vector<uint32_t> pixels = screen.Grab(rect.x, rect.y, rect.width, rect.height);
        if (!pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [&](uint32_t p) { return p == pixels[0]; })) {
            background = pixels[0];
            return true;
        }
    }
    return false;
}

size_t CountDifferent(const std::vector<uint32_t>& pixels, uint32_t background) {
    auto different = [&](uint32_t pixel) { return pixel != background; };
    return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), different));
}

// One start of a program; `profileDirectory` non-empty runs it under callgrind. Returns
// false when the program did not show its window.
bool MeasureOnce(Screen& screen, const Rect& rect, Program& program, bool keep, const std::string& profileDirectory) {
    uint32_t background = 0;
    if (!WaitForBackground(screen, rect, background)) {
        std::fprintf(stderr, "first_frame: the rectangle never became plain background\n");
        return false;
    }
    screen.WindowMapped();  // Forget what earlier windows reported.

    std::vector<std::string> command = program.command;
    std::string profile;
    if (!profileDirectory.empty()) {
        std::string file = program.name;
        std::replace_if(
            file.begin(), file.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '-');
        profile = profileDirectory + "/" + file + ".callgrind";
        std::remove(profile.c_str());
        std::remove((profile + ".1").c_str());
        command.insert(command.begin(), {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile});
    }
    double start = Now();
    pid_t pid = Start(command, true);

    // A strip through the middle of the rectangle is cheap to read at every poll and
    // changes with the first frame; only then is the whole rectangle read and checked.
    // The short pause between polls leaves the server and the program the processor.
    const int stripY = rect.y + rect.height / 2;
    const size_t area = static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height);
    double mapped = 0, painted = 0, cpu = 0, instructions = 0;
    long peak = -1;
    for (double deadline = start + (profile.empty() ? 10000 : 120000); Now() < deadline; usleep(200)) {
        if (!mapped && screen.WindowMapped()) mapped = Now();
        double polled = Now();
        std::vector<uint32_t> strip = screen.Grab(rect.x, stripY, rect.width, 1);
        if (CountDifferent(strip, background) * 10 >= strip.size() * 9) {
            std::vector<uint32_t> whole = screen.Grab(rect.x, rect.y, rect.width, rect.height);
            size_t dark = static_cast<size_t>(std::count_if(whole.begin(), whole.end(), IsDark));
            if (CountDifferent(whole, background) * 10 >= area * 9 && dark >= 100) {
                painted = polled;
                peak = PeakResidentKiB(pid);
                cpu = CpuMilliseconds(pid);
                if (!profile.empty()) instructions = DumpInstructions(pid, profile);
                break;
            }
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "first_frame: %s ended before showing its window\n", program.name.c_str());
            return false;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!painted) {
        std::fprintf(stderr, "first_frame: %s showed no painted window in time\n", program.name.c_str());
        return false;
    }
    if (keep) {
        program.milliseconds.push_back(painted - start);
        program.mappedMilliseconds.push_back(mapped ? mapped - start : 0);
        program.cpuMilliseconds.push_back(cpu);
        program.peakKiB.push_back(static_cast<double>(peak));
        program.instructions.push_back(instructions);
    }
    return true;
}

void PrintTimes(const std::vector<Program>& programs, size_t yardsticks, int runs, int warmup) {
    std::printf("Start-up to the first painted frame, %d interleaved runs each (after %d warm-up rounds):\n\n", runs,
                warmup);
    std::printf("| program | first frame, median | p10-p90 | min-max | window mapped, median | processor time, "
                "median | VmHWM at first frame, median | min-max |\n|---|---|---|---|---|---|---|---|\n");
    for (const Program& program : programs) {
        Summary time = Summarize(program.milliseconds), mapped = Summarize(program.mappedMilliseconds),
                cpu = Summarize(program.cpuMilliseconds), memory = Summarize(program.peakKiB);
        std::printf("| %s | %.1f ms | %.1f-%.1f ms | %.1f-%.1f ms | %.1f ms | %.1f ms | %.2f MiB | %.2f-%.2f MiB |\n",
                    program.name.c_str(), time.median, time.low, time.high, time.min, time.max, mapped.median,
                    cpu.median, memory.median / 1024, memory.min / 1024, memory.max / 1024);
    }
    for (size_t y = 0; y < yardsticks; ++y) {
        const Program& yardstick = programs[y];
        std::printf("\n| program | against %s: time ratio (goal at most 1.10) | processor time ratio (goal at most "
                    "1.05) | VmHWM difference (goal at most +1.5 MiB) |\n|---|---|---|---|\n",
                    yardstick.name.c_str());
        Summary baseTime = Summarize(yardstick.milliseconds), baseCpu = Summarize(yardstick.cpuMilliseconds),
                baseMemory = Summarize(yardstick.peakKiB);
        for (size_t i = y + 1; i < programs.size(); ++i) {
            Summary time = Summarize(programs[i].milliseconds), cpu = Summarize(programs[i].cpuMilliseconds),
                    memory = Summarize(programs[i].peakKiB);
            double ratio = time.median / baseTime.median, cpuRatio = cpu.median / baseCpu.median;
            double extra = (memory.median - baseMemory.median) / 1024;
            std::printf("| %s | %.2f: %s | %.2f: %s | %+.2f MiB: %s |\n", programs[i].name.c_str(), ratio,
                        ratio <= 1.10 ? "met" : "missed", cpuRatio, cpuRatio <= 1.05 ? "met" : "missed", extra,
                        extra <= 1.5 ? "met" : "missed");
        }
    }
}

void PrintInstructions(const std::vector<Program>& programs, size_t yardsticks, const std::string& directory) {
    std::printf("Instructions executed up to the first painted frame, counted by callgrind:\n\n| program | instructions |");
    for (size_t y = 0; y < yardsticks; ++y) std::printf(" against %s |", programs[y].name.c_str());
    std::printf("\n|---|---|");
    for (size_t y = 0; y < yardsticks; ++y) std::printf("---|");
    std::printf("\n");
    for (const Program& program : programs) {
        double count = program.instructions.front();
        std::printf("| %s | %.1f M |", program.name.c_str(), count / 1e6);
        for (size_t y = 0; y < yardsticks; ++y) {
            double base = programs[y].instructions.front();
            std::printf(" %+.1f M (%.2f) |", (count - base) / 1e6, count / base);
        }
        std::printf("\n");
    }
    std::printf("\nThe profiles are %s/NAME.callgrind.1 (NAME with a dash for each blank); callgrind_annotate\n"
                "--inclusive=yes shows them.\n",
                directory.c_str());
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while ((start = text.find_first_not_of(' ', start)) != std::string::npos) {
        size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end;
    }
    return words;
}

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: first_frame [--runs N] [--warmup N | --instructions DIRECTORY] [--yardsticks N] "
                 "[--rect X,Y,W,H] "
                 "\"NAME=PROGRAM [ARGUMENT...]\"...\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15, warmup = 2, yardsticks = 1;
    std::string profileDirectory;
    Rect rect;
    std::vector<Program> programs;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (argument == "--warmup" && i + 1 < argc)
            warmup = std::atoi(argv[++i]);
        else if (argument == "--yardsticks" && i + 1 < argc)
            yardsticks = std::atoi(argv[++i]);
        else if (argument == "--instructions" && i + 1 < argc)
            profileDirectory = argv[++i];
        else if (argument == "--rect" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &rect.x, &rect.y, &rect.width, &rect.height) != 4) Usage();
        } else if (size_t equals = argument.find('='); equals != std::string::npos && equals > 0) {
            Program program;
            program.name = argument.substr(0, equals);
            program.command = SplitWords(argument.substr(equals + 1));
            programs.push_back(program);
        } else
            Usage();
    }
    if (programs.empty() || runs < 1 || yardsticks < 1 || static_cast<size_t>(yardsticks) > programs.size()) Usage();

    Screen screen;
    if (!profileDirectory.empty()) {
        // One start each is enough: the count hardly changes from one start to the next.
        for (Program& program : programs)
            if (!MeasureOnce(screen, rect, program, true, profileDirectory)) return 1;
        PrintInstructions(programs, static_cast<size_t>(yardsticks), profileDirectory);
        return 0;
    }
    for (int round = 0; round < warmup + runs; ++round)
        for (Program& program : programs)
            if (!MeasureOnce(screen, rect, program, round >= warmup, "")) return 1;
    PrintTimes(programs, static_cast<size_t>(yardsticks), runs, warmup);
    return 0;
}

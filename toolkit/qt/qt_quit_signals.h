#pragma once

#include <memory>

class QSocketNotifier;

namespace tk::qt {

// Turns the termination signals the desktop sends a program it wants to end (SIGTERM,
// and SIGINT from a terminal) into the application's quit request, handled on the GUI
// thread like any other input. The previous handlers come back when it goes.
class QuitSignalWatcher {
public:
    QuitSignalWatcher();
    ~QuitSignalWatcher();

    QuitSignalWatcher(const QuitSignalWatcher&) = delete;
    QuitSignalWatcher& operator=(const QuitSignalWatcher&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tk::qt

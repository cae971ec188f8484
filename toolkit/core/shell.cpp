#include "core/shell.h"

#include <cstring>
#include <string>

#include "core/peers.h"

namespace tk {

namespace {

// One host name, as the program's own address is: dot-separated labels of letters,
// digits and hyphens, none empty and none beginning or ending with a hyphen. Nothing in
// it can reach the opener as an option, a second argument or a path.
bool IsBareHostName(const char* file) {
    std::string host = file;
    if (host.empty() || host.size() > 253) return false;
    size_t start = 0;
    for (;;) {
        size_t end = host.find('.', start);
        std::string label = host.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            if (!allowed) return false;
        }
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace

// The program names the desktop, not a window of its own; the widget set passes the
// system's desktop window on where there is one.
HWND GetDesktopWindow() { return nullptr; }

HINSTANCE ShellExecuteA(HWND parent, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand) {
    if (!operation || std::strcmp(operation, "open") != 0) return SE_ERR_NOASSOC;
    if (!file || !IsBareHostName(file)) return SE_ERR_FNF;
    IWidgetSet* widgetSet = CurrentWidgetSet();
    if (!widgetSet) return SE_ERR_NOASSOC;
    return widgetSet->ShellOpen(parent, operation, std::string("https://") + file, parameters, directory, showCommand);
}

}  // namespace tk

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

HWND GetDesktopWindow() {
    static DesktopWindow* const desktop = nullptr;
    return desktop;
}

HINSTANCE ShellExecuteA(HWND, const char* operation, const char* file, const char* parameters,
                        const char* directory, int) {
    if (!operation || std::strcmp(operation, "open") != 0) return SE_ERR_NOASSOC;
    if (!file || !IsBareHostName(file)) return SE_ERR_FNF;
    if (parameters || directory) return SE_ERR_ACCESSDENIED;
    IWidgetSet* widgetSet = CurrentWidgetSet();
    if (!widgetSet || !widgetSet->OpenUrl(std::string("https://") + file)) return SE_ERR_NOASSOC;
    return 42;
}

}  // namespace tk

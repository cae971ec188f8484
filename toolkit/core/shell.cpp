#include "core/shell.h"

#include <cstring>
#include <string>

#include "core/peers.h"

namespace tk {

namespace {

// One host name: what the program's own address is. Nothing in it can reach a command
// line as an option or as a second argument.
bool IsBareHostName(const char* file) {
    size_t length = std::strlen(file);
    if (length == 0 || length > 253) return false;
    for (size_t i = 0; i < length; ++i) {
        char c = file[i];
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!allowed) return false;
    }
    return true;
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
    if ((parameters && *parameters) || (directory && *directory)) return SE_ERR_ACCESSDENIED;
    IWidgetSet* widgetSet = CurrentWidgetSet();
    if (!widgetSet || !widgetSet->OpenUrl(std::string("https://") + file)) return SE_ERR_NOASSOC;
    return 42;
}

}  // namespace tk

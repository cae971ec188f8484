#include "core/shell.h"

#include "win32/win32_api.h"

#include <shellapi.h>

// On Windows the program's shell call is the system's own: the arguments go to the
// shell exactly as the program gives them.

namespace tk {

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(::GetDesktopWindow()); }

HINSTANCE ShellExecuteA(HWND parent, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand) {
    ::HINSTANCE result = ::ShellExecuteA(reinterpret_cast<::HWND>(parent), operation, file, parameters, directory,
                                         showCommand);
    return reinterpret_cast<HINSTANCE>(result);
}

}  // namespace tk

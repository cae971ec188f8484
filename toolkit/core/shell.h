#pragma once

#include <cstdint>

// The shell call the program makes to open its web site: on Windows the system's own
// ShellExecuteA and GetDesktopWindow; elsewhere a stand-in of the same shape that asks
// the desktop to open the address in the browser.
//
// The stand-in takes only what the program needs: the operation "open" and a bare host
// name (letters, digits, hyphens and dots), which it opens as https://<host> without a
// shell and without waiting. Anything else is refused before anything runs. As on
// Windows, a result above 32 means the request was handed on.

namespace tk {

struct DesktopWindow;
using HWND = DesktopWindow*;
using HINSTANCE = std::intptr_t;

constexpr int SW_SHOWNORMAL = 1;
// Results of a refused or failed request, as the shell numbers them.
constexpr HINSTANCE SE_ERR_FNF = 2;
constexpr HINSTANCE SE_ERR_ACCESSDENIED = 5;
constexpr HINSTANCE SE_ERR_NOASSOC = 31;

HWND GetDesktopWindow();
HINSTANCE ShellExecuteA(HWND parent, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand);

}  // namespace tk

#pragma once

#include <cstdint>

// The shell call the program makes to open its web site, in the shape of the Windows
// shell's ShellExecuteA with GetDesktopWindow, on every platform.
//
// It takes only what the program needs: the operation "open" and a bare host name
// (letters, digits, hyphens and dots). Anything else is refused before anything runs.
// The host goes to the widget set as https://<host>: with its scheme, so that no shell
// can take it for a program or a document to look up as a file. The Win32 widget set
// hands it to the system's ShellExecuteA; the Qt one asks the desktop to open it in the
// browser, without a shell and without waiting. As on Windows, a result above 32 means
// the request was handed on.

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

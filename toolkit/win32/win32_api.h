#pragma once

// The one place the Windows headers come in, with the settings every file of this
// widget set shares: wide-character functions, no min and max macros, and the common
// controls' subclassing functions of version 6.

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <windows.h>
#include <windowsx.h>
#include <commctrl.h>

// The toolkit has a FindResource of its own; this widget set calls the system's by its
// wide-character name.
#undef FindResource

#include <string>
#include <string_view>

namespace tk::win32 {

// Text is UTF-8 everywhere but at the system's boundary, which takes UTF-16.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// The module the program's resources and window classes belong to.
HINSTANCE ProgramModule();

}  // namespace tk::win32

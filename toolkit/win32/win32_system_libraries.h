#pragma once

// The system's functions that the program needs only now and then: those of the
// accessibility, COM and shell libraries, and those of newer systems than the oldest
// the program runs on. They are looked up at their first use, so that a start loads no
// library that nothing asks for, and the program still starts where one is missing.

#include "win32/win32_api.h"

namespace tk::win32 {

// The function `name` of the system library `library` (a file name, such as
// L"ole32.dll"), with the library loaded from the system folder if the process has not
// loaded it yet; nullptr where the library or the function is missing. The library is
// named by its full path, never by its bare name, which the system would look for
// beside the program first, where anyone could have put a library of that name.
FARPROC SystemFunction(const wchar_t* library, const char* name);

// The function `name` of a library the process has loaded already, by whatever path
// the system found it (the version 6 common controls that the manifest asks for come
// from the side-by-side store, not from the system folder); nullptr where it has not.
FARPROC LoadedFunction(const wchar_t* library, const char* name);

// The same, as a pointer of the function's own type.
template <class Function>
Function SystemFunction(const wchar_t* library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(SystemFunction(library, name)));
}
template <class Function>
Function LoadedFunction(const wchar_t* library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(LoadedFunction(library, name)));
}

// Starts COM (with OLE) on the calling thread, which is the GUI thread, unless this
// widget set started it already; the accessible objects, their annotations and the
// shell call need it. Returns whether it runs. A start that failed is not tried again.
bool StartCom();
// Ends COM if StartCom started it; called when the widget set goes.
void EndCom();

}  // namespace tk::win32

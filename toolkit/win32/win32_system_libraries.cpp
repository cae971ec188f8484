#include "win32/win32_system_libraries.h"

#include <objbase.h>
#include <ole2.h>

#include <string>

namespace tk::win32 {

namespace {

// Where the system's own libraries are, with a separator at its end.
const std::wstring& SystemFolder() {
    static const std::wstring folder = [] {
        std::wstring path(MAX_PATH, L'\0');
        UINT length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
        if (length >= path.size()) {
            path.resize(length);
            length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
        }
        path.resize(length < path.size() ? length : 0);
        if (!path.empty() && path.back() != L'\\') path += L'\\';
        return path;
    }();
    return folder;
}

FARPROC FunctionOf(HMODULE module, const char* name) { return module ? GetProcAddress(module, name) : nullptr; }

// Whether this widget set started COM, and whether it tried to.
bool comTried = false;
bool comStarted = false;

}  // namespace

FARPROC SystemFunction(const wchar_t* library, const char* name) {
    // Without the system folder there is no path that could be trusted.
    if (SystemFolder().empty()) return nullptr;
    std::wstring path = SystemFolder() + library;
    HMODULE module = GetModuleHandleW(path.c_str());
    // The library's own imports are looked for in its folder first, too.
    if (!module) module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return FunctionOf(module, name);
}

FARPROC LoadedFunction(const wchar_t* library, const char* name) {
    return FunctionOf(GetModuleHandleW(library), name);
}

bool StartCom() {
    if (!comTried) {
        comTried = true;
        static const auto initialize = SystemFunction<decltype(&OleInitialize)>(L"ole32.dll", "OleInitialize");
        // S_FALSE, where the thread had COM already, is a start too: each one is ended.
        comStarted = initialize && SUCCEEDED(initialize(nullptr));
    }
    return comStarted;
}

void EndCom() {
    if (comStarted) {
        static const auto uninitialize = SystemFunction<decltype(&OleUninitialize)>(L"ole32.dll", "OleUninitialize");
        if (uninitialize) uninitialize();
    }
    comStarted = false;
    comTried = false;
}

}  // namespace tk::win32

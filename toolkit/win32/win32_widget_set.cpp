#include "win32/win32_widget_set.h"

#include "win32/win32_api.h"

#include <shellapi.h>

#include <cwctype>
#include <vector>

#include "core/application.h"
#include "core/resources.h"
#include "win32/win32_accessible.h"
#include "win32/win32_dpi.h"
#include "win32/win32_peers.h"
#include "win32/win32_system_libraries.h"

namespace tk::win32 {

namespace {

const wchar_t kApplicationClass[] = L"TkApplication";

// The program's own resources, where the resource compiler put them. A name made of
// digits alone is a numeric id, as the manifest's 1.
std::optional<std::string_view> FindProgramResource(ResourceType type, std::string_view name) {
    LPCWSTR kind = type == ResourceType::Icon       ? RT_GROUP_ICON
                   : type == ResourceType::Manifest ? RT_MANIFEST
                                                    : RT_RCDATA;
    std::wstring wideName = Widen(name);
    // Numeric ids go up to 65535; a longer run of digits can only be a name.
    unsigned number = 0;
    bool numeric = !wideName.empty() && wideName.size() <= 5;
    for (wchar_t c : wideName) {
        numeric = numeric && std::iswdigit(c);
        if (numeric) number = number * 10 + static_cast<unsigned>(c - L'0');
    }
    numeric = numeric && number <= 0xFFFF;
    LPCWSTR id = numeric ? MAKEINTRESOURCEW(number) : wideName.c_str();
    HRSRC found = FindResourceW(ProgramModule(), id, kind);
    if (!found) return std::nullopt;
    HGLOBAL loaded = LoadResource(ProgramModule(), found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return std::nullopt;
    return std::string_view(static_cast<const char*>(bytes), SizeofResource(ProgramModule(), found));
}

// One image of the program's icon group, the one the system finds best for the size.
HICON IconFromGroup(std::string_view group, int size) {
    auto* directory = reinterpret_cast<PBYTE>(const_cast<char*>(group.data()));
    int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    if (id == 0) return nullptr;
    HRSRC found = FindResourceW(ProgramModule(), MAKEINTRESOURCEW(id), RT_ICON);
    HGLOBAL loaded = found ? LoadResource(ProgramModule(), found) : nullptr;
    auto* bits = loaded ? static_cast<PBYTE>(LockResource(loaded)) : nullptr;
    if (!bits) return nullptr;
    return CreateIconFromResourceEx(bits, SizeofResource(ProgramModule(), found), TRUE, 0x00030000, size, size,
                                    LR_DEFAULTCOLOR);
}

// An icon at the system's two sizes, each from the group's own image of that size (a
// shared icon would be the first size loaded, scaled): the big one for the task
// switcher, the small one for title bars.
struct IconPair {
    HICON Big = nullptr;
    HICON Small = nullptr;

    static IconPair FromGroup(std::string_view group) {
        return {IconFromGroup(group, GetSystemMetrics(SM_CXICON)), IconFromGroup(group, GetSystemMetrics(SM_CXSMICON))};
    }
    void Release() {
        for (HICON icon : {Big, Small})
            if (icon) DestroyIcon(icon);
        *this = {};
    }
};

// Disables the program's shown and enabled windows but `except`, and returns them.
struct WindowSearch {
    HWND except;
    std::vector<HWND> found;
};
BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    if (window != search->except && IsWindowVisible(window) && IsWindowEnabled(window))
        search->found.push_back(window);
    return TRUE;
}
std::vector<HWND> DisableThreadWindows(HWND except) {
    WindowSearch search{except, {}};
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&search));
    for (HWND window : search.found) EnableWindow(window, FALSE);
    return search.found;
}

// The hidden application window: the program's presence for the system. Its text is
// the program's title; a close request to it is the main window's.
LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return GuardWindowProcedure([&]() -> LRESULT {
        switch (message) {
            case WM_CLOSE:
                if (Application) Application->HandleCloseRequest();
                return 0;
            case WM_ENDSESSION:
                if (wParam && Application) Application->HandleQuitRequest();
                return 0;
            default: return DefWindowProcW(window, message, wParam, lParam);
        }
    });
}

class Win32WidgetSet : public TPeerFactory<Win32Peers> {
public:
    Win32WidgetSet() {
        // Before the first window, which the system would otherwise scale as a picture.
        DeclareDpiAwareness();
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        InstallResourceFinder(FindProgramResource);
        if (std::optional<std::string_view> group = FindProgramResource(ResourceType::Icon, "MAINICON"))
            classIcons_ = IconPair::FromGroup(*group);
        RegisterWindowClasses(classIcons_.Big ? classIcons_.Big : LoadIconW(nullptr, IDI_APPLICATION), classIcons_.Small);

        WNDCLASSEXW application{};
        application.cbSize = sizeof(application);
        application.lpfnWndProc = ApplicationWindowProc;
        application.hInstance = ProgramModule();
        application.lpszClassName = kApplicationClass;
        RegisterClassExW(&application);
        std::wstring title = Widen(TitleFromProgramPath(ProgramFilePath()));
        applicationWindow_ = CreateWindowExW(0, kApplicationClass, title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                                             nullptr, ProgramModule(), nullptr);
    }

    ~Win32WidgetSet() override {
        if (applicationWindow_) DestroyWindow(applicationWindow_);
        applicationIcons_.Release();
        UnregisterClassW(kApplicationClass, ProgramModule());
        UnregisterWindowClasses();
        classIcons_.Release();
        ReleaseFonts();
        ReleaseDpiIcons();
        InstallResourceFinder(nullptr);
        ReleaseAccessibility();
        EndCom();
    }

    // Dispatches the messages that are waiting; when none is, waits for the next ones.
    // The wait returns for any message in the queue, also one that something else has
    // looked at without taking it, which WaitMessage would sleep through.
    void HandleMessage() override {
        if (!DispatchWaiting()) {
            MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            DispatchWaiting();
        }
    }

    void WakeUp() override { PostMessageW(applicationWindow_, WM_NULL, 0, 0); }

    std::string ProgramFilePath() const override {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length < path.size()) {
                path.resize(length);
                return Narrow(path);
            }
            path.resize(path.size() * 2);
        }
    }

    // The icon comes as the program's icon group directory, which this widget set's
    // resource finder returns; the system picks the image for each size from it.
    void SetApplicationIcon(std::string_view iconGroup) override {
        // The window lets go of the icons it had only once it has the new ones.
        IconPair previous = applicationIcons_;
        applicationIcons_ = IconPair::FromGroup(iconGroup);
        if (applicationIcons_.Big)
            SendMessageW(applicationWindow_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(applicationIcons_.Big));
        if (applicationIcons_.Small)
            SendMessageW(applicationWindow_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(applicationIcons_.Small));
        previous.Release();
    }

    // The system's own shell call, made once with the caller's arguments, but for the
    // address, which carries its scheme: the shell looks a bare name up as a file first
    // (in the working folder, beside the program, along PATH), and a program saved under
    // the site's name would be run instead of the browser. The core names the desktop
    // by no window; the shell is given the system's desktop window for it.
    std::intptr_t ShellOpen(DesktopWindow* parent, const char* operation, const std::string& url,
                            const char* parameters, const char* directory, int showCommand) override {
        // The shell is loaded at the first call, and COM, which the shell may use for what
        // it opens, started. Without the shell the call fails as a shell call does.
        static const auto shellExecute = SystemFunction<decltype(&::ShellExecuteA)>(L"shell32.dll", "ShellExecuteA");
        if (!shellExecute) return SE_ERR_DLLNOTFOUND;
        StartCom();
        ::HWND owner = parent ? reinterpret_cast<::HWND>(parent) : ::GetDesktopWindow();
        ::HINSTANCE result = shellExecute(owner, operation, url.c_str(), parameters, directory, showCommand);
        return reinterpret_cast<std::intptr_t>(result);
    }

    TDialogAnswer ShowErrorDialog(const std::string& caption, const std::string& text) override {
        // The text separates its lines with carriage returns alone; a message box
        // breaks lines at CR LF.
        std::wstring message;
        for (wchar_t c : Widen(text)) {
            message += c;
            if (c == L'\r') message += L'\n';
        }
        // Owned by the program's active window, over which it stays, and so without a
        // task bar button of its own; with none active, by the main window. Task-modal:
        // every window of the program is disabled while the box is up.
        ::HWND owner = GetActiveWindow();
        TForm* main = Application ? Application->MainForm() : nullptr;
        if (!owner && main && main->Peer() && IsWindowVisible(WindowOf(*main->Peer()))) owner = WindowOf(*main->Peer());
        std::vector<::HWND> disabled;
        if (owner) disabled = DisableThreadWindows(owner);
        int answer = MessageBoxW(owner, message.c_str(), Widen(caption).c_str(),
                                 MB_ICONERROR | MB_OKCANCEL | MB_TASKMODAL | MB_SETFOREGROUND);
        for (auto window = disabled.rbegin(); window != disabled.rend(); ++window) EnableWindow(*window, TRUE);
        return answer == IDOK ? TDialogAnswer::OK : TDialogAnswer::Cancel;
    }

private:
    // Returns whether any message was waiting.
    bool DispatchWaiting() {
        bool any = false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            if (message.message == WM_QUIT) {
                // Someone asked the thread to end; the program ends as when the
                // desktop asks it to.
                if (Application) Application->HandleQuitRequest();
                continue;
            }
            bool key = message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
                       message.message == WM_SYSKEYDOWN || message.message == WM_SYSKEYUP;
            if (key && ApplyKeyboardRules(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return any;
    }

    HWND applicationWindow_ = nullptr;
    // The window classes' icons, and the application window's.
    IconPair classIcons_;
    IconPair applicationIcons_;
};

}  // namespace

std::unique_ptr<IWidgetSet> CreateWidgetSet() { return std::make_unique<Win32WidgetSet>(); }

}  // namespace tk::win32

namespace tk {

std::unique_ptr<IWidgetSet> CreateNativeWidgetSet(const char*) { return win32::CreateWidgetSet(); }

}  // namespace tk

// The yardstick for the Windows program's start-up: a bare Win32 window, written with
// the plain API and nothing of ours. Its client area has the calendar's designed size
// and place, and it paints day 1's advice in the system's message font, which is what
// the calendar shows first; a frame with text is what bench/first_frame waits for.
//
// Two options add what the calendar has beyond a bare window, so that the figures show
// where its start-up goes:
//   --like-program  the program's system libraries and manifest: the common controls
//                   of version 6 activated from the same manifest, loaded and
//                   initialised (the program's one import beyond a bare window's);
//   --same-windows  with them, everything the calendar's window shows, made the way a
//                   plain Win32 program would make it: the calendar's ten native
//                   windows at their designed places, that is six raised panels of a
//                   class of its own (the two headers with their captions in the bold
//                   16-pixel face), the list box, the "?" button, the label and the
//                   splitter bar.

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "forms/day_texts.h"

namespace {


// The calendar's designed client area.
constexpr int kLeft = 322, kTop = 117, kWidth = 716, kHeight = 432;

std::wstring Wide(const char* utf8) {
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), length);
    text.resize(static_cast<size_t>(length > 0 ? length - 1 : 0));
    return text;
}

HFONT g_font = nullptr;
HFONT g_headerFont = nullptr;
std::wstring g_text;
bool g_sameWindows = false;

// What the program's start-up does with the system before its first window: the
// manifest's activation context, then the common controls it imports.
void LoadLikeProgram(HINSTANCE instance) {
    ACTCTXW context = {};
    context.cbSize = sizeof(context);
    context.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.hModule = instance;
    context.lpResourceName = MAKEINTRESOURCEW(2);
    HANDLE handle = CreateActCtxW(&context);
    ULONG_PTR cookie = 0;
    if (handle != INVALID_HANDLE_VALUE) ActivateActCtx(handle, &cookie);
    HMODULE comctl32 = LoadLibraryW(L"comctl32.dll");
    using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    if (auto init = reinterpret_cast<InitFunction>(
            reinterpret_cast<void*>(GetProcAddress(comctl32, "InitCommonControlsEx")))) {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        init(&controls);
    }
}

// A panel: a raised edge and, for a header, its caption centred inside in the bold face.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
    InflateRect(&client, -1, -1);
    wchar_t caption[64];
    int length = GetWindowTextW(window, caption, 64);
    if (length > 0) {
        HGDIOBJ old = SelectObject(dc, g_headerFont);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, caption, length, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    EndPaint(window, &paint);
    return 0;
}

HWND Child(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, RECT place, HWND parent,
           HFONT font) {
    HWND child = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                                 place.left, place.top, place.right, place.bottom, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

// A window class with the face colour for a background.
void RegisterFaceClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, LPCWSTR cursor) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, cursor);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
}

// The calendar's windows at their designed places (left, top, width, height).
void CreateSameWindows(HWND window, HINSTANCE instance) {
    RegisterFaceClass(instance, L"ReferencePanel", PanelProc, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    RegisterFaceClass(instance, L"ReferenceSplitter", DefWindowProcW, reinterpret_cast<LPCWSTR>(IDC_SIZEWE));

    const DWORD panel = WS_CLIPCHILDREN;
    HWND left = Child(L"ReferencePanel", L"", panel, 0, {0, 0, 170, kHeight}, window, g_font);
    Child(L"ReferencePanel", Wide("Декабрь 2011").c_str(), panel, 0, {1, 1, 168, 50}, left, g_headerFont);
    HWND days = Child(L"ReferencePanel", L"", panel, 0, {1, 51, 168, 380}, left, g_font);
    HWND list = Child(L"LISTBOX", L"", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                      WS_EX_CLIENTEDGE, {1, 1, 166, 378}, days, g_font);
    for (int day = 1; day <= 31; ++day)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(day).c_str()));
    Child(L"ReferenceSplitter", L"", 0, 0, {170, 0, 5, kHeight}, window, g_font);
    HWND right = Child(L"ReferencePanel", L"", panel, 0, {175, 0, 541, kHeight}, window, g_font);
    HWND header = Child(L"ReferencePanel", Wide("Описание").c_str(), panel, 0, {1, 1, 539, 50}, right, g_headerFont);
    Child(L"BUTTON", L"?", WS_TABSTOP | BS_PUSHBUTTON, 0, {511, 1, 27, 48}, header, g_headerFont);
    HWND body = Child(L"ReferencePanel", L"", panel, 0, {1, 51, 539, 380}, right, g_font);
    Child(L"STATIC", g_text.c_str(), SS_LEFT, 0, {1, 1, 537, 378}, body, g_font);
    SetFocus(list);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        if (g_sameWindows) break;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        client.left += 8;
        client.top += 8;
        HGDIOBJ old = SelectObject(dc, g_font);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, g_text.c_str(), static_cast<int>(g_text.size()), &client, DT_LEFT | DT_TOP | DT_WORDBREAK);
        SelectObject(dc, old);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
    std::string options = commandLine;
    g_sameWindows = options.find("--same-windows") != std::string::npos;
    if (g_sameWindows || options.find("--like-program") != std::string::npos) LoadLikeProgram(instance);
    g_text = Wide(kDayTexts[0]);
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    g_font = CreateFontIndirectW(&metrics.lfMessageFont);
    LOGFONTW header = metrics.lfMessageFont;
    header.lfHeight = -16;
    header.lfWeight = FW_BOLD;
    g_headerFont = CreateFontIndirectW(&header);

    RegisterFaceClass(instance, L"ReferenceWindow", WindowProc, reinterpret_cast<LPCWSTR>(IDC_ARROW));

    // The frame goes around the client area, which lies where the calendar's does.
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame = {kLeft, kTop, kLeft + kWidth, kTop + kHeight};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    HWND window = CreateWindowExW(0, L"ReferenceWindow", Wide("Грядолет на декабрь 2011").c_str(), style,
                                  frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                                  nullptr, nullptr, instance, nullptr);
    if (g_sameWindows) CreateSameWindows(window, instance);
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DeleteObject(g_font);
    DeleteObject(g_headerFont);
    return static_cast<int>(message.wParam);
}

#pragma once

// What the tests of the program on real Win32 windows share: the program started as its
// main module starts it, messages dispatched until the system has delivered what queued
// input causes, and input queued as if it came from the mouse and the keyboard.

#include <gtest/gtest.h>

#include "win32/win32_api.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "core/application.h"
#include "forms/frm_about.h"
#include "forms/frm_main.h"
#include "win32/win32_peers.h"
#include "win32/win32_widget_set.h"

namespace win32_test {

inline HWND Window(tk::TControl* control) { return tk::win32::WindowOf(*control->Peer()); }

inline std::string TextOf(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(length));
    return tk::win32::Narrow(text);
}

inline RECT ScreenRect(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

inline RECT ClientOnScreen(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

// What a window's text takes on one line in the window's own font.
inline RECT TextExtent(HWND window) {
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    std::wstring text = tk::win32::Widen(TextOf(window));
    RECT needed{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return needed;
}

// Calls `check` with each of the About window's labels, what its text needs on one line
// in its font, and the client area it has, under a trace of its text.
inline void ForEachAboutLabel(const std::function<void(tk::TLabel* label, RECT needed, RECT shown)>& check) {
    for (tk::TLabel* label : {FrmAbout->Label1, FrmAbout->Label2, FrmAbout->Label3}) {
        HWND window = Window(label);
        SCOPED_TRACE(TextOf(window));
        RECT shown;
        GetClientRect(window, &shown);
        check(label, TextExtent(window), shown);
    }
}

// A window's outer rectangle in its parent's client area.
inline RECT RectInParent(HWND window) {
    RECT rect = ScreenRect(window);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Dispatches messages through the application until none has come for a while; timers
// tick on meanwhile and do not count as news.
constexpr UINT kSystemTimer = 0x0118;
inline void Pump(DWORD quietMilliseconds = 40) {
    DWORD lastMessage = GetTickCount();
    for (;;) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (message.message != WM_TIMER && message.message != kSystemTimer) lastMessage = GetTickCount();
            tk::Application->HandleMessage();
            if (GetTickCount() - lastMessage > quietMilliseconds) return;
            continue;
        }
        if (GetTickCount() - lastMessage > quietMilliseconds) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

inline void SendMouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
}

inline void MoveMouse(HWND window, int x, int y) {
    POINT at{x, y};
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    SendMouse(MOUSEEVENTF_MOVE);
    Pump();
}

inline void Click(HWND window, int x, int y) {
    MoveMouse(window, x, y);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump();
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump();
}

// Clicks the middle of a list box's row, scrolled into view first where it is not.
inline void ClickListRow(HWND list, int row) {
    auto rowRect = [&] {
        RECT rect{};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
        return rect;
    };
    RECT client;
    GetClientRect(list, &client);
    RECT rect = rowRect();
    if (rect.top < 0 || rect.bottom > client.bottom) {
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
        rect = rowRect();
    }
    Click(list, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

inline void ClickCentre(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    Click(window, client.right / 2, client.bottom / 2);
}

inline void PressKey(WORD key) {
    INPUT input[2]{};
    for (INPUT& one : input) {
        one.type = INPUT_KEYBOARD;
        one.ki.wVk = key;
    }
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
    Pump();
}

inline void SendKey(WORD key, bool release) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof(input));
}

inline void PressWith(WORD modifier, WORD key) {
    SendKey(modifier, false);
    PressKey(key);
    SendKey(modifier, true);
    Pump();
}

// Types text as a keyboard that sends characters (an input method) does; "\n" is the
// Enter key.
inline void Type(const std::wstring& text) {
    for (wchar_t c : text) {
        if (c == L'\n') {
            PressKey(VK_RETURN);
            continue;
        }
        INPUT input[2]{};
        for (INPUT& one : input) {
            one.type = INPUT_KEYBOARD;
            one.ki.wScan = c;
            one.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, input, sizeof(INPUT));
    }
    Pump();
}

// Runs `action` from a timer once the About window's modal loop runs, since the test's
// own code waits behind the click that opened it.
inline std::function<void()>& PendingAction() {
    static std::function<void()> action;
    return action;
}
inline void CALLBACK RunPendingAction(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!FrmAbout || !FrmAbout->Modal() || !PendingAction()) return;
    KillTimer(nullptr, timer);
    std::function<void()> action = std::move(PendingAction());
    PendingAction() = nullptr;
    action();
}
inline void WhileAboutIsOpen(std::function<void()> action) {
    PendingAction() = std::move(action);
    SetTimer(nullptr, 0, 10, RunPendingAction);
}

// Opens the About window with `open` and runs `step` inside its modal loop once the
// window is shown, modal and active. The step is meant to close the window; when it
// leaves the window open, or the window never comes up, the test fails and the loop is
// ended here, so that `open` always returns. Returns whether the step ran.
inline bool RunWhileAboutIsOpen(const std::function<void()>& open, const std::function<void()>& step) {
    static std::function<void()> pending;
    static DWORD deadline = 0;
    struct Tick {
        static void CALLBACK Run(HWND, UINT, UINT_PTR timer, DWORD) {
            if (!pending || !FrmAbout || !FrmAbout->Modal()) return;
            HWND about = FrmAbout->Peer() ? Window(FrmAbout) : nullptr;
            if (!about || !IsWindowVisible(about) || GetActiveWindow() != about) {
                if (static_cast<LONG>(GetTickCount() - deadline) > 0) {
                    ADD_FAILURE() << "the About window was shown but never became the active modal window";
                    pending = nullptr;
                    KillTimer(nullptr, timer);
                    FrmAbout->SetModalResult(tk::mrCancel);
                }
                return;
            }
            KillTimer(nullptr, timer);
            std::function<void()> action = std::move(pending);
            pending = nullptr;
            action();
            if (FrmAbout->Modal() && FrmAbout->ModalResult() == tk::mrNone) {
                ADD_FAILURE() << "the About window is still open after the step";
                FrmAbout->SetModalResult(tk::mrCancel);
            }
        }
    };
    bool ran = false;
    pending = [&] {
        ran = true;
        step();
    };
    deadline = GetTickCount() + 5000;
    UINT_PTR timer = SetTimer(nullptr, 0, 10, Tick::Run);
    open();
    if (pending) {
        pending = nullptr;
        KillTimer(nullptr, timer);
    }
    // What closing left queued, the calendar's activation among it, is delivered now, as
    // the program's own loop would deliver it before anything else happens.
    Pump();
    return ran;
}

// The program as its main module starts it, up to the event loop, which the tests run
// pass by pass instead.
inline void StartProgram(std::unique_ptr<tk::TPlatform>& platform) {
    platform = std::make_unique<tk::TPlatform>(tk::win32::CreateWidgetSet());
    tk::RequireDerivedFormResource = true;
    tk::Application->Initialize();
    tk::Application->CreateForm(FrmMain);
    tk::Application->CreateForm(FrmAbout);
    FrmMain->Show();
    Pump(100);
}
inline void EndProgram(std::unique_ptr<tk::TPlatform>& platform) {
    platform.reset();
    FrmMain = nullptr;
    FrmAbout = nullptr;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { StartProgram(platform_); }
    void TearDown() override { EndProgram(platform_); }

    std::unique_ptr<tk::TPlatform> platform_;
};

}  // namespace win32_test

// The program on the Win32 widget set: real windows and native controls, driven with
// input that the system queues as if it came from the mouse and the keyboard, and
// checked through what the system reports of its windows.

#include <gtest/gtest.h>

#include "win32/win32_api.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/resources.h"
#include "forms/frm_about.h"
#include "forms/frm_main.h"
#include "win32/win32_peers.h"
#include "win32/win32_widget_set.h"

namespace {

const std::array<std::string, 31> kDays = {
#include "forms/frm_main_days.inc"
};

HWND Window(tk::TControl* control) { return tk::win32::WindowOf(*control->Peer()); }

std::string TextOf(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(length));
    return tk::win32::Narrow(text);
}

RECT ScreenRect(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

RECT ClientOnScreen(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

// Dispatches messages through the application until none has come for a while: the
// system delivers queued input and what it causes over several passes. Timers tick on
// meanwhile, the tests' own and the system's (a caret's blinking, the tracking of the
// mouse over a button), and do not count as news.
constexpr UINT kSystemTimer = 0x0118;
void Pump(DWORD quietMilliseconds = 40) {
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

void SendMouse(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
}

void MoveMouse(HWND window, int x, int y) {
    POINT at{x, y};
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    SendMouse(MOUSEEVENTF_MOVE);
    Pump();
}

// A left click at a point of the window's client area.
void Click(HWND window, int x, int y) {
    MoveMouse(window, x, y);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump();
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump();
}

void ClickCentre(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    Click(window, client.right / 2, client.bottom / 2);
}

void SendKey(WORD key, bool release) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof(input));
}

void PressKey(WORD key) {
    SendKey(key, false);
    SendKey(key, true);
    Pump();
}

void PressWith(WORD modifier, WORD key) {
    SendKey(modifier, false);
    PressKey(key);
    SendKey(modifier, true);
    Pump();
}

void Type(const std::wstring& text) {
    for (wchar_t c : text) {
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

// Runs `action` once the application is inside the modal loop of the About window:
// the action runs from a timer that the loop dispatches, since the test's own code
// waits behind the click that opened the window.
std::function<void()> pendingAction;
void CALLBACK RunPendingAction(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!FrmAbout || !FrmAbout->Modal() || !pendingAction) return;
    KillTimer(nullptr, timer);
    std::function<void()> action = std::move(pendingAction);
    pendingAction = nullptr;
    action();
}
void WhileAboutIsOpen(std::function<void()> action) {
    pendingAction = std::move(action);
    SetTimer(nullptr, 0, 10, RunPendingAction);
}

// The same for the error dialog, which runs a modal loop of the system's own.
std::function<void(HWND)> pendingAnswer;
void CALLBACK AnswerErrorDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = FindWindowW(L"#32770", nullptr);
    if (!dialog || !IsWindowVisible(dialog) || !pendingAnswer) return;
    KillTimer(nullptr, timer);
    std::function<void(HWND)> answer = std::move(pendingAnswer);
    pendingAnswer = nullptr;
    answer(dialog);
}
void WhenErrorDialogShows(std::function<void(HWND)> answer) {
    pendingAnswer = std::move(answer);
    SetTimer(nullptr, 0, 10, AnswerErrorDialog);
}

// The program as its main module starts it, up to the event loop, which the tests run
// pass by pass instead.
class Win32Program : public ::testing::Test {
protected:
    void SetUp() override {
        platform_ = std::make_unique<tk::TPlatform>(tk::win32::CreateWidgetSet());
        tk::RequireDerivedFormResource = true;
        tk::Application->Initialize();
        tk::Application->CreateForm(FrmMain);
        tk::Application->CreateForm(FrmAbout);
        FrmMain->Show();
        Pump(100);
        list_ = Window(FrmMain->ListBoxLeft);
        label_ = Window(FrmMain->LblContent);
    }
    void TearDown() override {
        platform_.reset();
        FrmMain = nullptr;
        FrmAbout = nullptr;
    }

    int SelectedRow() const { return static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0)); }
    RECT RowRect(int row) const {
        RECT rect{};
        SendMessageW(list_, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
        return rect;
    }
    void ClickRow(int row) {
        SendMessageW(list_, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
        RECT rect = RowRect(row);
        Click(list_, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    HWND AboutWindow() const { return Window(FrmAbout); }

    std::unique_ptr<tk::TPlatform> platform_;
    HWND list_ = nullptr;
    HWND label_ = nullptr;
};

TEST_F(Win32Program, StartsWithTheCalendarAloneAtItsDesignedPlaceShowingDayOne) {
    HWND main = Window(FrmMain);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_FALSE(IsWindowVisible(AboutWindow()));
    EXPECT_EQ(TextOf(main), "Грядолет на декабрь 2011");

    // The designed bounds are the client area's; the frame lies outside them.
    RECT client = ClientOnScreen(main);
    EXPECT_EQ(client.left, 322);
    EXPECT_EQ(client.top, 117);
    EXPECT_EQ(client.right - client.left, 716);
    EXPECT_EQ(client.bottom - client.top, 432);
    RECT frame = ScreenRect(main);
    EXPECT_LT(frame.top, client.top);

    EXPECT_EQ(SendMessageW(list_, LB_GETCOUNT, 0, 0), 31);
    wchar_t row[8] = {};
    SendMessageW(list_, LB_GETTEXT, 30, reinterpret_cast<LPARAM>(row));
    EXPECT_EQ(tk::win32::Narrow(row), "31");
    EXPECT_EQ(SelectedRow(), -1);
    EXPECT_EQ(TextOf(label_), kDays[0]);
    EXPECT_EQ(GetFocus(), list_);
    EXPECT_EQ(TextOf(Window(FrmMain->Panel3)), "Декабрь 2011");

    // The vertical scroll bar shows exactly when the 31 rows do not fit the list, which
    // depends on the system's font.
    RECT listClient;
    GetClientRect(list_, &listClient);
    int rowHeight = static_cast<int>(SendMessageW(list_, LB_GETITEMHEIGHT, 0, 0));
    bool overflows = 31 * rowHeight > listClient.bottom;
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof(bar);
    ASSERT_TRUE(GetScrollBarInfo(list_, OBJID_VSCROLL, &bar));
    EXPECT_EQ(!(bar.rgstate[0] & STATE_SYSTEM_INVISIBLE), overflows) << "rows of " << rowHeight << " pixels";

    // The window class carries the program's icon from its own resources, not the
    // system's default one.
    int iconSize = GetSystemMetrics(SM_CXICON);
    HANDLE programIcon = LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, iconSize, iconSize, LR_SHARED);
    ASSERT_NE(programIcon, nullptr);
    EXPECT_EQ(reinterpret_cast<HANDLE>(GetClassLongPtrW(main, GCLP_HICON)), programIcon);
    EXPECT_TRUE(tk::FindResource(tk::ResourceType::Manifest, "1").has_value());
}

TEST_F(Win32Program, TheMouseAndTheKeysSelectDaysAndTheClickRuleHolds) {
    int clicks = 0;
    tk::TNotifyEvent original = FrmMain->ListBoxLeft->OnClick;
    FrmMain->ListBoxLeft->OnClick = [&](tk::TObject* sender) {
        ++clicks;
        original(sender);
    };

    // Pressing Down with nothing selected selects a row; more keys follow at once.
    PressKey(VK_DOWN);
    EXPECT_NE(SelectedRow(), -1);
    int first = SelectedRow();
    EXPECT_EQ(TextOf(label_), kDays[static_cast<size_t>(first)]);
    PressKey(VK_DOWN);
    EXPECT_EQ(SelectedRow(), first + 1);
    EXPECT_EQ(TextOf(label_), kDays[static_cast<size_t>(first + 1)]);
    PressKey(VK_END);
    EXPECT_EQ(TextOf(label_), kDays[30]);
    PressKey(VK_HOME);
    EXPECT_EQ(TextOf(label_), kDays[0]);

    // A click that changes the row runs the handler once, for the change; a click on
    // the selected row runs it once, as a click.
    clicks = 0;
    ClickRow(9);
    EXPECT_EQ(SelectedRow(), 9);
    EXPECT_EQ(TextOf(label_).rfind("Полнолуние.", 0), 0u);
    EXPECT_EQ(clicks, 1);
    ClickRow(9);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(SelectedRow(), 9);
    ClickRow(23);
    EXPECT_EQ(TextOf(label_).rfind("Новолуние.", 0), 0u);
    EXPECT_EQ(clicks, 3);

    // Tab goes to the "?" button and back; arrow keys on the button move the focus on.
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), Window(FrmMain->Button1));
    PressWith(VK_SHIFT, VK_TAB);
    EXPECT_EQ(GetFocus(), list_);
    PressKey(VK_TAB);
    PressKey(VK_RIGHT);
    EXPECT_EQ(GetFocus(), list_);
    EXPECT_EQ(TextOf(label_).rfind("Новолуние.", 0), 0u);
}

TEST_F(Win32Program, TheSplitterDragsTheLeftPaneSnapsBelowThirtyAndKeepsThirtyOnTheRight) {
    HWND splitter = Window(FrmMain->Splitter1);
    HWND leftPane = Window(FrmMain->Panel1);
    auto paneWidth = [&] {
        RECT rect = ScreenRect(leftPane);
        return static_cast<int>(rect.right - rect.left);
    };
    ASSERT_EQ(paneWidth(), 170);

    MoveMouse(splitter, 2, 100);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump();
    MoveMouse(splitter, 2 + 50, 100);
    EXPECT_EQ(paneWidth(), 220);
    EXPECT_EQ(FrmMain->Panel1->Width(), 220);
    // Far to the left: below 30 the pane collapses to one pixel.
    MoveMouse(Window(FrmMain), 20, 100);
    EXPECT_EQ(paneWidth(), 1);
    // Far to the right, past the window: the right pane keeps 30 pixels.
    MoveMouse(Window(FrmMain), 900, 100);
    EXPECT_EQ(FrmMain->Panel2->Width(), 30);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump();
    EXPECT_EQ(paneWidth(), FrmMain->Panel1->Width());
    EXPECT_NE(GetCapture(), splitter);
}

TEST_F(Win32Program, ResizingTheWindowLaysItOutAgain) {
    HWND main = Window(FrmMain);
    RECT frame = ScreenRect(main);
    SetWindowPos(main, nullptr, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 60,
                 SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(FrmMain->Width(), 816);
    EXPECT_EQ(FrmMain->Height(), 492);
    RECT right = ScreenRect(Window(FrmMain->Panel2));
    EXPECT_EQ(right.right - right.left, 816 - 175);
    RECT button = ScreenRect(Window(FrmMain->Button1));
    EXPECT_EQ(button.right - button.left, 27);
    RECT left = ScreenRect(Window(FrmMain->Panel1));
    EXPECT_EQ(left.bottom - left.top, 492);
}

TEST_F(Win32Program, TheAboutWindowsLabelsTakeTheSizeOfTheirTextInTheirFont) {
    for (tk::TLabel* label : {FrmAbout->Label1, FrmAbout->Label2, FrmAbout->Label3}) {
        HWND window = Window(label);
        SCOPED_TRACE(TextOf(window));
        HDC dc = GetDC(window);
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
        std::wstring text = tk::win32::Widen(TextOf(window));
        RECT needed{0, 0, 0, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        ReleaseDC(window, dc);
        RECT client;
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, needed.right);
        EXPECT_EQ(client.bottom, needed.bottom);
        EXPECT_EQ(label->Width(), needed.right);
    }
    LOGFONTW title{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Window(FrmAbout->Label1), WM_GETFONT, 0, 0)), sizeof(title), &title);
    EXPECT_EQ(title.lfHeight, -15);
    EXPECT_EQ(title.lfWeight, FW_BOLD);
    EXPECT_EQ(TextOf(Window(FrmAbout->Label3)), "www.example.com");
}

TEST_F(Win32Program, TheAboutWindowIsModalCentredAndClosesEachWay) {
    HWND main = Window(FrmMain);
    HWND about = AboutWindow();
    HWND ok = Window(FrmAbout->Button1);
    HWND memo = Window(FrmAbout->Memo1);
    ClickRow(4);
    ASSERT_EQ(SelectedRow(), 4);

    // The ways to close it: a click on OK, Enter on OK, the close command of the
    // title bar; Escape does nothing.
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"a click on OK", [&] { ClickCentre(ok); }},
        {"Enter on OK", [&] { PressKey(VK_RETURN); }},
        {"the close command", [&] {
             PostMessageW(about, WM_SYSCOMMAND, SC_CLOSE, 0);
             Pump();
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        bool ran = false;
        WhileAboutIsOpen([&] {
            ran = true;
            EXPECT_TRUE(IsWindowVisible(about));
            EXPECT_FALSE(IsWindowEnabled(main));
            EXPECT_EQ(GetActiveWindow(), about);
            EXPECT_EQ(GetFocus(), ok);
            EXPECT_EQ(TextOf(about), "О программе");
            EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrW(about, GWLP_HWNDPARENT)), main);
            RECT client = ClientOnScreen(about);
            EXPECT_EQ(client.left, 322 + (716 - 336) / 2);
            EXPECT_EQ(client.top, 117 + (432 - 240) / 2);
            EXPECT_EQ(client.right - client.left, 336);

            // The calendar takes no clicks meanwhile, and Escape is bound to nothing.
            ClickRow(20);
            EXPECT_EQ(SelectedRow(), 4);
            PressKey(VK_ESCAPE);
            EXPECT_TRUE(IsWindowVisible(about));

            way.close();
        });
        ClickCentre(Window(FrmMain->Button1));
        Pump();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(IsWindowVisible(about));
        EXPECT_TRUE(IsWindowEnabled(main));
        EXPECT_EQ(GetActiveWindow(), main);
        EXPECT_EQ(SelectedRow(), 4);
        EXPECT_EQ(TextOf(label_), kDays[4]);
        EXPECT_TRUE(tk::Application->MainForm() == FrmMain && !tk::Application->Terminated());
    }

    // Text typed into the memo and the focus it had are both there at the next opening.
    WhileAboutIsOpen([&] {
        ClickCentre(memo);
        PressWith(VK_CONTROL, VK_END);
        Type(L"\nЗаметка");
        PostMessageW(about, WM_CLOSE, 0, 0);
        Pump();
    });
    ClickCentre(Window(FrmMain->Button1));
    WhileAboutIsOpen([&] {
        EXPECT_EQ(GetFocus(), memo);
        EXPECT_NE(TextOf(memo).find("релиз\r\nЗаметка"), std::string::npos);
        EXPECT_EQ(FrmAbout->Memo1->Lines().Count(), 7);
        EXPECT_EQ(FrmAbout->Memo1->Lines()[6], "Заметка");
        PressKey(VK_TAB);
        EXPECT_EQ(GetFocus(), ok);
        PressKey(VK_RETURN);
    });
    ClickCentre(Window(FrmMain->Button1));
    EXPECT_FALSE(IsWindowVisible(about));
}

// The memo's styles are fixed when its native edit is created: it wraps long lines at
// its width and has no scroll bars. Escape with the memo focused leaves the window open.
TEST_F(Win32Program, TheMemoWrapsHasNoScrollBarsAndEscapeInItLeavesTheWindowOpen) {
    HWND memo = Window(FrmAbout->Memo1);
    HWND about = AboutWindow();
    bool ran = false;
    WhileAboutIsOpen([&] {
        ran = true;
        LONG style = GetWindowLongW(memo, GWL_STYLE);
        EXPECT_TRUE(style & ES_MULTILINE);
        EXPECT_TRUE(style & ES_WANTRETURN);
        EXPECT_FALSE(style & ES_AUTOHSCROLL) << "an edit that scrolls sideways does not wrap";
        EXPECT_FALSE(style & WS_HSCROLL);
        EXPECT_FALSE(style & WS_VSCROLL);

        ClickCentre(memo);
        ASSERT_EQ(GetFocus(), memo);
        PressWith(VK_CONTROL, VK_END);
        int linesBefore = static_cast<int>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0));
        std::wstring longLine = L"\n";
        for (int i = 0; i < 30; ++i) longLine += L"слово ";
        Type(longLine);
        int linesAfter = static_cast<int>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0));
        EXPECT_GE(linesAfter, linesBefore + 3) << "the long line wraps into several";
        for (int i = 0; i < 20; ++i) PressKey(VK_RETURN);
        SCROLLBARINFO bar{};
        bar.cbSize = sizeof(bar);
        if (GetScrollBarInfo(memo, OBJID_VSCROLL, &bar)) {
            EXPECT_TRUE(bar.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE))
                << "no vertical scroll bar, however many lines";
        }
        EXPECT_FALSE(GetWindowLongW(memo, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));

        std::string text = TextOf(memo);
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(IsWindowVisible(about)) << "Escape in the memo leaves the window open";
        EXPECT_EQ(FrmAbout->ModalResult(), tk::mrNone);
        EXPECT_EQ(TextOf(memo), text) << "and types nothing";
        PostMessageW(about, WM_CLOSE, 0, 0);
        Pump();
    });
    ClickCentre(Window(FrmMain->Button1));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(IsWindowVisible(about));
}

TEST_F(Win32Program, TheAddressIsNotUnderlined) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Window(FrmAbout->Label3), WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_EQ(font.lfUnderline, 0);
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
}

// Closing step 4: when the user switched to another program while the About window was
// open, closing it leaves that program's window active.
TEST_F(Win32Program, ClosingTheAboutWindowAfterASwitchLeavesTheOtherWindowActive) {
    WNDCLASSW other{};
    other.lpfnWndProc = DefWindowProcW;
    other.hInstance = GetModuleHandleW(nullptr);
    other.lpszClassName = L"AnotherProgram";
    RegisterClassW(&other);
    HWND otherWindow = CreateWindowExW(0, L"AnotherProgram", L"another program", WS_OVERLAPPEDWINDOW, 20, 20, 200, 100,
                                       nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(otherWindow, nullptr);
    HWND about = AboutWindow();
    HWND main = Window(FrmMain);
    bool switched = false;
    WhileAboutIsOpen([&] {
        ShowWindow(otherWindow, SW_SHOW);
        SetForegroundWindow(otherWindow);
        Pump();
        switched = GetForegroundWindow() == otherWindow;
        PostMessageW(about, WM_CLOSE, 0, 0);  // As the task bar's close command does.
        Pump();
    });
    ClickCentre(Window(FrmMain->Button1));
    Pump(100);
    EXPECT_TRUE(switched);
    EXPECT_FALSE(IsWindowVisible(about));
    EXPECT_TRUE(IsWindowEnabled(main)) << "the calendar is usable again";
    EXPECT_EQ(GetForegroundWindow(), otherWindow) << "the calendar did not take the activation back";
    EXPECT_NE(GetActiveWindow(), main);
    DestroyWindow(otherWindow);
    UnregisterClassW(L"AnotherProgram", GetModuleHandleW(nullptr));
}

// A panel's caption is drawn inside its bevel and never over it: at the narrowest widths
// the splitter allows, the panels whose captions are meant to stay hidden show exactly
// the pixels they show without a caption, and the headers' bevels stay whole.
TEST_F(Win32Program, PanelCaptionsStayInsideTheirBevelsAtTheNarrowestWidths) {
    // Whether the caption leaves every pixel of the panel as it is without it (with
    // `ringOnly`, every pixel of its bevel), read back with the children drawn in.
    auto captionInvisible = [](tk::TPanel* panel, bool ringOnly) {
        HWND window = Window(panel);
        auto pixels = [&] {
            UpdateWindow(GetAncestor(window, GA_ROOT));
            RECT client;
            GetClientRect(window, &client);
            std::vector<COLORREF> read;
            HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
            tk::TRect inside = panel->ClientRect();
            for (int y = 0; y < client.bottom; ++y)
                for (int x = 0; x < client.right; ++x) {
                    bool inBevel = x < inside.Left || y < inside.Top || x >= inside.Left + inside.Width ||
                                   y >= inside.Top + inside.Height;
                    if (inBevel || !ringOnly) read.push_back(GetPixel(dc, x, y));
                }
            ReleaseDC(window, dc);
            return read;
        };
        std::string caption = panel->Caption();
        std::vector<COLORREF> with = pixels();
        panel->SetCaption("");
        std::vector<COLORREF> without = pixels();
        panel->SetCaption(caption);
        pixels();
        EXPECT_FALSE(with.empty());
        EXPECT_EQ(std::count(with.begin(), with.end(), CLR_INVALID), 0) << "every pixel could be read";
        return with == without;
    };
    HWND splitter = Window(FrmMain->Splitter1);
    MoveMouse(splitter, 2, 100);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump();
    MoveMouse(Window(FrmMain), 20, 100);
    ASSERT_EQ(FrmMain->Panel1->Width(), 1);
    EXPECT_TRUE(captionInvisible(FrmMain->Panel1, false)) << "\"Panel1\" collapsed to 1 pixel";
    // The drag started 2 pixels into the bar, which stands at the pane's right edge.
    MoveMouse(Window(FrmMain), 30 + 2, 100);
    ASSERT_EQ(FrmMain->Panel1->Width(), 30);
    EXPECT_TRUE(captionInvisible(FrmMain->Panel1, false)) << "\"Panel1\" at 30 pixels";
    EXPECT_TRUE(captionInvisible(FrmMain->Panel3, true)) << "the left header at 30 pixels";
    MoveMouse(Window(FrmMain), 900, 100);
    ASSERT_EQ(FrmMain->Panel2->Width(), 30);
    EXPECT_TRUE(captionInvisible(FrmMain->Panel2, false)) << "\"Panel2\" at 30 pixels";
    EXPECT_TRUE(captionInvisible(FrmMain->Panel4, true)) << "the right header at 30 pixels";
    EXPECT_FALSE(captionInvisible(FrmMain->Panel3, false)) << "the left header's caption shows inside its bevel";
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump();
}

TEST_F(Win32Program, AnExceptionInAHandlerShowsTheErrorDialogOkGoesOnCancelEnds) {
    FrmMain->ListBoxLeft->OnClick = [](tk::TObject*) { throw std::runtime_error("Row handler failed"); };
    std::string caption;
    std::string text;
    WhenErrorDialogShows([&](HWND dialog) {
        caption = TextOf(dialog);
        text = TextOf(GetDlgItem(dialog, 0xFFFF));
        // The message box shows the system's error icon in its icon control.
        constexpr int kIconControl = 0x0440;
        EXPECT_EQ(reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, kIconControl, STM_GETICON, 0, 0)),
                  LoadIconW(nullptr, IDI_ERROR));
        ClickCentre(GetDlgItem(dialog, IDOK));
    });
    ClickRow(2);
    EXPECT_EQ(caption, "win32_program_tests");
    EXPECT_EQ(text.rfind("Row handler failed.", 0), 0u);
    EXPECT_NE(text.find("Press OK to ignore and risk data corruption."), std::string::npos);
    EXPECT_FALSE(tk::Application->Terminated());
    EXPECT_TRUE(IsWindowEnabled(Window(FrmMain)));

    WhenErrorDialogShows([&](HWND dialog) { ClickCentre(GetDlgItem(dialog, IDCANCEL)); });
    ClickRow(3);
    EXPECT_TRUE(tk::Application->Terminated());
    EXPECT_EQ(tk::Application->ExitCode(), 1);
}

// Cancel for an exception inside the About window's modal loop halts the program where
// it stands: the loop ends without its closing steps, so the calendar is neither enabled
// nor activated again, and the code after ShowModal does not run.
TEST_F(Win32Program, CancelInsideTheAboutWindowHaltsWithoutGivingTheCalendarBack) {
    HWND main = Window(FrmMain);
    HWND about = AboutWindow();
    FrmAbout->Label3->OnClick = [](tk::TObject*) { throw std::runtime_error("Address failed"); };
    tk::TNotifyEvent original = FrmMain->Button1->OnClick;
    bool callerWentOn = false;
    FrmMain->Button1->OnClick = [&](tk::TObject* sender) {
        original(sender);
        callerWentOn = true;
    };
    bool answered = false;
    WhileAboutIsOpen([&] {
        WhenErrorDialogShows([&](HWND dialog) {
            answered = true;
            ClickCentre(GetDlgItem(dialog, IDCANCEL));
        });
        ClickCentre(Window(FrmAbout->Label3));
    });
    ClickCentre(Window(FrmMain->Button1));
    Pump(100);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(tk::Application->Terminated());
    EXPECT_EQ(tk::Application->ExitCode(), 1);
    EXPECT_FALSE(callerWentOn);
    EXPECT_FALSE(IsWindowEnabled(main)) << "the calendar was not enabled again";
    EXPECT_NE(GetActiveWindow(), main) << "nor activated";
    EXPECT_TRUE(IsWindowVisible(about)) << "the About window goes only with the program";
}

// A close request to the hidden application window is the main window's.
class CloseRequest : public Win32Program, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseRequest, EndsTheProgram) {
    HWND target = GetParam() ? FindWindowW(L"TkApplication", nullptr) : Window(FrmMain);
    ASSERT_NE(target, nullptr);
    if (GetParam()) {
        EXPECT_FALSE(IsWindowVisible(target));
        DWORD process = 0;
        GetWindowThreadProcessId(target, &process);
        ASSERT_EQ(process, GetCurrentProcessId());
        EXPECT_EQ(TextOf(target), "win32_program_tests");
    }
    PostMessageW(target, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_TRUE(tk::Application->Terminated());
    EXPECT_EQ(tk::Application->ExitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(ToTheMainWindowOrTheApplicationWindow, CloseRequest, ::testing::Bool());

}  // namespace

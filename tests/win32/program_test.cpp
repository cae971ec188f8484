// The program on the Win32 widget set: real windows and native controls, driven with
// input that the system queues as if it came from the mouse and the keyboard, and
// checked through what the system reports of its windows. What a user does with the
// windows is in the scenarios shared with the Qt tests (tests/scenarios); here is what
// is the system's own: frames, icons, fonts, styles, pixels, messages, the error dialog
// and the shell.

#include <gtest/gtest.h>

#include "win32/win32_api.h"

#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cwctype>
#include <set>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/application.h"
#include "core/resources.h"
#include "forms/frm_about.h"
#include "forms/frm_main.h"
#include "forms/web_site.h"
#include "win32/win32_peers.h"
#include "win32/win32_system_libraries.h"
#include "win32/win32_widget_set.h"
#include "win32_test_support.h"

// tk::ShellExecuteA with the desktop, no parameters or directory and SW_SHOWNORMAL
// (shell_call.cpp).
std::intptr_t CallShell(const char* operation, const char* file);

namespace {

using namespace win32_test;

// A Linux path as Wine shows it to Windows programs, under its drive Z:.
std::wstring FromUnixPath(const std::string& path) {
    std::wstring windows = L"Z:" + tk::win32::Widen(path);
    std::replace(windows.begin(), windows.end(), L'/', L'\\');
    return windows;
}

// Runs `answer` once the error dialog shows: the dialog runs a modal loop of the
// system's own, and the test's code waits behind what raised it.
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

// The format of a bitmap of 32-bit pixels, the top row first.
BITMAPINFO TopDownFormat(int width, int height) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    return format;
}

// An icon's picture, its size and its colour pixels.
struct IconPicture {
    int size = 0;
    std::vector<uint32_t> pixels;
};
IconPicture PictureOf(HICON icon, bool destroy = false) {
    IconPicture picture;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return picture;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    picture.size = bitmap.bmWidth;
    BITMAPINFO format = TopDownFormat(bitmap.bmWidth, bitmap.bmHeight);
    picture.pixels.resize(static_cast<size_t>(bitmap.bmWidth) * static_cast<size_t>(bitmap.bmHeight));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), picture.pixels.data(), &format,
              DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (destroy) DestroyIcon(icon);
    return picture;
}
// One image of the program's icon group, by its id, made into an icon as it is.
HICON IconFromImage(WORD id, int size) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_ICON);
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    auto* bits = loaded ? static_cast<PBYTE>(LockResource(loaded)) : nullptr;
    if (!bits) return nullptr;
    return CreateIconFromResourceEx(bits, SizeofResource(nullptr, found), TRUE, 0x00030000, size, size,
                                    LR_DEFAULTCOLOR);
}

// The started program, with the day list and the description at hand.
class Win32Program : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        list_ = Window(FrmMain->ListBoxLeft);
        label_ = Window(FrmMain->LblContent);
    }

    void ClickRow(int row) { ClickListRow(list_, row); }
    HWND AboutWindow() const { return Window(FrmAbout); }
    // Opens the About window once and closes it, as the user does: its native windows are
    // made at its first showing and kept from then on.
    void MakeAboutWindows() {
        WhileAboutIsOpen([this] {
            PostMessageW(AboutWindow(), WM_CLOSE, 0, 0);
            Pump();
        });
        ClickCentre(Window(FrmMain->Button1));
        Pump();
        ASSERT_NE(FrmAbout->Peer(), nullptr);
        ASSERT_FALSE(IsWindowVisible(AboutWindow()));
    }

    HWND list_ = nullptr;
    HWND label_ = nullptr;
};

// What the user meets at the start is the shared scenario's; here what the system
// reports of it in a way of its own: the frame around the designed client area, the
// header's caption as window text, no window of the About window's title yet.
TEST_F(Win32Program, StartsWithItsFrameItsIconsAndAScrollBarOnlyWhereTheRowsOverflow) {
    HWND main = Window(FrmMain);
    EXPECT_EQ(FindWindowW(nullptr, L"О программе"), nullptr);
    RECT client = ClientOnScreen(main);
    RECT frame = ScreenRect(main);
    EXPECT_LT(frame.top, client.top) << "the frame lies outside the designed bounds";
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
    // system's default one: MAINICON's own images of the two sizes, the small one not
    // the large one scaled down.
    const int imageSizes[] = {256, 128, 64, 48, 32, 16};  // image ids 1 to 6
    for (auto [classIndex, metric] : {std::pair{GCLP_HICON, SM_CXICON}, std::pair{GCLP_HICONSM, SM_CXSMICON}}) {
        int size = GetSystemMetrics(metric);
        SCOPED_TRACE(size);
        auto image = std::find(std::begin(imageSizes), std::end(imageSizes), size);
        ASSERT_NE(image, std::end(imageSizes)) << "MAINICON has an image of the system's size";
        IconPicture shown = PictureOf(reinterpret_cast<HICON>(GetClassLongPtrW(main, classIndex)));
        IconPicture own = PictureOf(IconFromImage(static_cast<WORD>(image - std::begin(imageSizes) + 1), size), true);
        EXPECT_EQ(shown.size, size);
        EXPECT_EQ(shown.pixels, own.pixels);
    }
    EXPECT_TRUE(tk::FindResource(tk::ResourceType::Manifest, "1").has_value());
}

// The drags themselves are the shared scenarios'; the splitter holds the system's mouse
// capture from the press to the release, and no longer.
TEST_F(Win32Program, TheSplitterHoldsTheMouseCaptureFromThePressToTheRelease) {
    HWND splitter = Window(FrmMain->Splitter1);
    MoveMouse(splitter, 2, 100);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump();
    EXPECT_EQ(GetCapture(), splitter);
    MoveMouse(Window(FrmMain), 900, 100);
    EXPECT_EQ(GetCapture(), splitter) << "past the window too";
    EXPECT_EQ(FrmMain->Panel2->Width(), 30);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump();
    EXPECT_NE(GetCapture(), splitter);
}

TEST_F(Win32Program, TheAboutWindowsLabelsTakeTheSizeOfTheirTextInTheirFont) {
    // The labels measure their text in their native font, which they have from the
    // window's first showing on.
    bool ran = false;
    WhileAboutIsOpen([&] {
        ran = true;
        ForEachAboutLabel([](tk::TLabel* label, RECT needed, RECT shown) {
            EXPECT_EQ(shown.right, needed.right);
            EXPECT_EQ(shown.bottom, needed.bottom);
            EXPECT_EQ(label->Width(), needed.right);
        });
        LOGFONTW title{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Window(FrmAbout->Label1), WM_GETFONT, 0, 0)), sizeof(title),
                   &title);
        EXPECT_EQ(title.lfHeight, -15);
        EXPECT_EQ(title.lfWeight, FW_BOLD);
        EXPECT_EQ(TextOf(Window(FrmAbout->Label3)), kWebSiteAddress) << "the address shown is the address opened";
        PressKey(VK_RETURN);
    });
    ClickCentre(Window(FrmMain->Button1));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(IsWindowVisible(AboutWindow()));
}

// The memo's styles are fixed when its native edit is created: it wraps long lines at
// its width and has no scroll bars.
TEST_F(Win32Program, TheMemoWrapsAndHasNoScrollBars) {
    HWND about = nullptr;
    bool ran = false;
    WhileAboutIsOpen([&] {
        ran = true;
        // The window's native windows are made when it is first shown.
        HWND memo = Window(FrmAbout->Memo1);
        about = AboutWindow();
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
        PostMessageW(about, WM_CLOSE, 0, 0);
        Pump();
    });
    ClickCentre(Window(FrmMain->Button1));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(IsWindowVisible(about));
}

TEST_F(Win32Program, TheAddressIsNotUnderlined) {
    bool ran = false;
    WhileAboutIsOpen([&] {
        ran = true;
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Window(FrmAbout->Label3), WM_GETFONT, 0, 0)), sizeof(font),
                   &font);
        EXPECT_EQ(font.lfUnderline, 0);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        PostMessageW(AboutWindow(), WM_CLOSE, 0, 0);
        Pump();
    });
    ClickCentre(Window(FrmMain->Button1));
    EXPECT_TRUE(ran);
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

// ---- Window procedures that nothing breaks -----------------------------------------

// An exception from a handler that runs inside a message the system dispatches (the
// list box's notification while it handles the press, the button's click while it
// handles the release, the label's release) reaches the error dialog; the dialog is
// owned by the active window, and after OK the program goes on. In the 32-bit build
// the system's frames lie just below the handler, and an exception that went on into
// them would end the process without a word.
TEST_F(Win32Program, AnExceptionBelowTheSystemsDispatchReachesTheDialogOwnedByTheActiveWindow) {
    auto thrower = [](const char* what) {
        return [what](tk::TObject*) { throw std::runtime_error(what); };
    };
    FrmMain->ListBoxLeft->OnClick = thrower("From the day list");
    FrmMain->LblContent->OnClick = thrower("From the description");
    tk::TNotifyEvent openAbout = FrmMain->Button1->OnClick;
    FrmMain->Button1->OnClick = thrower("From the question button");
    struct Case {
        const char* message;
        std::function<void()> input;
    };
    const Case cases[] = {
        {"From the day list", [&] { ClickRow(5); }},
        {"From the question button", [&] { ClickCentre(Window(FrmMain->Button1)); }},
        {"From the description", [&] { Click(label_, 20, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string text;
        HWND owner = nullptr;
        bool mainEnabled = true;
        WhenErrorDialogShows([&](HWND dialog) {
            text = TextOf(GetDlgItem(dialog, 0xFFFF));
            owner = GetWindow(dialog, GW_OWNER);
            mainEnabled = IsWindowEnabled(Window(FrmMain));
            ClickCentre(GetDlgItem(dialog, IDOK));
        });
        c.input();
        Pump();
        EXPECT_EQ(text.rfind(std::string(c.message) + ".", 0), 0u) << text;
        EXPECT_EQ(owner, Window(FrmMain));
        EXPECT_FALSE(mainEnabled);
        EXPECT_TRUE(IsWindowEnabled(Window(FrmMain)));
        EXPECT_FALSE(tk::Application->Terminated());
    }

    // While the About window is open, the dialog is the About window's.
    FrmMain->Button1->OnClick = openAbout;
    FrmAbout->Label3->OnClick = thrower("From the address");
    HWND owner = nullptr;
    WhileAboutIsOpen([&] {
        WhenErrorDialogShows([&](HWND dialog) {
            owner = GetWindow(dialog, GW_OWNER);
            ClickCentre(GetDlgItem(dialog, IDOK));
        });
        ClickCentre(Window(FrmAbout->Label3));
        Pump();
        EXPECT_TRUE(IsWindowVisible(AboutWindow()));
        EXPECT_TRUE(IsWindowEnabled(AboutWindow()));
        PressKey(VK_RETURN);
    });
    ClickCentre(Window(FrmMain->Button1));
    EXPECT_EQ(owner, AboutWindow());
    EXPECT_FALSE(IsWindowVisible(AboutWindow()));
}

// Before Initialize the core passes a handler's exception on to its caller; below a
// window procedure that caller is the system, which the exception cannot pass through,
// so the window procedure hands it to the application's exception handling.
TEST(Win32WindowProcedure, AnExceptionThatLeavesTheCoreGoesToTheDialogNotThroughTheSystem) {
    auto platform = std::make_unique<tk::TPlatform>(tk::win32::CreateWidgetSet());
    tk::RequireDerivedFormResource = true;
    tk::Application->CreateForm(FrmMain);
    FrmMain->Show();
    Pump(100);
    ASSERT_FALSE(tk::Application->Initialized());
    FrmMain->ListBoxLeft->OnClick = [](tk::TObject*) { throw std::runtime_error("Before the start"); };
    std::string text;
    WhenErrorDialogShows([&](HWND dialog) {
        text = TextOf(GetDlgItem(dialog, 0xFFFF));
        ClickCentre(GetDlgItem(dialog, IDOK));
    });
    EXPECT_NO_THROW(ClickListRow(Window(FrmMain->ListBoxLeft), 3));
    EXPECT_EQ(text.rfind("Before the start.", 0), 0u) << text;
    EXPECT_FALSE(tk::Application->Terminated());
    platform.reset();
    FrmMain = nullptr;
}

// A drag of the splitter ends when the splitter loses the mouse (a task switch, the
// Windows key, a locked screen) and when its release never arrived: the pane keeps the
// width of the last move, and moves after that move nothing.
TEST_F(Win32Program, ASplitterDragEndsWhenTheMouseIsLostOrItsReleaseNeverCame) {
    HWND splitter = Window(FrmMain->Splitter1);
    HWND main = Window(FrmMain);
    struct Case {
        const char* name;
        std::function<void()> interrupt;
    };
    const Case cases[] = {
        {"another window takes the mouse",
         [&] {
             SetCapture(main);
             Pump();
             MoveMouse(main, 400, 100);
             SendMouse(MOUSEEVENTF_LEFTUP);
             Pump();
             ReleaseCapture();
         }},
        {"the release is lost on the way",
         [&] {
             SendMouse(MOUSEEVENTF_LEFTUP);
             MSG release;
             bool taken = false;
             for (DWORD start = GetTickCount(); !taken && GetTickCount() - start < 2000; Sleep(5))
                 taken = PeekMessageW(&release, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE);
             ASSERT_TRUE(taken);
             MoveMouse(main, 400, 100);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int start = FrmMain->Panel1->Width();
        MoveMouse(splitter, 2, 100);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        Pump();
        EXPECT_EQ(GetCapture(), splitter);
        MoveMouse(splitter, 2 + 30, 100);
        ASSERT_EQ(FrmMain->Panel1->Width(), start + 30);
        c.interrupt();
        EXPECT_NE(GetCapture(), splitter);
        MoveMouse(main, 300, 120);
        EXPECT_EQ(FrmMain->Panel1->Width(), start + 30) << "no move after the interruption moved the pane";
        RECT pane = ScreenRect(Window(FrmMain->Panel1));
        EXPECT_EQ(pane.right - pane.left, start + 30);
    }
}

// The address opens on a press and a release both on it: the press captures the mouse,
// so the label hears of a release anywhere, and a press elsewhere is no press of its.
TEST_F(Win32Program, TheAddressOpensOnlyForAPressAndAReleaseBothOnIt) {
    int clicks = 0;
    FrmAbout->Label3->OnClick = [&](tk::TObject*) { ++clicks; };
    WhileAboutIsOpen([&] {
        HWND address = Window(FrmAbout->Label3);
        HWND about = AboutWindow();
        RECT box;
        GetClientRect(address, &box);
        POINT onLabel{box.right / 2, box.bottom / 2};
        struct Case {
            const char* name;
            std::function<void()> gesture;
            int clicks;
        };
        const Case cases[] = {
            {"press and release on the label",
             [&] { Click(address, onLabel.x, onLabel.y); }, 1},
            {"press on the label, release elsewhere",
             [&] {
                 MoveMouse(address, onLabel.x, onLabel.y);
                 SendMouse(MOUSEEVENTF_LEFTDOWN);
                 Pump();
                 EXPECT_EQ(GetCapture(), address);
                 MoveMouse(about, 250, 40);
                 SendMouse(MOUSEEVENTF_LEFTUP);
                 Pump();
                 EXPECT_EQ(GetCapture(), nullptr);
             }, 0},
            {"press elsewhere, release on the label",
             [&] {
                 MoveMouse(about, 250, 40);
                 SendMouse(MOUSEEVENTF_LEFTDOWN);
                 Pump();
                 MoveMouse(address, onLabel.x, onLabel.y);
                 SendMouse(MOUSEEVENTF_LEFTUP);
                 Pump();
             }, 0},
            {"press on the label, the mouse taken away, release on the label",
             [&] {
                 MoveMouse(address, onLabel.x, onLabel.y);
                 SendMouse(MOUSEEVENTF_LEFTDOWN);
                 Pump();
                 ReleaseCapture();
                 Pump();
                 SendMouse(MOUSEEVENTF_LEFTUP);
                 Pump();
             }, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            clicks = 0;
            c.gesture();
            EXPECT_EQ(clicks, c.clicks);
        }
        PressKey(VK_RETURN);
    });
    ClickCentre(Window(FrmMain->Button1));
    EXPECT_FALSE(IsWindowVisible(AboutWindow()));
}

// A picture of a window drawn by a message into a bitmap that starts out magenta, which
// none of the program's colours is.
constexpr uint32_t kMagenta = 0xFF00FF;
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF; }
    int Count(uint32_t colour) const {
        return static_cast<int>(std::count_if(pixels.begin(), pixels.end(),
                                              [&](uint32_t p) { return (p & 0xFFFFFF) == colour; }));
    }
};
Picture Draw(HWND window, const std::function<LRESULT(HDC)>& draw, LRESULT* result = nullptr) {
    RECT client;
    GetClientRect(window, &client);
    Picture picture;
    picture.width = client.right;
    picture.height = client.bottom;
    BITMAPINFO format = TopDownFormat(picture.width, picture.height);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    auto* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + picture.width * picture.height, kMagenta);
    LRESULT answer = draw(dc);
    if (result) *result = answer;
    GdiFlush();
    picture.pixels.assign(pixels, pixels + picture.width * picture.height);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}
uint32_t FaceColour() {
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    return static_cast<uint32_t>(GetRValue(face)) << 16 | static_cast<uint32_t>(GetGValue(face)) << 8 | GetBValue(face);
}

// Panels and labels draw themselves into a device context they are given, as a themed
// control on them asks for what lies behind its rounded corners, and fill their
// background when asked to erase it; the "?" button on its panel has no corner left
// unpainted.
TEST_F(Win32Program, PanelsAndLabelsPaintIntoAGivenContextAndFillTheirBackground) {
    MakeAboutWindows();
    struct Case {
        const char* name;
        HWND window;
    };
    const Case cases[] = {
        {"the month's header panel", Window(FrmMain->Panel3)},
        {"the description label", label_},
        {"the title label", Window(FrmAbout->Label1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture printed = Draw(c.window, [&](HDC dc) {
            return SendMessageW(c.window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        });
        ASSERT_GT(printed.width * printed.height, 0);
        EXPECT_EQ(printed.Count(kMagenta), 0) << "the whole client area is drawn";
        EXPECT_GT(printed.width * printed.height - printed.Count(FaceColour()), 0) << "with something on it";

        LRESULT erased = 0;
        Picture background = Draw(
            c.window,
            [&](HDC dc) { return SendMessageW(c.window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0); },
            &erased);
        EXPECT_NE(erased, 0);
        EXPECT_EQ(background.Count(FaceColour()), background.width * background.height);
    }

    HWND question = Window(FrmMain->Button1);
    Picture button = Draw(question, [&](HDC dc) {
        return SendMessageW(question, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                            PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    });
    for (POINT corner : {POINT{0, 0}, POINT{button.width - 1, 0}, POINT{0, button.height - 1},
                         POINT{button.width - 1, button.height - 1}})
        EXPECT_NE(button.At(corner.x, corner.y), kMagenta) << corner.x << ", " << corner.y;
}

// The description label paints all of itself on the screen, background and text, from
// one bitmap: what it shows after a repaint that nothing erased first is what it draws
// into a given context.
TEST_F(Win32Program, TheDescriptionRepaintsWholeWithoutAnErase) {
    PressKey(VK_DOWN);
    Picture expected = Draw(label_, [&](HDC dc) {
        return SendMessageW(label_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    });
    HDC screen = GetDC(label_);
    RECT client;
    GetClientRect(label_, &client);
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(screen, &client, magenta);
    DeleteObject(magenta);
    ReleaseDC(label_, screen);
    InvalidateRect(label_, nullptr, FALSE);
    UpdateWindow(label_);
    Picture shown = Draw(label_, [&](HDC dc) {
        HDC window = GetDC(label_);
        BitBlt(dc, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
        ReleaseDC(label_, window);
        return LRESULT{0};
    });
    EXPECT_EQ(shown.Count(kMagenta), 0);
    EXPECT_TRUE(shown.pixels == expected.pixels);
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM found) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

// Alt+F4 is the system's own way of closing the active window, which the system turns
// into a close command; it closes the About window as the shared scenarios' ways do.
// Qt's offscreen platform has no window system that would do the same.
TEST_F(Win32Program, AltF4ClosesTheAboutWindowAndGivesTheCalendarBack) {
    ClickRow(6);
    HWND about = nullptr;
    EXPECT_TRUE(RunWhileAboutIsOpen([] { ClickCentre(Window(FrmMain->Button1)); }, [&] {
        about = AboutWindow();
        PressWith(VK_MENU, VK_F4);
    }));
    EXPECT_FALSE(IsWindowVisible(about));
    EXPECT_EQ(FrmAbout->ModalResult(), tk::mrCancel);
    EXPECT_TRUE(IsWindowEnabled(Window(FrmMain)));
    EXPECT_EQ(GetActiveWindow(), Window(FrmMain));
    EXPECT_EQ(static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0)), 6);
    EXPECT_FALSE(tk::Application->Terminated()) << "the calendar stays open";
}

// Every child window has a control id of its own.
TEST_F(Win32Program, EveryChildWindowHasAControlIdOfItsOwn) {
    MakeAboutWindows();
    for (tk::TForm* form : {static_cast<tk::TForm*>(FrmMain), static_cast<tk::TForm*>(FrmAbout)}) {
        std::vector<HWND> children;
        EnumChildWindows(Window(form), CollectWindow, reinterpret_cast<LPARAM>(&children));
        SCOPED_TRACE(TextOf(Window(form)));
        EXPECT_GE(children.size(), form == FrmMain ? 10u : 5u);
        std::set<int> ids;
        for (HWND child : children) {
            int id = GetDlgCtrlID(child);
            EXPECT_NE(id, 0) << TextOf(child);
            EXPECT_TRUE(ids.insert(id).second) << "id " << id << " twice";
        }
    }
}

// When the system's message font changes, the windows take the new font, and labels
// size themselves to it.
TEST_F(Win32Program, TheFontsFollowAChangeOfTheSystemsMessageFont) {
    NONCLIENTMETRICSW original{};
    original.cbSize = sizeof(original);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(original), &original, 0));
    auto heightOf = [](HWND window) {
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof(font), &font);
        return font.lfHeight;
    };
    // The About window, hidden, follows the change too, once it has its native windows.
    MakeAboutWindows();
    HWND version = Window(FrmAbout->Label2);
    int widthBefore = FrmAbout->Label2->Width();
    ASSERT_EQ(heightOf(label_), original.lfMessageFont.lfHeight);

    // Windows tells every top-level window of the change, which Wine leaves out; the
    // test tells the program's windows as Windows does.
    auto change = [](NONCLIENTMETRICSW& metrics) {
        BOOL changed = SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof(metrics), &metrics, SPIF_SENDCHANGE);
        std::vector<HWND> windows;
        EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
        for (HWND window : windows)
            SendMessageW(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, reinterpret_cast<LPARAM>(L"WindowMetrics"));
        Pump();
        return changed;
    };
    NONCLIENTMETRICSW larger = original;
    larger.lfMessageFont.lfHeight = original.lfMessageFont.lfHeight < 0 ? original.lfMessageFont.lfHeight - 8 : -20;
    ASSERT_TRUE(change(larger));
    EXPECT_EQ(heightOf(label_), larger.lfMessageFont.lfHeight);
    EXPECT_EQ(heightOf(version), larger.lfMessageFont.lfHeight);
    EXPECT_EQ(heightOf(list_), larger.lfMessageFont.lfHeight);
    EXPECT_EQ(heightOf(Window(FrmAbout->Label1)), -15) << "a label with a height of its own keeps it";
    EXPECT_GT(FrmAbout->Label2->Width(), widthBefore) << "the label sized itself to the larger font";
    RECT client;
    GetClientRect(version, &client);
    EXPECT_EQ(client.right, FrmAbout->Label2->Width());

    ASSERT_TRUE(change(original));
    EXPECT_EQ(heightOf(label_), original.lfMessageFont.lfHeight);
    EXPECT_EQ(FrmAbout->Label2->Width(), widthBefore);
}

// The real program, started as a process of its own with `show` as its start's show
// command, and its calendar window once it is shown.
class StartedProgram {
public:
    explicit StartedProgram(WORD show = SW_SHOWNORMAL) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = show;
        std::wstring program = FromUnixPath(GRYADOLET_PROGRAM_FILE);
        std::wstring command = L"\"" + program + L"\"";
        if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process_))
            return;
        for (DWORD start = GetTickCount(); !main_ && GetTickCount() - start < 20000; Sleep(50)) {
            std::vector<HWND> windows;
            EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
            for (HWND window : windows) {
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t name[32] = {};
                GetClassNameW(window, name, 32);
                if (owner == process_.dwProcessId && IsWindowVisible(window) && std::wstring(name) == L"TkForm")
                    main_ = window;
            }
        }
    }
    ~StartedProgram() {
        if (!process_.hProcess) return;
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    HWND Main() const { return main_; }
    DWORD Id() const { return process_.dwProcessId; }

    // Closes the calendar window as the user does; the program's exit status, or 99
    // where it did not end.
    DWORD Close() {
        PostMessageW(main_, WM_CLOSE, 0, 0);
        DWORD status = 99;
        if (WaitForSingleObject(process_.hProcess, 20000) == WAIT_OBJECT_0) GetExitCodeProcess(process_.hProcess, &status);
        return status;
    }

    // The file names of the libraries the process has loaded, in lower case.
    std::set<std::wstring> Libraries() const {
        std::set<std::wstring> names;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process_.dwProcessId);
        if (snapshot == INVALID_HANDLE_VALUE) return names;
        MODULEENTRY32W module{};
        module.dwSize = sizeof(module);
        for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module)) {
            std::wstring name = module.szModule;
            std::transform(name.begin(), name.end(), name.begin(), towlower);
            names.insert(name);
        }
        CloseHandle(snapshot);
        return names;
    }

private:
    PROCESS_INFORMATION process_{};
    HWND main_ = nullptr;
};

// The program's first window shows as the program was started: maximised or minimised
// where its start asked for that (a shortcut set so), as it is otherwise.
TEST(Win32StartUp, TheFirstWindowShowsAsTheProgramWasStarted) {
    struct Case {
        const char* name;
        WORD show;
    };
    for (Case c : {Case{"maximised", SW_SHOWMAXIMIZED}, Case{"minimised", SW_SHOWMINNOACTIVE},
                   Case{"as it is", SW_SHOWNORMAL}}) {
        SCOPED_TRACE(c.name);
        StartedProgram program(c.show);
        HWND main = program.Main();
        ASSERT_NE(main, nullptr);
        // Wine carries a maximised start out through the X server, which on a loaded
        // machine may take a while after the window is first shown.
        for (DWORD start = GetTickCount(); c.show == SW_SHOWMAXIMIZED && GetTickCount() - start < 10000; Sleep(50)) {
            RECT client;
            GetClientRect(main, &client);
            if (IsZoomed(main) && client.right > 716) break;
        }
        Sleep(300);
        EXPECT_EQ(IsZoomed(main) != FALSE, c.show == SW_SHOWMAXIMIZED);
        EXPECT_EQ(IsIconic(main) != FALSE, c.show == SW_SHOWMINNOACTIVE);
        RECT client;
        GetClientRect(main, &client);
        if (c.show == SW_SHOWNORMAL) {
            EXPECT_EQ(client.right, 716);
            EXPECT_EQ(client.bottom, 432);
        }
        if (c.show == SW_SHOWMAXIMIZED) {
            EXPECT_GT(client.right, 716);
            // The core laid the window out for its new size: a pane reaches its right edge.
            LONG right = 0;
            for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                RECT bounds;
                GetWindowRect(child, &bounds);
                MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&bounds), 2);
                right = std::max(right, bounds.right);
            }
            EXPECT_EQ(right, client.right);
        }
        EXPECT_EQ(program.Close(), 0u);
    }
}

// The first window of the class `className` among `parent`'s descendants, or nullptr.
HWND DescendantOfClass(HWND parent, const std::wstring& className) {
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectWindow, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        wchar_t name[32] = {};
        GetClassNameW(child, name, 32);
        if (name == className) return child;
    }
    return nullptr;
}

// A start loads none of the libraries that only an assistive tool or the shell call
// needs: the calendar, shown and idle, has not loaded them; the first request of a tool
// for an object loads the accessibility library, and the shell still waits. (Wine's own
// X11 driver loads ole32 for every program, a bare window's too, and starts COM for the
// input method's window, so neither tells here whether the program started COM.)
TEST(Win32StartUp, TheLibrariesOfAccessibilityAndTheShellLoadOnlyWhenFirstNeeded) {
    StartedProgram program;
    HWND main = program.Main();
    ASSERT_NE(main, nullptr);
    // Whatever the start does after its first showing, it has done once it is idle.
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &answer), 0);
    Sleep(300);

    std::set<std::wstring> loaded = program.Libraries();
    // The listing itself works: the libraries the program imports are in it.
    for (const wchar_t* imported : {L"kernel32.dll", L"user32.dll", L"gdi32.dll", L"comctl32.dll"})
        EXPECT_EQ(loaded.count(imported), 1u) << tk::win32::Narrow(imported);
    for (const wchar_t* waiting : {L"oleaut32.dll", L"oleacc.dll", L"shell32.dll", L"shcore.dll"})
        EXPECT_EQ(loaded.count(waiting), 0u) << tk::win32::Narrow(waiting) << " is loaded at the start";

    // A tool's first request, as AccessibleObjectFromWindow sends it, to the label of
    // the day's text, which answers with an object of its own.
    HWND label = DescendantOfClass(main, L"TkLabel");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(
        SendMessageTimeoutW(label, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT), SMTO_BLOCK, 10000, &answer), 0);
    EXPECT_NE(answer, 0u) << "the label answers with an object of its own";
    loaded = program.Libraries();
    EXPECT_EQ(loaded.count(L"oleacc.dll"), 1u);
    EXPECT_EQ(loaded.count(L"shell32.dll"), 0u) << "the shell is loaded for a tool's request";
    EXPECT_EQ(program.Close(), 0u);
}

// ---- The system's libraries -------------------------------------------------------

// A system function is looked up in the system folder only: a library of the name
// planted beside the program, where the system would look for a bare name first, is
// never loaded; one of the system's own comes from the system folder.
TEST(Win32SystemLibraries, AreLoadedFromTheSystemFolderOnly) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    folder.resize(folder.find_last_of(L'\\') + 1);
    const std::wstring name = L"tk-planted-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
    ASSERT_TRUE(CopyFileW(FromUnixPath(GRYADOLET_PLANTED_LIBRARY).c_str(), (folder + name).c_str(), FALSE));
    // The plant works: by its bare name, the library beside the program is found.
    HMODULE planted = LoadLibraryW(name.c_str());
    EXPECT_NE(planted, nullptr);
    if (planted) FreeLibrary(planted);
    EXPECT_EQ(tk::win32::SystemFunction(name.c_str(), "PlantedFunction"), nullptr);
    // Nor does the lookup in what the process has loaded load anything.
    EXPECT_EQ(tk::win32::LoadedFunction(name.c_str(), "PlantedFunction"), nullptr);
    EXPECT_EQ(GetModuleHandleW(name.c_str()), nullptr);
    DeleteFileW((folder + name).c_str());

    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    EXPECT_NE(tk::win32::SystemFunction(L"oleacc.dll", "LresultFromObject"), nullptr);
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"oleacc.dll"), loaded, MAX_PATH);
    EXPECT_EQ(lstrcmpiW(loaded, (std::wstring(system) + L"\\oleacc.dll").c_str()), 0) << tk::win32::Narrow(loaded);
    // What is missing is nullptr, never a crash.
    EXPECT_EQ(tk::win32::SystemFunction(L"oleacc.dll", "NoSuchFunction"), nullptr);
    EXPECT_EQ(tk::win32::SystemFunction(L"tk-no-such-library.dll", "PlantedFunction"), nullptr);
    // A library loaded already is found where the process has it.
    EXPECT_NE(tk::win32::LoadedFunction(L"user32.dll", "GetWindowTextW"), nullptr);
}

// ---- The shell call --------------------------------------------------------------

std::wstring FolderOf(const std::wstring& file) { return file.substr(0, file.find_last_of(L'\\') + 1); }

// What the browser stand-in (an xdg-open first on PATH, which Wine's browser hands web
// addresses to, as URLs with the path "/") was given, one address a line, once it has
// been given `count`.
std::vector<std::string> OpenedAddresses(size_t count, DWORD waitMilliseconds = 10000) {
    std::vector<std::string> opened;
    for (DWORD start = GetTickCount(); GetTickCount() - start < waitMilliseconds; Sleep(50)) {
        HANDLE log = CreateFileW(FromUnixPath(GRYADOLET_OPENER_LOG).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
        if (log == INVALID_HANDLE_VALUE) continue;
        char buffer[4096];
        DWORD read = 0;
        ReadFile(log, buffer, sizeof(buffer), &read, nullptr);
        CloseHandle(log);
        opened.clear();
        std::string text(buffer, read);
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            opened.push_back(text.substr(start, end - start));
        if (opened.size() >= count) break;
    }
    return opened;
}

// Programs under a host's name (bare, .exe and .com) in the two folders where the
// shell looks for a file first: the program's own and the working folder. Each one
// that starts leaves <its file>.ran; all are removed again at the end.
class PlantedPrograms {
public:
    explicit PlantedPrograms(const std::string& host) {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        working_ = std::wstring(temp) + L"gryadolet-planted-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(working_.c_str(), nullptr);
        GetCurrentDirectoryW(MAX_PATH, previous_);
        SetCurrentDirectoryW(working_.c_str());
        std::wstring name = tk::win32::Widen(host);
        for (const std::wstring& folder : {FolderOf(self), working_})
            for (const wchar_t* extension : {L"", L".exe", L".com"}) {
                std::wstring planted = folder + name + extension;
                DeleteFileW((planted + L".ran").c_str());  // from a run that ended early
                if (CopyFileW(FromUnixPath(GRYADOLET_PLANTED_PROGRAM).c_str(), planted.c_str(), FALSE))
                    files_.push_back(planted);
            }
    }
    ~PlantedPrograms() {
        SetCurrentDirectoryW(previous_);
        for (const std::wstring& file : files_) {
            DeleteFileW(file.c_str());
            DeleteFileW((file + L".ran").c_str());
        }
        RemoveDirectoryW(working_.c_str());
    }
    size_t Count() const { return files_.size(); }
    std::vector<std::string> Started() const {
        std::vector<std::string> started;
        for (const std::wstring& file : files_)
            if (GetFileAttributesW((file + L".ran").c_str()) != INVALID_FILE_ATTRIBUTES)
                started.push_back(tk::win32::Narrow(file));
        return started;
    }

private:
    std::wstring working_;
    wchar_t previous_[MAX_PATH] = {};
    std::vector<std::wstring> files_;
};

// A click on the address hands https://<host> to the browser, and no program named like
// the host starts: neither for the program's own address nor for a host whose last
// label is a program extension, which the shell would run if it got the bare name.
TEST_F(Win32Program, TheAddressOpensInTheBrowserAndNoProgramNamedLikeItStarts) {
    DeleteFileW(FromUnixPath(GRYADOLET_OPENER_LOG).c_str());
    {
        PlantedPrograms planted(kWebSiteAddress);
        ASSERT_EQ(planted.Count(), 6u);
        WhileAboutIsOpen([&] {
            HWND address = Window(FrmAbout->Label3);
            ClickCentre(address);
            EXPECT_EQ(OpenedAddresses(1), std::vector<std::string>{std::string("https://") + kWebSiteAddress + "/"});
            EXPECT_TRUE(IsWindowVisible(AboutWindow())) << "the About window stays open";
            PressKey(VK_RETURN);
        });
        ClickCentre(Window(FrmMain->Button1));
        Sleep(500);
        EXPECT_EQ(planted.Started(), std::vector<std::string>{});
    }
    {
        PlantedPrograms planted("www.example.com");
        ASSERT_EQ(planted.Count(), 6u);
        EXPECT_GT(CallShell("open", "www.example.com"), 32);
        EXPECT_EQ(OpenedAddresses(2).back(), "https://www.example.com/");
        Sleep(500);
        EXPECT_EQ(planted.Started(), std::vector<std::string>{});
    }
    // What is no bare host name is refused before the shell sees it.
    EXPECT_LE(CallShell("open", "C:\\windows\\notepad.exe"), 32);
    EXPECT_LE(CallShell("explore", kWebSiteAddress), 32);
    EXPECT_EQ(OpenedAddresses(3, 1000).size(), 2u);
}

// Cancel for an exception inside the About window's modal loop halts the program where
// it stands: the loop ends without its closing steps, so the calendar is neither enabled
// nor activated again, and the code after ShowModal does not run.
TEST_F(Win32Program, CancelInsideTheAboutWindowHaltsWithoutGivingTheCalendarBack) {
    HWND main = Window(FrmMain);
    HWND about = nullptr;
    FrmAbout->Label3->OnClick = [](tk::TObject*) { throw std::runtime_error("Address failed"); };
    tk::TNotifyEvent original = FrmMain->Button1->OnClick;
    bool callerWentOn = false;
    FrmMain->Button1->OnClick = [&](tk::TObject* sender) {
        original(sender);
        callerWentOn = true;
    };
    bool answered = false;
    WhileAboutIsOpen([&] {
        about = AboutWindow();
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

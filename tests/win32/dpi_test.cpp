// The program on a screen of another scale: every window, control, font, bevel and
// limit shown at the screen's DPI, and the user's input taken back to the designed
// pixels the core works in. The test runs once for each DPI the Wine prefix it runs in
// is set to; GRYADOLET_LOGPIXELS names that DPI (96 when it is not set), so that a
// prefix that silently stayed at 96 fails instead of passing trivially.
//
// With GRYADOLET_SCREENSHOT set to a file name, the calendar window is saved there as a
// 24-bit BMP once the tests are done.

#include "win32_test_support.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "win32/win32_dpi.h"

namespace {

using namespace win32_test;
using tk::win32::ScaleFromDpi;
using tk::win32::ScaleFromDpiUp;
using tk::win32::ScaleToDpi;

int ExpectedDpi() {
    const char* value = std::getenv("GRYADOLET_LOGPIXELS");
    return value && *value ? std::atoi(value) : 96;
}

int Width(const RECT& rect) { return static_cast<int>(rect.right - rect.left); }
int Height(const RECT& rect) { return static_cast<int>(rect.bottom - rect.top); }

LOGFONTW FontOf(HWND window) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof(font), &font);
    return font;
}

int IconSize(HWND window, WPARAM which) {
    auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return static_cast<int>(bitmap.bmWidth);
}

// The window's outer rectangle, as the screen shows it, as a bottom-up 24-bit BMP.
void SaveScreenshot(HWND window, const char* path) {
    RECT rect = ScreenRect(window);
    int width = Width(rect);
    int height = Height(rect);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
    out.write(static_cast<const char*>(bits), stride * height);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

class Scaled : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        dpi_ = ExpectedDpi();
        main_ = Window(FrmMain);
    }
    int S(int designed) const { return ScaleToDpi(designed, dpi_); }

    int dpi_ = 96;
    HWND main_ = nullptr;
};

// A designed length shown and taken back is the same length at every DPI from 96 up;
// a measured length taken back rounded up holds the measure when shown again.
TEST(ScaleRule, RoundTripsNeverDriftAndMeasuresAreNeverCut) {
    for (int dpi : {96, 110, 120, 144, 168, 192, 240, 288}) {
        SCOPED_TRACE(dpi);
        for (int value = -3000; value <= 6000; ++value) {
            ASSERT_EQ(ScaleFromDpi(ScaleToDpi(value, dpi), dpi), value);
            if (value >= 0) {
                ASSERT_GE(ScaleToDpi(ScaleFromDpiUp(value, dpi), dpi), value);
            }
        }
        // Halves go away from zero, on both sides.
        EXPECT_EQ(ScaleToDpi(1, 144), 2);
        EXPECT_EQ(ScaleToDpi(-1, 144), -2);
    }
    EXPECT_EQ(ScaleToDpi(-16, 144), -24);
    EXPECT_EQ(ScaleToDpi(716, 144), 1074);
}

TEST_F(Scaled, TheCalendarIsTheDesignedLayoutScaledWhole) {
    ASSERT_EQ(tk::win32::DpiOfWindow(main_), dpi_) << "the prefix's DPI is not the one the test is for";
    // The system knows that the program scales itself: it reports the monitor's DPI to
    // the window rather than 96.
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    ASSERT_NE(getDpiForWindow, nullptr);
    EXPECT_EQ(static_cast<int>(getDpiForWindow(main_)), dpi_);
    // Wine shows every program at the prefix's DPI whether it declared itself aware or
    // not, so what the test can see is the declaration the program made: aware of each
    // monitor's DPI, in the second version's form where the system knows it (Wine 8
    // does not, and takes the per-monitor awareness of the older call instead).
    using ContextFunction = HANDLE(WINAPI*)();
    using EqualFunction = BOOL(WINAPI*)(HANDLE, HANDLE);
    using ValidFunction = BOOL(WINAPI*)(HANDLE);
    using AwarenessFunction = int(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto lookup = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(user32, name)); };
    auto context = reinterpret_cast<ContextFunction>(lookup("GetThreadDpiAwarenessContext"));
    auto equal = reinterpret_cast<EqualFunction>(lookup("AreDpiAwarenessContextsEqual"));
    auto valid = reinterpret_cast<ValidFunction>(lookup("IsValidDpiAwarenessContext"));
    auto awareness = reinterpret_cast<AwarenessFunction>(lookup("GetAwarenessFromDpiAwarenessContext"));
    ASSERT_TRUE(context && equal && valid && awareness);
    const auto perMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    constexpr int kPerMonitorAware = 2;
    EXPECT_EQ(awareness(context()), kPerMonitorAware);
    if (valid(perMonitorAwareV2)) {
        EXPECT_TRUE(equal(context(), perMonitorAwareV2));
    }

    RECT client = ClientOnScreen(main_);
    EXPECT_EQ(client.left, S(322));
    EXPECT_EQ(client.top, S(117));
    EXPECT_EQ(Width(client), S(716));
    EXPECT_EQ(Height(client), S(432));
    if (dpi_ == 144) {
        EXPECT_EQ(Width(client), 1074);
        EXPECT_EQ(Height(client), 648);
    }
    // The core keeps its designed pixels.
    EXPECT_EQ(FrmMain->Width(), 716);
    EXPECT_EQ(FrmMain->Height(), 432);

    // Every control stands where its designed bounds, scaled by their edges, put it.
    struct Case {
        const char* name;
        tk::TControl* control;
        RECT expected;  // In designed pixels, edges relative to the parent's client area.
    };
    const Case cases[] = {
        {"Panel1", FrmMain->Panel1, {0, 0, 170, 432}},
        {"Splitter1", FrmMain->Splitter1, {170, 0, 175, 432}},
        {"Panel2", FrmMain->Panel2, {175, 0, 716, 432}},
        {"Panel3", FrmMain->Panel3, {1, 1, 169, 51}},
        {"ListBoxLeft", FrmMain->ListBoxLeft, {1, 1, 167, 379}},
        {"Panel4", FrmMain->Panel4, {1, 1, 540, 51}},
        {"Button1", FrmMain->Button1, {511, 1, 538, 49}},
        {"LblContent", FrmMain->LblContent, {1, 1, 538, 379}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        RECT shown = RectInParent(Window(one.control));
        EXPECT_EQ(shown.left, S(one.expected.left));
        EXPECT_EQ(shown.top, S(one.expected.top));
        EXPECT_EQ(shown.right, S(one.expected.right));
        EXPECT_EQ(shown.bottom, S(one.expected.bottom));
    }

    // The headers' font is scaled, and the day's text keeps its designed proportion to
    // them: the system's text font at this DPI, not at 96.
    EXPECT_EQ(FontOf(Window(FrmMain->Panel3)).lfHeight, S(-16));
    EXPECT_EQ(FontOf(Window(FrmMain->Button1)).lfHeight, S(-16));
    LOGFONTW text = FontOf(Window(FrmMain->LblContent));
    EXPECT_EQ(text.lfHeight, tk::win32::MessageFontForDpi(dpi_).lfHeight);
    int textAt96 = std::abs(tk::win32::MessageFontForDpi(96).lfHeight);
    EXPECT_NEAR(std::abs(text.lfHeight), textAt96 * dpi_ / 96.0, 1.0);
    EXPECT_LT(std::abs(text.lfHeight), std::abs(S(-16)));

    // The list shows as many rows as at 96 DPI, give or take one for rounding.
    HWND list = Window(FrmMain->ListBoxLeft);
    RECT listClient;
    GetClientRect(list, &listClient);
    int rowHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    HDC dc = GetDC(list);
    HGDIOBJ previous = SelectObject(dc, tk::win32::FontFor(tk::TFont{}, 96));
    TEXTMETRICW metrics96{};
    GetTextMetricsW(dc, &metrics96);
    SelectObject(dc, previous);
    ReleaseDC(list, dc);
    // Glyphs come in whole pixels, so a row is its height at 96 scaled, give or take
    // one; the list shows nearly as many rows as at 96, not the fifth fewer that a
    // text font scaled under unscaled bounds leaves.
    int rowsAt96 = (378 - 4) / static_cast<int>(metrics96.tmHeight);
    EXPECT_NEAR(rowHeight, S(static_cast<int>(metrics96.tmHeight)), 1);
    EXPECT_GE(listClient.bottom / rowHeight, rowsAt96 * 9 / 10) << "rows of " << rowHeight << " pixels";

    // The window's icons are the program's own, at the sizes this DPI asks for.
    EXPECT_EQ(IconSize(main_, ICON_BIG), S(32));
    EXPECT_EQ(IconSize(main_, ICON_SMALL), S(16));
}

TEST_F(Scaled, TheSplitterDragsAndSnapsAtItsMinimumTimesTheScale) {
    HWND splitter = Window(FrmMain->Splitter1);
    HWND leftPane = Window(FrmMain->Panel1);
    ASSERT_EQ(Width(ScreenRect(leftPane)), S(170));

    MoveMouse(splitter, 1, 100);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump();
    // A move of 50 designed pixels on the screen moves the divider by as much.
    MoveMouse(splitter, 1 + S(50), 100);
    EXPECT_EQ(FrmMain->Panel1->Width(), 220);
    EXPECT_EQ(Width(ScreenRect(leftPane)), S(220));
    // Just above the minimum of 30 designed pixels the pane stays; just below, it
    // collapses to one. The splitter follows the pointer, which stays one pixel inside
    // its left edge.
    auto dragPaneTo = [&](int physicalWidth) { MoveMouse(Window(FrmMain), physicalWidth + 1, 100); };
    dragPaneTo(S(32));
    EXPECT_GE(FrmMain->Panel1->Width(), 30);
    EXPECT_LE(FrmMain->Panel1->Width(), 33);
    dragPaneTo(S(27));
    EXPECT_EQ(FrmMain->Panel1->Width(), 1);
    EXPECT_EQ(Width(ScreenRect(leftPane)), S(1));
    // Past the window's right edge: the right pane keeps 30 designed pixels.
    MoveMouse(Window(FrmMain), S(716) + S(200), 100);
    EXPECT_EQ(FrmMain->Panel2->Width(), 30);
    EXPECT_EQ(Width(ScreenRect(Window(FrmMain->Panel2))), S(716) - S(686));
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump();
    EXPECT_NE(GetCapture(), splitter);
}

// The user's resizes reach the core in designed pixels; the window keeps the size the
// user gave it, however often it is resized, and the layout follows.
TEST_F(Scaled, ResizesByTheUserNeitherJumpNorDrift) {
    RECT frame = ScreenRect(main_);
    RECT client = ClientOnScreen(main_);
    int frameWidth = Width(frame) - Width(client);
    int frameHeight = Height(frame) - Height(client);
    for (int extra : {1, 7, 100, 3, 0, 151}) {
        SCOPED_TRACE(extra);
        int width = S(716) + extra;
        int height = S(432) + extra / 2;
        SetWindowPos(main_, nullptr, 0, 0, width + frameWidth, height + frameHeight, SWP_NOMOVE | SWP_NOZORDER);
        Pump();
        RECT now = ClientOnScreen(main_);
        EXPECT_EQ(Width(now), width);
        EXPECT_EQ(Height(now), height);
        EXPECT_EQ(FrmMain->Width(), ScaleFromDpi(width, dpi_));
        EXPECT_EQ(FrmMain->Height(), ScaleFromDpi(height, dpi_));
        // The right pane reaches the right edge, give or take the rounding of a pixel.
        RECT right = RectInParent(Window(FrmMain->Panel2));
        EXPECT_NEAR(right.right, width, dpi_ / 96 + 1);
    }
    // Moved by the user, the window reports its place in designed pixels.
    SetWindowPos(main_, nullptr, S(100) + frame.left - client.left, S(50) + frame.top - client.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(FrmMain->Left(), 100);
    EXPECT_EQ(FrmMain->Top(), 50);
}

TEST_F(Scaled, TheAboutWindowIsCentredAndItsLabelsHoldTheirText) {
    bool ran = false;
    WhileAboutIsOpen([&] {
        ran = true;
        HWND about = Window(FrmAbout);
        RECT client = ClientOnScreen(about);
        RECT mainClient = ClientOnScreen(main_);
        EXPECT_EQ(Width(client), S(336));
        EXPECT_EQ(Height(client), S(240));
        EXPECT_EQ(client.left, S(322 + (716 - 336) / 2));
        EXPECT_EQ(client.top, S(117 + (432 - 240) / 2));
        EXPECT_NEAR((client.left + client.right) / 2.0, (mainClient.left + mainClient.right) / 2.0, 1.0);
        EXPECT_NEAR((client.top + client.bottom) / 2.0, (mainClient.top + mainClient.bottom) / 2.0, 1.0);

        EXPECT_EQ(FontOf(Window(FrmAbout->Label1)).lfHeight, S(-15));
        ForEachAboutLabel([&](tk::TLabel*, RECT needed, RECT shown) {
            // Never cut off, and no more than a designed pixel wider.
            EXPECT_GE(shown.right, needed.right);
            EXPECT_LE(shown.right, needed.right + S(1));
            EXPECT_GE(shown.bottom, needed.bottom);
            EXPECT_LE(shown.bottom, needed.bottom + S(1));
        });
        EXPECT_EQ(Width(ScreenRect(Window(FrmAbout->Button1))), S(197) - S(122));
        PostMessageW(about, WM_CLOSE, 0, 0);
    });
    ClickCentre(Window(FrmMain->Button1));
    EXPECT_TRUE(ran);
}

// Moved to a monitor of another scale, the window takes the rectangle the system
// suggests and shows everything at the new scale; the core's layout stays the same.
TEST_F(Scaled, AChangeOfDpiRescalesTheWindowItsFontsAndItsControls) {
    const int newDpi = dpi_ == 192 ? 96 : 192;
    auto N = [&](int designed) { return ScaleToDpi(designed, newDpi); };
    RECT client = ClientOnScreen(main_);
    RECT frame = ScreenRect(main_);
    // The suggestion keeps the window's top left corner and scales its size.
    RECT suggested{frame.left, frame.top, frame.left + (Width(frame) - Width(client)) + N(716),
                   frame.top + (Height(frame) - Height(client)) + N(432)};
    SendMessageW(main_, WM_DPICHANGED, MAKEWPARAM(newDpi, newDpi), reinterpret_cast<LPARAM>(&suggested));
    Pump();

    EXPECT_EQ(tk::win32::DpiOfWindow(main_), newDpi);
    RECT now = ScreenRect(main_);
    EXPECT_EQ(now.left, suggested.left);
    EXPECT_EQ(now.top, suggested.top);
    EXPECT_EQ(Width(now), Width(suggested));
    EXPECT_EQ(FrmMain->Width(), 716);
    EXPECT_EQ(FrmMain->Height(), 432);
    EXPECT_EQ(Width(ScreenRect(Window(FrmMain->Panel1))), N(170));
    RECT button = RectInParent(Window(FrmMain->Button1));
    EXPECT_EQ(button.left, N(511));
    EXPECT_EQ(button.bottom, N(49));
    EXPECT_EQ(FontOf(Window(FrmMain->Panel3)).lfHeight, N(-16));
    EXPECT_EQ(FontOf(Window(FrmMain->LblContent)).lfHeight, tk::win32::MessageFontForDpi(newDpi).lfHeight);
    EXPECT_EQ(IconSize(main_, ICON_SMALL), N(16));

    // Input is taken back at the new scale.
    ClickCentre(Window(FrmMain->ListBoxLeft));
    EXPECT_NE(SendMessageW(Window(FrmMain->ListBoxLeft), LB_GETCURSEL, 0, 0), LB_ERR);
    HWND splitter = Window(FrmMain->Splitter1);
    MoveMouse(splitter, 1, 100);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump();
    MoveMouse(splitter, 1 + N(40), 100);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump();
    EXPECT_EQ(FrmMain->Panel1->Width(), 210);
}

// Not a test: the picture of the calendar at this DPI for the README, with a day
// chosen, taken when the environment asks for it.
TEST_F(Scaled, Picture) {
    const char* path = std::getenv("GRYADOLET_SCREENSHOT");
    if (!path || !*path) GTEST_SKIP() << "no picture asked for";
    HWND list = Window(FrmMain->ListBoxLeft);
    SendMessageW(list, LB_SETTOPINDEX, 0, 0);
    ClickListRow(list, 9);
    ASSERT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 9);
    RedrawWindow(main_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(300);
    SaveScreenshot(main_, path);
}

}  // namespace

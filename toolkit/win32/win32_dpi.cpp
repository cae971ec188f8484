#include "win32/win32_dpi.h"

#include <cstdlib>
#include <map>

#include "win32/win32_system_libraries.h"

namespace tk::win32 {

namespace {

// The window property that holds a top-level window's DPI.
const wchar_t kDpiProperty[] = L"TkDpi";

// The functions of newer systems, looked up where they are, so that the program still
// starts on a system without them. The system's headers declare them only for newer
// target versions than this program's.
using DpiContext = HANDLE;
const DpiContext kPerMonitorAware = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-3));
const DpiContext kPerMonitorAwareV2 = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-4));
constexpr int kProcessPerMonitorDpiAware = 2;

struct DpiFunctions {
    BOOL(WINAPI* setProcessDpiAwarenessContext)(DpiContext) = nullptr;
    BOOL(WINAPI* setProcessDpiAware)() = nullptr;
    UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
    BOOL(WINAPI* adjustWindowRectExForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
    BOOL(WINAPI* systemParametersInfoForDpi)(UINT, UINT, void*, UINT, UINT) = nullptr;
    int(WINAPI* getSystemMetricsForDpi)(int, UINT) = nullptr;
    HRESULT(WINAPI* loadIconWithScaleDown)(HINSTANCE, PCWSTR, int, int, HICON*) = nullptr;

    // The program imports user32, and the process has loaded the common controls that
    // the manifest asks for, in version 6.
    DpiFunctions() {
        setProcessDpiAwarenessContext =
            LoadedFunction<decltype(setProcessDpiAwarenessContext)>(L"user32.dll", "SetProcessDpiAwarenessContext");
        setProcessDpiAware = LoadedFunction<decltype(setProcessDpiAware)>(L"user32.dll", "SetProcessDPIAware");
        getDpiForWindow = LoadedFunction<decltype(getDpiForWindow)>(L"user32.dll", "GetDpiForWindow");
        adjustWindowRectExForDpi =
            LoadedFunction<decltype(adjustWindowRectExForDpi)>(L"user32.dll", "AdjustWindowRectExForDpi");
        systemParametersInfoForDpi =
            LoadedFunction<decltype(systemParametersInfoForDpi)>(L"user32.dll", "SystemParametersInfoForDpi");
        getSystemMetricsForDpi =
            LoadedFunction<decltype(getSystemMetricsForDpi)>(L"user32.dll", "GetSystemMetricsForDpi");
        loadIconWithScaleDown =
            LoadedFunction<decltype(loadIconWithScaleDown)>(L"comctl32.dll", "LoadIconWithScaleDown");
    }
};

const DpiFunctions& Functions() {
    static const DpiFunctions functions;
    return functions;
}

// The DPI the system reports for the process as a whole: its primary monitor's, or 96
// for a program the system scales itself.
int SystemDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignedDpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignedDpi;
}

// a * b / c rounded to the nearest integer, halves away from zero.
int MultiplyDivide(int a, int b, int c) {
    long long product = static_cast<long long>(a) * b;
    long long magnitude = (2 * std::llabs(product) + c) / (2LL * c);
    return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

std::map<int, HICON>& Icons() {
    static std::map<int, HICON> icons;
    return icons;
}

// The program's icon at `size` pixels: its own image of that size, or the next larger
// one scaled down, which stays sharp where a smaller one scaled up would blur.
HICON ProgramIconOfSize(int size) {
    auto found = Icons().find(size);
    if (found != Icons().end()) return found->second;
    HICON icon = nullptr;
    const auto load = Functions().loadIconWithScaleDown;
    if (load && FAILED(load(ProgramModule(), L"MAINICON", size, size, &icon))) icon = nullptr;
    if (!icon) icon = static_cast<HICON>(LoadImageW(ProgramModule(), L"MAINICON", IMAGE_ICON, size, size, 0));
    Icons()[size] = icon;
    return icon;
}

}  // namespace

void DeclareDpiAwareness() {
    const DpiFunctions& f = Functions();
    // A second declaration fails on every system, which leaves the first one standing.
    // A system that knows the declaration but not its second version of per-monitor
    // awareness takes the first, which is what shcore would declare.
    if (f.setProcessDpiAwarenessContext) {
        for (DpiContext context : {kPerMonitorAwareV2, kPerMonitorAware})
            if (f.setProcessDpiAwarenessContext(context) || GetLastError() == ERROR_ACCESS_DENIED) return;
    } else {
        // Windows 8.1 and 10 before 1703 declare it through shcore, which is loaded only
        // here, where user32 has no way of its own.
        const auto setProcessDpiAwareness =
            SystemFunction<HRESULT(WINAPI*)(int)>(L"shcore.dll", "SetProcessDpiAwareness");
        if (setProcessDpiAwareness) {
            HRESULT result = setProcessDpiAwareness(kProcessPerMonitorDpiAware);
            if (SUCCEEDED(result) || result == E_ACCESSDENIED) return;
        }
    }
    if (f.setProcessDpiAware) f.setProcessDpiAware();
}

int ScaleToDpi(int designed, int dpi) { return MultiplyDivide(designed, dpi, kDesignedDpi); }

int ScaleFromDpi(int physical, int dpi) { return MultiplyDivide(physical, kDesignedDpi, dpi); }

int ScaleFromDpiUp(int physical, int dpi) {
    long long product = static_cast<long long>(physical) * kDesignedDpi;
    if (product <= 0) return static_cast<int>(product / dpi);
    return static_cast<int>((product + dpi - 1) / dpi);
}

RECT ScaleRectToDpi(const TRect& designed, int dpi) {
    return {ScaleToDpi(designed.Left, dpi), ScaleToDpi(designed.Top, dpi), ScaleToDpi(designed.Right(), dpi),
            ScaleToDpi(designed.Bottom(), dpi)};
}

TRect ScaleRectFromDpi(const RECT& physical, int dpi) {
    int left = ScaleFromDpi(physical.left, dpi);
    int top = ScaleFromDpi(physical.top, dpi);
    return {left, top, ScaleFromDpi(physical.right, dpi) - left, ScaleFromDpi(physical.bottom, dpi) - top};
}

int DpiOfWindow(HWND window) {
    HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
    if (root) {
        auto recorded = reinterpret_cast<INT_PTR>(GetPropW(root, kDpiProperty));
        if (recorded > 0) return static_cast<int>(recorded);
    }
    if (window && Functions().getDpiForWindow) {
        UINT dpi = Functions().getDpiForWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

void SetWindowDpi(HWND topLevel, int dpi) {
    if (dpi > 0) SetPropW(topLevel, kDpiProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(dpi)));
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi) {
    if (Functions().adjustWindowRectExForDpi &&
        Functions().adjustWindowRectExForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi)))
        return;
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
}

LOGFONTW MessageFontForDpi(int dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (Functions().systemParametersInfoForDpi &&
        Functions().systemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
                                               static_cast<UINT>(dpi)))
        return metrics.lfMessageFont;
    // An older system gives the font at its own DPI.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        metrics.lfMessageFont.lfHeight = MultiplyDivide(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
        return metrics.lfMessageFont;
    }
    LOGFONTW font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    return font;
}

int SystemMetricForDpi(int index, int dpi) {
    if (Functions().getSystemMetricsForDpi) {
        int value = Functions().getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
        if (value > 0) return value;
    }
    return MultiplyDivide(GetSystemMetrics(index), dpi, SystemDpi());
}

void ApplyWindowIcons(HWND topLevel, int dpi) {
    HICON big = ProgramIconOfSize(SystemMetricForDpi(SM_CXICON, dpi));
    HICON smallIcon = ProgramIconOfSize(SystemMetricForDpi(SM_CXSMICON, dpi));
    if (big) SendMessageW(topLevel, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (smallIcon) SendMessageW(topLevel, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
}

void ReleaseDpiIcons() {
    for (auto& [size, icon] : Icons())
        if (icon) DestroyIcon(icon);
    Icons().clear();
}

}  // namespace tk::win32

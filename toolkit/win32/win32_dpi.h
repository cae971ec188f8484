#pragma once

// The screen's scale at this widget set's boundary. The core lays out in designed
// pixels, as at 96 dots per inch; every window of this widget set shows them at its
// own monitor's DPI, and the user's input comes back to the core in designed pixels.

#include "core/geometry.h"
#include "win32/win32_api.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace tk::win32 {

constexpr int kDesignedDpi = 96;

// Tells the system, before the first window is made, that the program scales its
// windows itself on every monitor, so that the system draws them sharp instead of
// stretching a 96-DPI picture. Uses the newest way the running system knows.
void DeclareDpiAwareness();

// Designed pixels to the pixels of a window at `dpi`, rounded to the nearest pixel,
// halves away from zero.
int ScaleToDpi(int designed, int dpi);
// The way back, with the same rounding: ScaleFromDpi(ScaleToDpi(v, dpi), dpi) == v for
// every DPI of 96 and more, so that the user's input taken back never drifts.
int ScaleFromDpi(int physical, int dpi);
// The smallest designed size that, shown at `dpi`, holds `physical` pixels: what text
// needs so that it is never cut off.
int ScaleFromDpiUp(int physical, int dpi);
// A rectangle by its edges, so that controls that meet in designed pixels meet on the
// screen too.
RECT ScaleRectToDpi(const TRect& designed, int dpi);
TRect ScaleRectFromDpi(const RECT& physical, int dpi);

// The DPI a window of this widget set is shown at: the one its top-level window was
// last told of, else the system's for the window.
int DpiOfWindow(HWND window);
// Records the DPI a top-level window is now shown at (at its making and when the
// system reports a move to a monitor of another scale).
void SetWindowDpi(HWND topLevel, int dpi);

// The frame around a client area at `dpi`, as AdjustWindowRectEx gives it at 96.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);
// The system's font for ordinary window text, at `dpi`.
LOGFONTW MessageFontForDpi(int dpi);
// A system metric at `dpi`.
int SystemMetricForDpi(int index, int dpi);

// Gives a top-level window the program's icons at the sizes its DPI asks for, taken
// from the program's icon resource; the icons live until ReleaseDpiIcons.
void ApplyWindowIcons(HWND topLevel, int dpi);
void ReleaseDpiIcons();

}  // namespace tk::win32

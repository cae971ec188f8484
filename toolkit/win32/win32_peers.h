#pragma once

// Native peers over Win32. Each peer owns one window; the window reports the user's
// input to its core control and draws what the core tells the peer.

#include <exception>
#include <memory>

#include "core/peers.h"
#include "win32/win32_api.h"

namespace tk::win32 {

// The window classes of this widget set's own windows.
extern const wchar_t kFormClass[];
extern const wchar_t kPanelClass[];
extern const wchar_t kLabelClass[];
extern const wchar_t kSplitterClass[];

// Registers the window classes, windows with the icon `icon`.
void RegisterWindowClasses(HICON icon, HICON smallIcon);
void UnregisterWindowClasses();

// The peer behind a window of this widget set, or nullptr for any other window.
class WindowPeer;
WindowPeer* PeerOfWindow(HWND window);
HWND WindowOf(IControlPeer& peer);

// This widget set's peer classes, by the kind of control, for TPeerFactory; defined
// with them.
struct Win32Peers;

// The font a control asks for, at a DPI, made once and kept until ReleaseFonts.
HFONT FontFor(const TFont& font, int dpi);
void ReleaseFonts();

// Makes the fonts anew when the system's message font, which they are made from, has
// changed, and has every window show its font again through the core, labels sizing
// themselves to it. Called when a system setting changed.
void RefreshSystemFont();

// Runs the work of a window procedure. No exception may leave one: it would have to
// unwind through the system's frames, which the 32-bit program's exceptions cannot do,
// and the process would end on the spot. It goes to the application's exception
// handling instead, as one from an event handler does, and the message's result is 0.
void ReportWindowProcedureException(std::exception_ptr exception) noexcept;
template <class Work>
LRESULT GuardWindowProcedure(Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        ReportWindowProcedureException(std::current_exception());
        return 0;
    }
}

// Hands a key message to the toolkit's keyboard rules before the native control sees
// it; returns whether the toolkit used the key up, so that it must not be dispatched.
bool ApplyKeyboardRules(const MSG& message);

}  // namespace tk::win32

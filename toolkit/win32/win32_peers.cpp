#include "win32/win32_peers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "core/application.h"
#include "core/form.h"
#include "core/peer_factory.h"
#include "core/std_controls.h"
#include "win32/win32_accessible.h"
#include "win32/win32_dpi.h"

namespace tk::win32 {

const wchar_t kFormClass[] = L"TkForm";
const wchar_t kPanelClass[] = L"TkPanel";
const wchar_t kLabelClass[] = L"TkLabel";
const wchar_t kSplitterClass[] = L"TkSplitter";

namespace {

constexpr UINT_PTR kSubclassId = 0x546B;  // "Tk"
// The window property that leads from a window to its peer.
const wchar_t kPeerProperty[] = L"TkPeer";

LRESULT CALLBACK PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);

COLORREF TextColorOf(TColor color) {
    return color == clDefault ? GetSysColor(COLOR_BTNTEXT) : static_cast<COLORREF>(color & 0xFFFFFF);
}

LPCWSTR CursorResourceOf(TCursor cursor) {
    switch (cursor) {
        case TCursor::crHandPoint: return IDC_HAND;
        case TCursor::crHSplit: return IDC_SIZEWE;
        case TCursor::crIBeam: return IDC_IBEAM;
        default: return IDC_ARROW;
    }
}

TShiftState CurrentShiftState() {
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    if (GetKeyState(VK_LWIN) < 0 || GetKeyState(VK_RWIN) < 0) shift |= ssMeta;
    return shift;
}

TKey KeyOf(WPARAM virtualKey) {
    switch (virtualKey) {
        case VK_TAB: return TKey::Tab;
        case VK_RETURN: return TKey::Enter;
        case VK_ESCAPE: return TKey::Escape;
        case VK_SPACE: return TKey::Space;
        case VK_LEFT: return TKey::Left;
        case VK_RIGHT: return TKey::Right;
        case VK_UP: return TKey::Up;
        case VK_DOWN: return TKey::Down;
        case VK_PRIOR: return TKey::PageUp;
        case VK_NEXT: return TKey::PageDown;
        case VK_HOME: return TKey::Home;
        case VK_END: return TKey::End;
        default: return TKey::Other;
    }
}

// Every child window gets a control id of its own, as the system's notifications and
// tools that find controls by id expect; the ids run from 100 up, past the dialog
// commands' small numbers, and start again below the 16 bits that notifications carry.
HMENU NextControlId() {
    static unsigned next = 100;
    unsigned id = next;
    next = next >= 0xFFFF ? 100 : next + 1;
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

HWND CreateChild(DWORD exStyle, const wchar_t* className, DWORD style, HWND parent) {
    return CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, parent,
                           NextControlId(), ProgramModule(), nullptr);
}

}  // namespace

// What every peer of this widget set is besides its interface: the owner of one window,
// subclassed so that the window's messages reach the peer first, and what assistive
// tools learn of it.
class WindowPeer : public AccessibleSource {
public:
    WindowPeer(TControl& control, HWND window) : control_(control) { Attach(window); }
    ~WindowPeer() override {
        if (window_) {
            HWND window = window_;
            ClearAnnotations(window);
            Detach();
            DestroyWindow(window);
        }
    }
    WindowPeer(const WindowPeer&) = delete;
    WindowPeer& operator=(const WindowPeer&) = delete;

    HWND Window() const { return window_; }
    TControl& Control() const { return control_; }

    // A notification the window's parent received from this window.
    virtual void HandleCommand(WORD code) { (void)code; }
    // Shows again what the core last said, at the DPI the window is now shown at.
    virtual void ApplyDpi() {}

    // The window's procedure: every message to the window comes here before the
    // window's own class sees it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                BeginLeftPress();
                ForwardMouse(TMouseButton::mbLeft, true, lParam);
                break;
            case WM_RBUTTONDOWN:
            case WM_RBUTTONDBLCLK: ForwardMouse(TMouseButton::mbRight, true, lParam); break;
            case WM_MBUTTONDOWN:
            case WM_MBUTTONDBLCLK: ForwardMouse(TMouseButton::mbMiddle, true, lParam); break;
            case WM_LBUTTONUP: return AfterNative(message, wParam, lParam, TMouseButton::mbLeft);
            case WM_RBUTTONUP: return AfterNative(message, wParam, lParam, TMouseButton::mbRight);
            case WM_MBUTTONUP: return AfterNative(message, wParam, lParam, TMouseButton::mbMiddle);
            case WM_MOUSEMOVE: {
                // The release of a press never came (something else took it): the
                // press ends before the move, which then moves nothing.
                if (leftDown_ && !(wParam & MK_LBUTTON)) LoseLeftPress();
                POINT at = ControlPoint(lParam);
                control_.HandleMouseMove(at.x, at.y, CurrentShiftState());
                break;
            }
            case WM_CAPTURECHANGED:
                // Another window took the mouse in the middle of a press (task switch,
                // the Windows key, a locked screen): what the press began ends.
                if (leftDown_ && reinterpret_cast<HWND>(lParam) != window_) LoseLeftPress();
                break;
            case WM_SETFOCUS: {
                LRESULT result = Native(message, wParam, lParam);
                control_.HandleFocusIn();
                return result;
            }
            case WM_SETCURSOR:
                if (cursor_ != TCursor::crDefault && reinterpret_cast<HWND>(wParam) == window_ &&
                    LOWORD(lParam) == HTCLIENT) {
                    SetCursor(LoadCursorW(nullptr, CursorResourceOf(cursor_)));
                    return TRUE;
                }
                break;
            case WM_GETOBJECT: {
                LRESULT answer = 0;
                if (AnswerGetObject(window_, wParam, lParam, answer)) return answer;
                break;
            }
            case WM_GETFONT:
                // Every window of this widget set answers with the font it was given,
                // its own classes included, which keep no font of their own.
                return reinterpret_cast<LRESULT>(font_);
            case WM_COMMAND:
                if (lParam)
                    if (WindowPeer* child = PeerOfWindow(reinterpret_cast<HWND>(lParam))) {
                        child->HandleCommand(HIWORD(wParam));
                        return 0;
                    }
                break;
            case WM_NCDESTROY: {
                LRESULT result = Native(message, wParam, lParam);
                Detach();
                return result;
            }
            default: break;
        }
        LRESULT result = 0;
        if (HandleOwnMessage(message, wParam, lParam, result)) return result;
        return Native(message, wParam, lParam);
    }

protected:
    // A message of this kind of window; returns whether it was handled, with `result`.
    virtual bool HandleOwnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        (void)message;
        (void)wParam;
        (void)lParam;
        (void)result;
        return false;
    }

    LRESULT Native(UINT message, WPARAM wParam, LPARAM lParam) {
        return DefSubclassProc(window_, message, wParam, lParam);
    }

    // Replaces the window by a new one, as a native control needs for a change of a
    // style it reads only when it is made.
    void Reattach(HWND window) {
        HWND old = window_;
        Detach();
        if (old) DestroyWindow(old);
        Attach(window);
    }

    TCursor cursor_ = TCursor::crDefault;
    HFONT font_ = nullptr;
    TColor color_ = clDefault;
    // Whether a left press captures the mouse until its release, so that the release
    // reaches this window wherever it happens.
    bool capturesMouse_ = false;

private:
    void Attach(HWND window) {
        window_ = window;
        if (!window_) return;
        SetPropW(window_, kPeerProperty, this);
        SetWindowSubclass(window_, PeerProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    }
    void Detach() {
        if (window_) {
            RemoveWindowSubclass(window_, PeerProc, kSubclassId);
            RemovePropW(window_, kPeerProperty);
        }
        window_ = nullptr;
    }

    // Mouse positions arrive relative to the client area; the core wants them relative
    // to the control's outer edge, which lies outside a native control's border, and in
    // designed pixels.
    POINT ControlPoint(LPARAM lParam) const {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        RECT outer;
        GetWindowRect(window_, &outer);
        at.x += origin.x - outer.left;
        at.y += origin.y - outer.top;
        int dpi = DpiOfWindow(window_);
        return {ScaleFromDpi(at.x, dpi), ScaleFromDpi(at.y, dpi)};
    }

    void ForwardMouse(TMouseButton button, bool down, LPARAM lParam) {
        POINT at = ControlPoint(lParam);
        if (down)
            control_.HandleMouseDown(button, at.x, at.y, CurrentShiftState());
        else
            control_.HandleMouseUp(button, at.x, at.y, CurrentShiftState());
    }

    // A release goes to the native control first, so that what the press began (a
    // selection, a button's click) is complete when the core hears of the release. The
    // mouse is free again before that, as what the release runs may open a window.
    LRESULT AfterNative(UINT message, WPARAM wParam, LPARAM lParam, TMouseButton button) {
        if (button == TMouseButton::mbLeft) leftDown_ = false;
        LRESULT result = 0;
        if (!HandleOwnMessage(message, wParam, lParam, result)) result = Native(message, wParam, lParam);
        if (button == TMouseButton::mbLeft) ReleaseOwnCapture();
        if (window_) ForwardMouse(button, false, lParam);
        return result;
    }

    void BeginLeftPress() {
        leftDown_ = true;
        if (capturesMouse_) SetCapture(window_);
    }
    void LoseLeftPress() {
        leftDown_ = false;
        ReleaseOwnCapture();
        control_.HandleMouseCaptureLost();
    }
    void ReleaseOwnCapture() {
        if (capturesMouse_ && window_ && GetCapture() == window_) ReleaseCapture();
    }

    TControl& control_;
    HWND window_ = nullptr;
    // A left press reached this window and its release has not.
    bool leftDown_ = false;
};

namespace {

LRESULT CALLBACK PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* peer = reinterpret_cast<WindowPeer*>(data);
    if (!peer) return DefSubclassProc(window, message, wParam, lParam);
    return GuardWindowProcedure([&] { return peer->WindowProc(message, wParam, lParam); });
}

// The IControlPeer part shared by every peer, carried out on the peer's window.
template <class Interface>
class Peer : public Interface, public WindowPeer {
public:
    using WindowPeer::WindowPeer;

    void SetBounds(const TRect& bounds) override {
        designedBounds_ = bounds;
        hasBounds_ = true;
        RECT shown = ScaleRectToDpi(bounds, DpiOfWindow(Window()));
        SetWindowPos(Window(), nullptr, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void SetVisible(bool visible) override { ShowWindow(Window(), visible ? SW_SHOWNA : SW_HIDE); }
    void SetEnabled(bool enabled) override { EnableWindow(Window(), enabled); }
    void SetCaption(const std::string& caption) override {
        SetWindowTextW(Window(), Widen(caption).c_str());
        InvalidateRect(Window(), nullptr, TRUE);
    }
    void SetFont(const TFont& font) override {
        designedFont_ = font;
        hasFont_ = true;
        HFONT handle = FontFor(font, DpiOfWindow(Window()));
        bool repaint = handle != font_ || font.Color != color_;
        font_ = handle;
        color_ = font.Color;
        if (!repaint) return;
        SendMessageW(Window(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        // This widget set's own classes draw with the font and colour kept here and
        // learn of a change only by being drawn again.
        InvalidateRect(Window(), nullptr, TRUE);
    }
    void SetCursor(TCursor cursor) override { cursor_ = cursor; }
    void SetFocus() override { ::SetFocus(Window()); }
    // Assistive tools read a native control by its own text; a name that differs from
    // it is annotated on the control, or, where the system takes no annotations, told
    // by an accessible object of ours. Our own classes always answer with their own.
    void SetAccessibleName(const std::string& name) override {
        spokenName_ = Widen(name);
        if (HasOwnClass()) return;
        namedOtherwise_ = !spokenName_.empty() && spokenName_ != WindowText();
        if (namedOtherwise_) AnnotateName(Window(), spokenName_);
    }
    bool HasOwnAccessible() const override {
        return HasOwnClass() || (namedOtherwise_ && NameAnnotationRefused(Window()));
    }
    bool AccessibleName(std::wstring& name) const override {
        if (!HasOwnAccessible()) return false;
        name = spokenName_;
        return true;
    }

    void ApplyDpi() override {
        if (hasFont_) SetFont(designedFont_);
        if (hasBounds_) SetBounds(designedBounds_);
    }

protected:
    std::wstring WindowText() const {
        int length = GetWindowTextLengthW(Window());
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        GetWindowTextW(Window(), text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        return text;
    }

    // One drawing of the window: for WM_PAINT on the window itself, through a bitmap in
    // memory when `buffered`, so that the screen never shows the background without
    // what is drawn on it; for WM_PRINTCLIENT into the device context the message
    // brings, as a themed control asks its parent for the background behind its corners.
    struct FacePaint {
        PAINTSTRUCT paint{};
        HDC target = nullptr;
        HDC memory = nullptr;
        HBITMAP bitmap = nullptr;
        HGDIOBJ previousBitmap = nullptr;
        bool printing = false;
    };

    // Paints the window's background in the face colour, as a dialog's, and returns the
    // device context ready for text in the window's font and colour.
    HDC BeginFacePaint(UINT message, WPARAM wParam, FacePaint& face, RECT& client, bool buffered = false) {
        GetClientRect(Window(), &client);
        face.printing = message == WM_PRINTCLIENT;
        if (face.printing) {
            face.target = reinterpret_cast<HDC>(wParam);
            SaveDC(face.target);
        } else {
            // The background is painted here, whole, so the erasing that BeginPaint
            // asks for meanwhile has nothing to do.
            painting_ = true;
            face.target = BeginPaint(Window(), &face.paint);
            painting_ = false;
        }
        HDC dc = face.target;
        if (buffered && !face.printing) {
            face.memory = CreateCompatibleDC(face.target);
            face.bitmap = CreateCompatibleBitmap(face.target, std::max<LONG>(client.right, 1),
                                                 std::max<LONG>(client.bottom, 1));
            if (face.memory && face.bitmap) {
                face.previousBitmap = SelectObject(face.memory, face.bitmap);
                dc = face.memory;
            }
        }
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, TextColorOf(color_));
        if (font_) SelectObject(dc, font_);
        return dc;
    }
    void EndFacePaint(FacePaint& face, const RECT& client) {
        if (face.previousBitmap) {
            BitBlt(face.target, 0, 0, client.right, client.bottom, face.memory, 0, 0, SRCCOPY);
            SelectObject(face.memory, face.previousBitmap);
        }
        if (face.bitmap) DeleteObject(face.bitmap);
        if (face.memory) DeleteDC(face.memory);
        if (face.printing)
            RestoreDC(face.target, -1);
        else
            EndPaint(Window(), &face.paint);
    }

    // WM_ERASEBKGND: the face colour on the device context the message brings, as
    // a themed control on the window asks for behind its corners; nothing while the
    // window's own painting fills its background anyway.
    bool EraseFace(WPARAM wParam, LRESULT& result) {
        if (!painting_) {
            RECT client;
            GetClientRect(Window(), &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        }
        result = 1;
        return true;
    }

    int Dpi() const { return DpiOfWindow(Window()); }

    // Whether the window is of one of this widget set's own classes, which the system
    // knows nothing of.
    virtual bool HasOwnClass() const { return false; }

    std::wstring spokenName_;

private:
    bool painting_ = false;
    // Whether the control's name for assistive tools differs from its text.
    bool namedOtherwise_ = false;
    TRect designedBounds_;
    bool hasBounds_ = false;
    TFont designedFont_;
    bool hasFont_ = false;
};

// ---- Windows ----------------------------------------------------------------------

constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = 0;

// How the first window shown shows: as the program was started, maximised or minimised
// (a shortcut set so), where its start asked for that. Every other showing, and a start
// that asked for a hidden or an ordinary window, shows the window as it is, without
// activating it, since the core activates it itself.
int ShowCommandFor(bool firstShowing) {
    if (!firstShowing) return SW_SHOWNA;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return SW_SHOWNA;
    switch (startup.wShowWindow) {
        case SW_SHOWMAXIMIZED:
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE: return startup.wShowWindow;
        default: return SW_SHOWNA;
    }
}

class FormPeer : public Peer<IFormPeer> {
public:
    explicit FormPeer(TForm& form)
        : Peer(form, CreateWindowExW(kFormExStyle, kFormClass, L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, ProgramModule(), nullptr)),
          form_(form) {
        SetWindowDpi(Window(), DpiOfWindow(Window()));
        ApplyWindowIcons(Window(), Dpi());
    }

    // The core's bounds of a window are its client area on the screen; the frame and
    // title bar lie outside them. Place and size are scaled apart, so that a window's
    // size does not depend on where it stands; a window whose client area already
    // shows the bounds stays as the user left it.
    void SetBounds(const TRect& bounds) override {
        int dpi = Dpi();
        if (ShownBounds(dpi) == bounds) return;
        int left = ScaleToDpi(bounds.Left, dpi);
        int top = ScaleToDpi(bounds.Top, dpi);
        RECT frame{left, top, left + ScaleToDpi(bounds.Width, dpi), top + ScaleToDpi(bounds.Height, dpi)};
        AdjustWindowRectForDpi(frame, kFormStyle, kFormExStyle, dpi);
        applyingGeometry_ = true;
        SetWindowPos(Window(), nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        applyingGeometry_ = false;
    }
    void SetVisible(bool visible) override {
        static bool shownBefore = false;
        int command = visible ? ShowCommandFor(!shownBefore) : SW_HIDE;
        if (visible) shownBefore = true;
        if (command != SW_SHOWNA && command != SW_HIDE) {
            // Maximised, the window has the size the system gives it, which the core
            // must lay out for as for a resize by the user.
            ShowWindow(Window(), command);
            ReportUserGeometry();
            return;
        }
        applyingGeometry_ = true;
        ShowWindow(Window(), command);
        applyingGeometry_ = false;
    }
    void BringToFrontAndActivate() override {
        SetWindowPos(Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(Window());
        SetActiveWindow(Window());
    }
    bool IsActive() const override { return GetForegroundWindow() == Window(); }
    // While shown modally the window is owned by the window it is modal over, so that
    // the system keeps it above its owner and out of the task bar.
    void SetModal(bool modal, IFormPeer* owner) override {
        HWND ownerWindow = modal && owner ? WindowOf(*owner) : nullptr;
        SetWindowLongPtrW(Window(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerWindow));
    }

protected:
    bool HandleOwnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        switch (message) {
            case WM_CLOSE:
                // The core decides what closing means (ending the program or hiding
                // the window) and hides the window itself.
                form_.HandleCloseRequest();
                result = 0;
                return true;
            case WM_ACTIVATE:
                result = Native(message, wParam, lParam);
                if (LOWORD(wParam) == WA_INACTIVE)
                    form_.HandleDeactivate();
                else
                    form_.HandleActivate();
                return true;
            case WM_SIZE:
                // Resizes go back to the core, which knows which of them are changes:
                // not the ones the core is making itself, nor what a hidden or
                // minimised window is told.
                if (!applyingGeometry_ && wParam != SIZE_MINIMIZED && IsWindowVisible(Window()))
                    form_.HandleUserResize(ScaleFromDpi(LOWORD(lParam), Dpi()), ScaleFromDpi(HIWORD(lParam), Dpi()));
                break;
            case WM_MOVE:
                if (!applyingGeometry_ && !IsIconic(Window()) && IsWindowVisible(Window())) {
                    TRect shown = ShownBounds(Dpi());
                    form_.HandleUserMove(shown.Left, shown.Top);
                }
                break;
            case WM_SETTINGCHANGE:
                RefreshSystemFont();
                break;
            case WM_DPICHANGED:
                ApplyNewDpi(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
                result = 0;
                return true;
            default: break;
        }
        return false;
    }

private:
    // The window's place and size as they are now; the core takes what differs from its own.
    void ReportUserGeometry() {
        if (IsIconic(Window()) || !IsWindowVisible(Window())) return;
        TRect shown = ShownBounds(Dpi());
        form_.HandleUserMove(shown.Left, shown.Top);
        form_.HandleUserResize(shown.Width, shown.Height);
    }

    // The client area on the screen in designed pixels.
    TRect ShownBounds(int dpi) const {
        RECT client;
        GetClientRect(Window(), &client);
        POINT origin{0, 0};
        ClientToScreen(Window(), &origin);
        return {ScaleFromDpi(origin.x, dpi), ScaleFromDpi(origin.y, dpi), ScaleFromDpi(client.right, dpi),
                ScaleFromDpi(client.bottom, dpi)};
    }

    // The window went to a monitor of another scale: the controls are shown again at
    // the new one, the window takes the place the system suggests, and the size that
    // gives goes to the core's layout as a resize by the user would.
    void ApplyNewDpi(int dpi, RECT suggested) {
        SetWindowDpi(Window(), dpi);
        ApplyWindowIcons(Window(), dpi);
        EnumChildWindows(Window(), ApplyDpiToChild, 0);
        SetWindowPos(Window(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    static BOOL CALLBACK ApplyDpiToChild(HWND child, LPARAM) {
        if (WindowPeer* peer = PeerOfWindow(child)) peer->ApplyDpi();
        return TRUE;
    }

    TForm& form_;
    bool applyingGeometry_ = false;
};

// ---- Panels -----------------------------------------------------------------------

class PanelPeer : public Peer<IPanelPeer> {
public:
    PanelPeer(TPanel& panel, HWND parent) : Peer(panel, CreateChild(0, kPanelClass, WS_CLIPCHILDREN, parent)) {}

    void SetEdge(const TPanelEdge& edge) override {
        edge_ = edge;
        InvalidateRect(Window(), nullptr, TRUE);
    }
    void SetCaptionArea(const TRect& area) override {
        captionArea_ = area;
        InvalidateRect(Window(), nullptr, TRUE);
    }

    // A pane, named by its caption where the caption can be seen: a panel whose
    // children cover the middle, where the caption is drawn, has no name.
    long AccessibleRole() const override { return ROLE_SYSTEM_PANE; }
    bool AccessibleName(std::wstring& name) const override {
        RECT client;
        GetClientRect(Window(), &client);
        POINT middle{client.right / 2, client.bottom / 2};
        bool shown = ChildWindowFromPointEx(Window(), middle, CWP_SKIPINVISIBLE) == Window();
        name = shown ? spokenName_ : std::wstring();
        return true;
    }

protected:
    bool HasOwnClass() const override { return true; }

    bool HandleOwnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
        if (message == WM_ERASEBKGND) return EraseFace(wParam, result);
        if (message != WM_PAINT && message != WM_PRINTCLIENT) return false;
        FacePaint paint;
        RECT client;
        HDC dc = BeginFacePaint(message, wParam, paint, client);
        RECT outline = client;
        DrawBevel(dc, outline, edge_.Outer);
        InflateRect(&outline, -ScaleToDpi(edge_.BorderWidth, Dpi()), -ScaleToDpi(edge_.BorderWidth, Dpi()));
        DrawBevel(dc, outline, edge_.Inner);
        // The caption is centred in the area inside the bevels, and clipped to it, so
        // that it never shows on them however narrow the panel gets.
        std::wstring caption = WindowText();
        RECT text = ScaleRectToDpi(captionArea_, Dpi());
        if (!caption.empty() && !IsRectEmpty(&text))
            DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        EndFacePaint(paint, client);
        result = 0;
        return true;
    }

private:
    void DrawBevel(HDC dc, RECT& outline, TPanelBevel bevel) {
        if (bevel == TPanelBevel::bvNone) return;
        for (int i = 0, lines = ScaleToDpi(edge_.BevelWidth, Dpi()); i < lines; ++i) {
            if (bevel == TPanelBevel::bvRaised) DrawEdge(dc, &outline, BDR_RAISEDINNER, BF_RECT);
            if (bevel == TPanelBevel::bvLowered) DrawEdge(dc, &outline, BDR_SUNKENOUTER, BF_RECT);
            InflateRect(&outline, -1, -1);
        }
    }

    // What the core last told the peer, in designed pixels.
    TPanelEdge edge_;
    TRect captionArea_;
};

// ---- List boxes -------------------------------------------------------------------

class ListBoxPeer : public Peer<IListBoxPeer> {
public:
    ListBoxPeer(TListBox& list, HWND parent)
        : Peer(list, CreateChild(WS_EX_CLIENTEDGE, L"LISTBOX",
                                 WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, parent)),
          list_(list) {}

    void UpdateItems(const std::vector<std::string>& items, int firstChanged) override {
        applying_ = true;
        int count = static_cast<int>(SendMessageW(Window(), LB_GETCOUNT, 0, 0));
        for (int row = count - 1; row >= firstChanged; --row) SendMessageW(Window(), LB_DELETESTRING, row, 0);
        count = static_cast<int>(SendMessageW(Window(), LB_GETCOUNT, 0, 0));
        for (size_t row = static_cast<size_t>(count); row < items.size(); ++row)
            SendMessageW(Window(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(items[row]).c_str()));
        applying_ = false;
    }

    // A program-made selection sends no notification, so it is never taken for the
    // user's.
    void SetItemIndex(int index) override { SendMessageW(Window(), LB_SETCURSEL, index, 0); }

    void HandleCommand(WORD code) override {
        if (code != LBN_SELCHANGE || applying_) return;
        list_.HandleUserSelectionChange(static_cast<int>(SendMessageW(Window(), LB_GETCURSEL, 0, 0)));
    }

private:
    TListBox& list_;
    bool applying_ = false;
};

// ---- Labels -----------------------------------------------------------------------

class LabelPeer : public Peer<ILabelPeer> {
public:
    LabelPeer(TLabel& label, HWND parent) : Peer(label, CreateChild(0, kLabelClass, 0, parent)) {
        // A click is a press and a release both on the label.
        capturesMouse_ = true;
        MarkPoliteLiveRegion(Window());
    }

    void SetWordWrap(bool wordWrap) override {
        wordWrap_ = wordWrap;
        InvalidateRect(Window(), nullptr, TRUE);
    }
    void SetLink(bool link) override { link_ = link; }

    // A changed name (the caption, for a label) is read out, politely, once the reader
    // has finished what it is saying.
    void SetAccessibleName(const std::string& name) override {
        std::wstring previous = spokenName_;
        Peer::SetAccessibleName(name);
        if (spokenName_ != previous && IsWindowVisible(Window())) AnnounceNameChange(Window());
    }

    // Static text, or a link that opens what a click opens.
    long AccessibleRole() const override { return link_ ? ROLE_SYSTEM_LINK : ROLE_SYSTEM_STATICTEXT; }
    long AccessibleState(long standard) const override {
        return link_ ? standard | STATE_SYSTEM_LINKED : standard;
    }
    std::wstring AccessibleDefaultAction() const override { return link_ ? L"Перейти" : L""; }
    void PostAccessibleDefaultAction() override { PostMessageW(Window(), DefaultActionMessage(), 0, 0); }

    TPoint TextExtent() const override {
        std::wstring caption = WindowText();
        HDC dc = GetDC(Window());
        HGDIOBJ previous = font_ ? SelectObject(dc, font_) : nullptr;
        TEXTMETRICW metrics;
        GetTextMetricsW(dc, &metrics);
        SIZE size{0, 0};
        if (!caption.empty()) GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
        if (previous) SelectObject(dc, previous);
        ReleaseDC(Window(), dc);
        // Rounded up, so that the label shown at the window's DPI holds the whole text.
        int dpi = Dpi();
        return {ScaleFromDpiUp(static_cast<int>(size.cx), dpi),
                ScaleFromDpiUp(static_cast<int>(metrics.tmHeight), dpi)};
    }

protected:
    bool HasOwnClass() const override { return true; }

    bool HandleOwnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
        if (message == DefaultActionMessage()) {
            DeliverEvent([this] { Control().Click(); });
            result = 0;
            return true;
        }
        if (message == WM_ERASEBKGND) return EraseFace(wParam, result);
        if (message != WM_PAINT && message != WM_PRINTCLIENT) return false;
        // Through memory: the description label is drawn again at every new day and
        // every resize, and would flicker drawn straight onto the screen.
        FacePaint paint;
        RECT client;
        HDC dc = BeginFacePaint(message, wParam, paint, client, true);
        // Under High Contrast a link takes the system's colour for links.
        if (link_ && HighContrastOn()) SetTextColor(dc, GetSysColor(COLOR_HOTLIGHT));
        std::wstring caption = WindowText();
        // Drawn from the top left corner and clipped to the window: a text taller
        // than the label is cut off at the bottom.
        UINT format = DT_LEFT | DT_TOP | DT_NOPREFIX | (wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE);
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &client, format);
        EndFacePaint(paint, client);
        result = 0;
        return true;
    }

private:
    bool wordWrap_ = false;
    bool link_ = false;
};

// ---- Buttons ----------------------------------------------------------------------

class ButtonPeer : public Peer<IButtonPeer> {
public:
    ButtonPeer(TButton& button, HWND parent)
        : Peer(button, CreateChild(0, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, parent)), button_(button) {}

    void HandleCommand(WORD code) override {
        if (code == BN_CLICKED) button_.HandleNativeClick();
    }

private:
    TButton& button_;
};

// ---- Splitters --------------------------------------------------------------------

class SplitterPeer : public Peer<ISplitterPeer> {
public:
    SplitterPeer(TSplitter& splitter, HWND parent) : Peer(splitter, CreateChild(0, kSplitterClass, 0, parent)) {
        // The mouse is captured for the whole drag, so the splitter hears of the moves
        // and of the release wherever the pointer goes, and of losing the mouse.
        capturesMouse_ = true;
    }

    // A separator without a name, which a reader passes over.
    long AccessibleRole() const override { return ROLE_SYSTEM_SEPARATOR; }
    bool AccessibleName(std::wstring& name) const override {
        name.clear();
        return true;
    }

protected:
    bool HasOwnClass() const override { return true; }
};

// ---- Memos ------------------------------------------------------------------------

// The edit control keeps its lines apart with CR LF; the core uses LF alone.
std::wstring ToEditText(const std::string& text) {
    std::wstring wide = Widen(text);
    std::wstring result;
    result.reserve(wide.size());
    for (wchar_t c : wide) {
        if (c == L'\n') result += L'\r';
        if (c != L'\r') result += c;
    }
    return result;
}

std::string FromEditText(const std::wstring& text) {
    std::wstring lines;
    lines.reserve(text.size());
    for (wchar_t c : text)
        if (c != L'\r') lines += c;
    return Narrow(lines);
}

DWORD MemoStyle(const TMemoOptions& options) {
    DWORD style = WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
    if (!options.WordWrap) style |= ES_AUTOHSCROLL;
    if (options.ScrollBars == TScrollStyle::ssVertical || options.ScrollBars == TScrollStyle::ssBoth)
        style |= WS_VSCROLL;
    if (options.ScrollBars == TScrollStyle::ssHorizontal || options.ScrollBars == TScrollStyle::ssBoth)
        style |= WS_HSCROLL;
    return style;
}

class MemoPeer : public Peer<IMemoPeer> {
public:
    MemoPeer(TMemo& memo, HWND parent)
        : Peer(memo, CreateChild(WS_EX_CLIENTEDGE, L"EDIT", MemoStyle({}), parent)), memo_(memo), parent_(parent) {}

    void SetOptions(const TMemoOptions& options) override {
        // Wrapping and scroll bars are read by the edit control only when it is made.
        if (MemoStyle(options) != MemoStyle(options_)) Rebuild(options);
        options_ = options;
        SendMessageW(Window(), EM_SETREADONLY, options.ReadOnly, 0);
        SendMessageW(Window(), EM_SETLIMITTEXT, static_cast<WPARAM>(options.MaxLength > 0 ? options.MaxLength : 0), 0);
    }

    void SetText(const std::string& text) override {
        applying_ = true;
        SetWindowTextW(Window(), ToEditText(text).c_str());
        applying_ = false;
    }

    void HandleCommand(WORD code) override {
        if (code == EN_CHANGE && !applying_) memo_.HandleUserTextChange(FromEditText(WindowText()));
    }

private:
    void Rebuild(const TMemoOptions& options) {
        std::wstring text = WindowText();
        bool visible = IsWindowVisible(Window()) != FALSE;
        bool enabled = IsWindowEnabled(Window()) != FALSE;
        bool focused = GetFocus() == Window();
        RECT bounds;
        GetWindowRect(Window(), &bounds);
        MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&bounds), 2);
        Reattach(CreateChild(WS_EX_CLIENTEDGE, L"EDIT", MemoStyle(options), parent_));
        applying_ = true;
        SetWindowTextW(Window(), text.c_str());
        applying_ = false;
        SetWindowPos(Window(), nullptr, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (font_) SendMessageW(Window(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        EnableWindow(Window(), enabled);
        if (visible) ShowWindow(Window(), SW_SHOWNA);
        if (focused) ::SetFocus(Window());
    }

    TMemo& memo_;
    HWND parent_;
    TMemoOptions options_;
    bool applying_ = false;
};

// ---- Fonts ------------------------------------------------------------------------

using FontKey = std::tuple<std::string, int, TFontStyles, int>;

std::map<FontKey, HFONT>& Fonts() {
    static std::map<FontKey, HFONT> fonts;
    return fonts;
}

// The system's font for ordinary window text.
LOGFONTW DefaultLogFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return metrics.lfMessageFont;
    LOGFONTW font{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    return font;
}

// The system's font that the fonts in Fonts() were made from.
LOGFONTW& FontsMadeFrom() {
    static LOGFONTW made{};
    return made;
}

}  // namespace

HFONT FontFor(const TFont& font, int dpi) {
    FontKey key{font.Name, font.Height, font.Style, dpi};
    auto found = Fonts().find(key);
    if (found != Fonts().end()) return found->second;
    if (Fonts().empty()) FontsMadeFrom() = DefaultLogFont();
    // The system's font for ordinary window text, at the DPI.
    LOGFONTW description = MessageFontForDpi(dpi);
    if (!font.Name.empty()) {
        std::wstring face = Widen(font.Name);
        face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
        wcscpy(description.lfFaceName, face.c_str());
    }
    // A negative height is the characters' height in pixels, as a LOGFONT reads it.
    if (font.Height != 0) description.lfHeight = ScaleToDpi(font.Height, dpi);
    description.lfWeight = HasStyle(font.Style, TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL;
    description.lfItalic = HasStyle(font.Style, TFontStyle::fsItalic);
    description.lfUnderline = HasStyle(font.Style, TFontStyle::fsUnderline);
    description.lfStrikeOut = HasStyle(font.Style, TFontStyle::fsStrikeOut);
    HFONT handle = CreateFontIndirectW(&description);
    Fonts()[key] = handle;
    return handle;
}

void ReleaseFonts() {
    for (auto& [key, handle] : Fonts()) DeleteObject(handle);
    Fonts().clear();
}

void RefreshSystemFont() {
    LOGFONTW now = DefaultLogFont();
    if (Fonts().empty() || std::memcmp(&now, &FontsMadeFrom(), sizeof(now)) == 0) return;
    // The old fonts stay alive until every window has been given its new one.
    std::map<FontKey, HFONT> old = std::move(Fonts());
    Fonts().clear();
    if (Application)
        for (TForm* form : Application->Forms()) form->HandleSystemFontChange();
    for (auto& [key, handle] : old) DeleteObject(handle);
}

void ReportWindowProcedureException(std::exception_ptr exception) noexcept {
    try {
        if (Application) {
            Application->HandleException(exception);
            return;
        }
    } catch (...) {
        // The report itself failed; there is no safe way left to go on.
    }
    std::fputs("An exception left a window procedure and could not be reported.\n", stderr);
    std::fflush(nullptr);
    std::_Exit(1);
}

void RegisterWindowClasses(HICON icon, HICON smallIcon) {
    WNDCLASSEXW form{};
    form.cbSize = sizeof(form);
    form.lpfnWndProc = DefWindowProcW;
    form.hInstance = ProgramModule();
    form.hIcon = icon;
    form.hIconSm = smallIcon;
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);

    // Panels and labels are drawn whole at every size, since what they show is
    // centred in them or wrapped to their width.
    WNDCLASSEXW child = form;
    child.hIcon = nullptr;
    child.hIconSm = nullptr;
    child.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    child.lpszClassName = kPanelClass;
    RegisterClassExW(&child);
    child.lpszClassName = kLabelClass;
    RegisterClassExW(&child);
    child.lpszClassName = kSplitterClass;
    RegisterClassExW(&child);
}

void UnregisterWindowClasses() {
    for (const wchar_t* name : {kFormClass, kPanelClass, kLabelClass, kSplitterClass})
        UnregisterClassW(name, ProgramModule());
}

WindowPeer* PeerOfWindow(HWND window) {
    return window ? static_cast<WindowPeer*>(GetPropW(window, kPeerProperty)) : nullptr;
}

HWND WindowOf(IControlPeer& peer) { return dynamic_cast<WindowPeer&>(peer).Window(); }

AccessibleSource* AccessibleSourceOf(HWND window) { return PeerOfWindow(window); }

bool ApplyKeyboardRules(const MSG& message) {
    WindowPeer* peer = PeerOfWindow(message.hwnd);
    if (!peer) return false;
    auto* control = dynamic_cast<TWinControl*>(&peer->Control());
    if (!control) return false;
    TKey key = KeyOf(message.wParam);
    if (key == TKey::Other) return false;
    TShiftState shift = CurrentShiftState();
    bool press = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    return press ? control->HandleKeyDown(key, shift) : control->HandleKeyUp(key, shift);
}

struct Win32Peers : TPeerClasses<FormPeer, PanelPeer, ListBoxPeer, LabelPeer, ButtonPeer, SplitterPeer, MemoPeer> {
    static HWND NativeParent(IControlPeer& parent) { return WindowOf(parent); }
};

}  // namespace tk::win32

template class tk::TPeerFactory<tk::win32::Win32Peers>;

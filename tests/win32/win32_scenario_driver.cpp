// The shared scenarios' user on real Win32 windows under Wine: input queued with
// SendInput, as the mouse and the keyboard queue it, so that the system decides where it
// goes, and what is seen read back through what the system reports of the windows.

#include "win32/win32_api.h"

#include <memory>
#include <string>
#include <vector>

#include "core/application.h"
#include "forms/frm_about.h"
#include "forms/frm_main.h"
#include "scenario_driver.h"
#include "win32/win32_widget_set.h"
#include "win32_test_support.h"

namespace {

using namespace win32_test;
using scenario::Button;
using scenario::Key;

// Maps each scenario key to its Win32 virtual-key code; PageUp and PageDown are VK_PRIOR and
// VK_NEXT in Win32 naming, and any value the switch does not name yields 0.
WORD VirtualKey(Key key) {
    switch (key) {
        case Key::Up: return VK_UP;
        case Key::Down: return VK_DOWN;
        case Key::Left: return VK_LEFT;
        case Key::Right: return VK_RIGHT;
        case Key::PageUp: return VK_PRIOR;
        case Key::PageDown: return VK_NEXT;
        case Key::Home: return VK_HOME;
        case Key::End: return VK_END;
        case Key::Tab: return VK_TAB;
        case Key::Return: return VK_RETURN;
        case Key::Escape: return VK_ESCAPE;
    }
    return 0;
}

// Holds the modifier keys down while it lives.
class HeldModifiers {
public:
    // Shift goes down before Control when both are asked for. The presses are queued without
    // pumping, so they reach the program together with the click or key that the caller sends
    // next.
    explicit HeldModifiers(unsigned modifiers) {
        if (modifiers & scenario::kShift) keys_.push_back(VK_SHIFT);
        if (modifiers & scenario::kControl) keys_.push_back(VK_CONTROL);
        for (WORD key : keys_) SendKey(key, false);
    }
    // Releases the keys in the reverse of the order they were pressed, then pumps so the key-up
    // messages are dispatched before the scenario's next step looks at the program.
    ~HeldModifiers() {
        for (auto key = keys_.rbegin(); key != keys_.rend(); ++key) SendKey(*key, true);
        Pump();
    }

private:
    // Virtual-key codes in the order they were pressed.
    std::vector<WORD> keys_;
};

// Turns corner coordinates into position and size: a RECT of 10,20,110,70 becomes 10,20,100,50.
tk::TRect FromRect(RECT rect) { return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}; }

// Callback for EnumThreadWindows: the LPARAM carries a pointer to the counter, and returning TRUE
// keeps the enumeration going over every window.
BOOL CALLBACK CountShown(HWND window, LPARAM count) {
    if (IsWindowVisible(window)) ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// Window class of the extra top-level window that takes the foreground away from the program.
const wchar_t kOtherProgramClass[] = L"AnotherProgram";

// Drives the scenarios through real input: clicks and keys are queued with SendInput at screen
// positions worked out from the program's windows, and each step pumps messages until the program
// has handled what it caused.
class Win32ScenarioDriver : public scenario::ScenarioDriver {
public:
    // The other window is destroyed before its class is unregistered, because Win32 refuses to
    // unregister a class while windows of it exist. The flag is reset since StartProgram set it.
    ~Win32ScenarioDriver() override {
        if (otherProgram_) {
            DestroyWindow(otherProgram_);
            UnregisterClassW(kOtherProgramClass, GetModuleHandleW(nullptr));
        }
        EndProgram(platform_);
        tk::RequireDerivedFormResource = false;
    }

    void Start() override {
        StartProgram(platform_);
        ASSERT_TRUE(IsWindowVisible(Window(FrmMain)));
    }

    // The modifiers stay down for the whole click and are released when `held` goes out of scope.
    void ClickRow(int row, unsigned modifiers) override {
        HeldModifiers held(modifiers);
        ClickListRow(Window(FrmMain->ListBoxLeft), row);
    }
    // LB_ITEMFROMPOINT sets the high word when the point lies outside every row, so the assertion
    // checks that a point 5 pixels above the client bottom (195 for a bottom of 200) is empty
    // space before clicking it.
    void ClickBelowTheRows() override {
        HWND list = Window(FrmMain->ListBoxLeft);
        RECT client;
        GetClientRect(list, &client);
        LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(20, client.bottom - 5));
        ASSERT_NE(HIWORD(hit), 0) << "no row there";
        win32_test::Click(list, 20, client.bottom - 5);
    }
    // A left click goes through the shared helper; the right button is pressed and released by
    // hand at the same centre point.
    void Click(tk::TControl* control, Button button) override {
        if (button == Button::Left) return ClickCentre(Window(control));
        RECT client;
        GetClientRect(Window(control), &client);
        MoveMouse(Window(control), client.right / 2, client.bottom / 2);
        SendMouse(MOUSEEVENTF_RIGHTDOWN);
        Pump();
        SendMouse(MOUSEEVENTF_RIGHTUP);
        Pump();
    }
    void Press(Key key, unsigned modifiers) override {
        HeldModifiers held(modifiers);
        PressKey(VirtualKey(key));
    }
    void KeyDown(Key key) override {
        SendKey(VirtualKey(key), false);
        Pump();
    }
    void KeyUp(Key key) override {
        SendKey(VirtualKey(key), true);
        Pump();
    }
    void Type(const std::string& text) override { win32_test::Type(tk::win32::Widen(text)); }

    // The press point, 2 pixels in and 100 down in the splitter, is mapped into the main form's
    // client area, so the drag moves the mouse horizontally by `movement` from there. For example,
    // a start of 150 and a movement of 30 release at 180.
    void DragSplitter(int movement, Button button) override {
        HWND splitter = Window(FrmMain->Splitter1);
        HWND main = Window(FrmMain);
        POINT start{2, 100};
        MapWindowPoints(splitter, main, &start, 1);
        MoveMouse(main, start.x, start.y);
        SendMouse(button == Button::Left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN);
        Pump();
        MoveMouse(main, start.x + movement, start.y);
        SendMouse(button == Button::Left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP);
        Pump();
    }
    // Leaves the left button down; ReleaseMouse lets it go.
    void PressOnSplitter() override {
        MoveMouse(Window(FrmMain->Splitter1), 2, 100);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        Pump();
    }
    void MoveMouseInCalendar(int x, int y) override { MoveMouse(Window(FrmMain), x, y); }
    void ReleaseMouse() override {
        SendMouse(MOUSEEVENTF_LEFTUP);
        Pump();
    }

    // The width and height are meant for the client area, so the frame's extra size is added. With
    // a frame of 216×139 around a 200×100 client, asking for 300×200 sets the window to 316×239.
    void Resize(tk::TForm* form, int width, int height) override {
        HWND window = Window(form);
        RECT frame = ScreenRect(window);
        RECT client = ClientOnScreen(window);
        int extraWidth = (frame.right - frame.left) - (client.right - client.left);
        int extraHeight = (frame.bottom - frame.top) - (client.bottom - client.top);
        SetWindowPos(window, nullptr, 0, 0, width + extraWidth, height + extraHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
    }
    void MoveFrameTo(tk::TForm* form, int x, int y) override {
        SetWindowPos(Window(form), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
    }
    // Posts the same system command as the close box, so closing runs through the program's
    // message handling rather than being called directly.
    void RequestClose(tk::TForm* form) override {
        PostMessageW(Window(form), WM_SYSCOMMAND, SC_CLOSE, 0);
        Pump();
    }

    bool WhileAboutIsOpen(const std::function<void()>& open, const std::function<void()>& step) override {
        return RunWhileAboutIsOpen(open, step);
    }
    void ClickQuestionButton() override { ClickCentre(Window(FrmMain->Button1)); }

    // The window is registered and created once and reused on later calls.
    void SwitchToAnotherProgram() override {
        if (!otherProgram_) {
            WNDCLASSW other{};
            other.lpfnWndProc = DefWindowProcW;
            other.hInstance = GetModuleHandleW(nullptr);
            other.lpszClassName = kOtherProgramClass;
            RegisterClassW(&other);
            otherProgram_ = CreateWindowExW(0, kOtherProgramClass, L"another program", WS_OVERLAPPEDWINDOW, 20, 20,
                                            200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
            ASSERT_NE(otherProgram_, nullptr);
        }
        ShowWindow(otherProgram_, SW_SHOW);
        SetForegroundWindow(otherProgram_);
        Pump();
    }
    // Pumps first, so that activation changes still queued have taken effect before the foreground
    // window is compared.
    bool AnotherProgramIsActive() override {
        Pump();
        return otherProgram_ && GetForegroundWindow() == otherProgram_;
    }
    // Waits for 100 ms without messages instead of the default 40, giving activation time to move
    // back to the main form.
    void HideAnotherProgram() override {
        ShowWindow(otherProgram_, SW_HIDE);
        SetForegroundWindow(Window(FrmMain));
        Pump(100);
    }

    std::string ShownText() override { return win32_test::TextOf(Window(FrmMain->LblContent)); }
    int RowCount() override {
        return static_cast<int>(SendMessageW(Window(FrmMain->ListBoxLeft), LB_GETCOUNT, 0, 0));
    }
    // The buffer holds the row's length plus a terminator; a negative result from LB_GETTEXT
    // leaves the string empty.
    std::string RowText(int row) override {
        HWND list = Window(FrmMain->ListBoxLeft);
        std::wstring text(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0)) + 1,
                          L'\0');
        LRESULT length = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
        text.resize(length < 0 ? 0 : static_cast<size_t>(length));
        return tk::win32::Narrow(text);
    }
    int SelectedRow() override {
        return static_cast<int>(SendMessageW(Window(FrmMain->ListBoxLeft), LB_GETCURSEL, 0, 0));
    }
    // Drops the CR of each CR LF pair and keeps any lone CR, so "a\r\nb" comes back as "a\nb".
    std::string MemoText() override {
        // The edit control breaks lines with CR LF.
        std::string text = win32_test::TextOf(Window(FrmAbout->Memo1));
        std::string lines;
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
        return lines;
    }
    std::string TextOf(tk::TControl* control) override { return win32_test::TextOf(Window(control)); }
    // A form's bounds are its client area in screen coordinates; any other control's bounds are
    // its outer rectangle in its parent's client area.
    tk::TRect Bounds(tk::TControl* control) override {
        HWND window = Window(control);
        if (dynamic_cast<tk::TForm*>(control)) return FromRect(ClientOnScreen(window));
        return FromRect(RectInParent(window));
    }
    // The peer is checked first because Window dereferences it.
    bool HasFocus(tk::TControl* control) override { return control->Peer() && GetFocus() == Window(control); }
    bool IsShown(tk::TForm* form) override { return form->Peer() && IsWindowVisible(Window(form)); }
    bool IsActive(tk::TForm* form) override { return form->Peer() && GetActiveWindow() == Window(form); }
    bool TakesInput(tk::TForm* form) override { return IsWindowEnabled(Window(form)); }
    // Counts visible windows that are not children and belong to this thread, including the other
    // window once it has been shown.
    int ShownWindowCount() override {
        int shown = 0;
        EnumThreadWindows(GetCurrentThreadId(), CountShown, reinterpret_cast<LPARAM>(&shown));
        return shown;
    }
    const void* NativeOf(tk::TControl* control) override { return control->Peer() ? Window(control) : nullptr; }
    // Returns the owner window, or null for a window without one.
    const void* OwnerOf(tk::TForm* form) override { return GetWindow(Window(form), GW_OWNER); }

private:
    // Filled by StartProgram and emptied by EndProgram.
    std::unique_ptr<tk::TPlatform> platform_;
    HWND otherProgram_ = nullptr;
};

}  // namespace

// Each call gives a fresh driver; nothing is started until Start is called.
std::unique_ptr<scenario::ScenarioDriver> scenario::MakeDriver() { return std::make_unique<Win32ScenarioDriver>(); }

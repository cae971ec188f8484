// What a screen reader finds in the program: a small MSAA client that reads the real
// windows through AccessibleObjectFromWindow, as Narrator's and NVDA's bridges do,
// asking for names, roles, states and default actions and carrying a default action out.
//
// GRYADOLET_OPENED_FILE names the file that the stand-in for the desktop's opener
// (first on PATH while the test runs) writes the addresses it was asked to open to.

#include "forms/day_texts.h"
#include "msaa_support.h"
#include "win32_test_support.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <fstream>
#include <sstream>
#include <vector>

#include "forms/frm_main.h"

namespace {

using namespace win32_test;

const std::vector<std::string> kDays(kDayTexts.begin(), kDayTexts.end());

using msaa::Child;
using msaa::kEventLiveRegionChanged;
using msaa::kIidAccessible;

std::string FromBstr(BSTR text) { return tk::win32::Narrow(msaa::Take(text)); }

// One object as a screen reader sees it.
class Accessible {
public:
    explicit Accessible(HWND window, LONG objectId = OBJID_CLIENT) {
        void* object = nullptr;
        if (SUCCEEDED(AccessibleObjectFromWindow(window, static_cast<DWORD>(objectId), kIidAccessible, &object)))
            object_ = static_cast<IAccessible*>(object);
    }
    ~Accessible() {
        if (object_) object_->Release();
    }
    Accessible(const Accessible&) = delete;
    Accessible& operator=(const Accessible&) = delete;

    bool Found() const { return object_ != nullptr; }
    std::string Name(long child = CHILDID_SELF) const {
        BSTR name = nullptr;
        return object_ && SUCCEEDED(object_->get_accName(Child(child), &name)) ? FromBstr(name) : "<none>";
    }
    long Role() const {
        VARIANT role;
        VariantInit(&role);
        if (!object_ || FAILED(object_->get_accRole(Child(), &role)) || role.vt != VT_I4) return -1;
        return role.lVal;
    }
    long State() const {
        VARIANT state;
        VariantInit(&state);
        if (!object_ || FAILED(object_->get_accState(Child(), &state)) || state.vt != VT_I4) return 0;
        return state.lVal;
    }
    long ChildCount() const {
        long count = -1;
        if (object_) object_->get_accChildCount(&count);
        return count;
    }
    std::string DefaultAction() const {
        BSTR action = nullptr;
        return object_ && SUCCEEDED(object_->get_accDefaultAction(Child(), &action)) ? FromBstr(action) : "";
    }
    HRESULT DoDefaultAction() const { return object_ ? object_->accDoDefaultAction(Child()) : E_FAIL; }
    HWND Window() const {
        HWND window = nullptr;
        if (object_) WindowFromAccessibleObject(object_, &window);
        return window;
    }

private:
    IAccessible* object_ = nullptr;
};

BOOL CALLBACK Collect(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> Descendants(HWND window) {
    std::vector<HWND> found;
    EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The events that the program raises for its own windows, as a reader's hook hears
// them.
struct HeardEvent {
    DWORD event;
    HWND window;
    LONG object;
};
std::vector<HeardEvent> heard;
void CALLBACK Hear(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD) {
    heard.push_back({event, window, object});
}

// Whether the system's own standard object for a native control of `className` knows
// the control's role, as Windows' proxies do. Wine 8's know none: every native control
// is a plain client to them, with no children, no default action and, for a window
// object, no name. There the test checks what the program hands the system, the names,
// and leaves the rest to the system it runs on.
bool SystemKnowsRoleOf(const wchar_t* className, long role) {
    HWND probe = CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    void* object = nullptr;
    long found = -1;
    if (probe && SUCCEEDED(CreateStdAccessibleObject(probe, OBJID_CLIENT, kIidAccessible, &object))) {
        VARIANT answer;
        VariantInit(&answer);
        if (SUCCEEDED(static_cast<IAccessible*>(object)->get_accRole(Child(), &answer)) && answer.vt == VT_I4)
            found = answer.lVal;
        static_cast<IAccessible*>(object)->Release();
    }
    if (probe) DestroyWindow(probe);
    if (found != role) std::printf("The system's own object for a %ls has no role of its own here.\n", className);
    return found == role;
}

using ScreenReader = ProgramTest;

TEST_F(ScreenReader, FindsEveryControlOfTheCalendarByNameAndRole) {
    struct Case {
        const char* control;
        HWND window;
        long role;
        std::string name;
    };
    const bool buttons = SystemKnowsRoleOf(L"BUTTON", ROLE_SYSTEM_PUSHBUTTON);
    const bool lists = SystemKnowsRoleOf(L"LISTBOX", ROLE_SYSTEM_LIST);
    // The native controls keep the system's roles (0: whatever the system says).
    const Case cases[] = {
        {"Button1", Window(FrmMain->Button1), buttons ? ROLE_SYSTEM_PUSHBUTTON : 0, "О программе"},
        {"ListBoxLeft", Window(FrmMain->ListBoxLeft), lists ? ROLE_SYSTEM_LIST : 0, "Декабрь 2011"},
        {"Panel3", Window(FrmMain->Panel3), ROLE_SYSTEM_PANE, "Декабрь 2011"},
        {"Panel4", Window(FrmMain->Panel4), ROLE_SYSTEM_PANE, "Описание"},
        // Panels whose captions are covered by what they hold are nameless.
        {"Panel1", Window(FrmMain->Panel1), ROLE_SYSTEM_PANE, ""},
        {"Panel2", Window(FrmMain->Panel2), ROLE_SYSTEM_PANE, ""},
        {"Panel5", Window(FrmMain->Panel5), ROLE_SYSTEM_PANE, ""},
        {"Panel6", Window(FrmMain->Panel6), ROLE_SYSTEM_PANE, ""},
        {"LblContent", Window(FrmMain->LblContent), ROLE_SYSTEM_STATICTEXT, kDays[0]},
        {"Splitter1", Window(FrmMain->Splitter1), ROLE_SYSTEM_SEPARATOR, ""},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.control);
        Accessible object(one.window);
        ASSERT_TRUE(object.Found());
        if (one.role != 0) {
            EXPECT_EQ(object.Role(), one.role);
        }
        EXPECT_EQ(object.Name(), one.name);
        EXPECT_EQ(object.Window(), one.window);
    }
    // Labels and panes have no default action; only a link has.
    for (tk::TControl* control : std::initializer_list<tk::TControl*>{FrmMain->Panel3, FrmMain->LblContent,
                                                                      FrmMain->Splitter1})
        EXPECT_EQ(Accessible(Window(control)).DefaultAction(), "");

    // Walking the whole window, no object is announced by a caption that is never
    // shown.
    for (HWND window : Descendants(Window(FrmMain))) {
        std::string name = Accessible(window).Name();
        EXPECT_NE(name, "Panel1");
        EXPECT_NE(name, "Panel2");
    }

    // The window by its caption, the list by its rows, which keep the system's names.
    if (buttons) {
        EXPECT_EQ(Accessible(Window(FrmMain), OBJID_WINDOW).Name(), "Грядолет на декабрь 2011");
    }
    if (!lists) return;
    Accessible list(Window(FrmMain->ListBoxLeft));
    EXPECT_EQ(list.ChildCount(), 31);
    EXPECT_EQ(list.Name(1), "1");
    EXPECT_EQ(list.Name(31), "31");

    // The button's default action still presses it.
    if (!buttons) return;
    bool opened = false;
    WhileAboutIsOpen([&] {
        opened = true;
        PostMessageW(Window(FrmAbout), WM_CLOSE, 0, 0);
    });
    Accessible button(Window(FrmMain->Button1));
    EXPECT_EQ(button.DoDefaultAction(), S_OK);
    Pump(200);
    EXPECT_TRUE(opened);
}

TEST_F(ScreenReader, HearsTheDaysTextWhenADayIsChosen) {
    HWND label = Window(FrmMain->LblContent);
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, kEventLiveRegionChanged, nullptr, Hear,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    heard.clear();
    ClickListRow(Window(FrmMain->ListBoxLeft), 9);
    Pump(100);
    UnhookWinEvent(hook);

    auto heardFor = [&](DWORD event) {
        int count = 0;
        for (const HeardEvent& one : heard)
            if (one.event == event && one.window == label && one.object == OBJID_CLIENT) ++count;
        return count;
    };
    EXPECT_EQ(heardFor(EVENT_OBJECT_NAMECHANGE), 1);
    EXPECT_EQ(heardFor(kEventLiveRegionChanged), 1);
    EXPECT_EQ(Accessible(label).Name(), kDays[9]);
}

std::string OpenedAddresses() {
    const char* path = std::getenv("GRYADOLET_OPENED_FILE");
    std::ifstream in(path ? path : "");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(ScreenReader, FindsTheAboutWindowsLabelsAndTheAddressAsALinkThatOpens) {
    const char* path = std::getenv("GRYADOLET_OPENED_FILE");
    ASSERT_TRUE(path && *path) << "the test runs with a stand-in for the desktop's opener";
    DeleteFileA(path);

    bool ran = false;
    WhileAboutIsOpen([&] {
        ran = true;
        if (SystemKnowsRoleOf(L"BUTTON", ROLE_SYSTEM_PUSHBUTTON)) {
            EXPECT_EQ(Accessible(Window(FrmAbout), OBJID_WINDOW).Name(), "О программе");
        }
        for (tk::TLabel* label : {FrmAbout->Label1, FrmAbout->Label2}) {
            Accessible object(Window(label));
            EXPECT_EQ(object.Role(), ROLE_SYSTEM_STATICTEXT);
            EXPECT_EQ(object.Name(), label->Caption());
            EXPECT_EQ(object.DefaultAction(), "");
        }
        Accessible link(Window(FrmAbout->Label3));
        std::string host = FrmAbout->Label3->Caption();
        EXPECT_EQ(link.Role(), ROLE_SYSTEM_LINK);
        EXPECT_EQ(link.Name(), host);
        EXPECT_TRUE(link.State() & STATE_SYSTEM_LINKED);
        EXPECT_FALSE(link.DefaultAction().empty());
        Accessible ok(Window(FrmAbout->Button1));
        if (SystemKnowsRoleOf(L"BUTTON", ROLE_SYSTEM_PUSHBUTTON)) {
            EXPECT_EQ(ok.Role(), ROLE_SYSTEM_PUSHBUTTON);
        }
        EXPECT_EQ(ok.Name(), "OK");

        // The link's default action opens the address as a click does, and leaves
        // the window open.
        EXPECT_EQ(link.DoDefaultAction(), S_OK);
        std::string opened;
        for (DWORD start = GetTickCount(); GetTickCount() - start < 10000 && opened.empty();) {
            Pump(100);
            opened = OpenedAddresses();
        }
        EXPECT_NE(opened.find(host), std::string::npos) << "opened: " << opened;
        EXPECT_TRUE(IsWindowVisible(Window(FrmAbout)));
        PostMessageW(Window(FrmAbout), WM_CLOSE, 0, 0);
    });
    ClickCentre(Window(FrmMain->Button1));
    EXPECT_TRUE(ran);
}

}  // namespace

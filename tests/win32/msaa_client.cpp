// A small MSAA client, run beside the program under test as a screen reader runs beside
// it, in a process of its own: it reads the program's windows through
// AccessibleObjectFromWindow and prints what it learns as UTF-8 lines.
//
//   msaa_client tree          every visible window of the program's window class and
//                             every window inside it, depth first, one object a line:
//                             index, depth, role, state (hex), name, default action,
//                             tab-separated
//   msaa_client do <index>    carries out the default action of the object of that
//                             index in the tree and prints the call's result
//   msaa_client listen <ms>   prints the name changes and live-region changes the
//                             program announces within that time, with the name the
//                             object has when the event arrives

#include "msaa_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using msaa::kEventLiveRegionChanged;
using msaa::kIidAccessible;

void Print(const std::wstring& text) {
    std::string bytes = tk::win32::Narrow(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

VARIANT Self() { return msaa::Child(CHILDID_SELF); }

// A name or action as one field of a line.
std::wstring Take(BSTR text) {
    std::wstring result = msaa::Take(text);
    // A tab or line break inside a name would break the line format.
    for (wchar_t& c : result)
        if (c == L'\t' || c == L'\n' || c == L'\r') c = L' ';
    return result;
}

IAccessible* ObjectOf(HWND window, LONG id = OBJID_CLIENT) {
    void* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(id), kIidAccessible, &object))) return nullptr;
    return static_cast<IAccessible*>(object);
}

struct Entry {
    HWND window;
    int depth;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM list) {
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (IsWindowVisible(window) && std::wstring(name) == L"TkForm")
        reinterpret_cast<std::vector<Entry>*>(list)->push_back({window, 0});
    return TRUE;
}

void AddDescendants(HWND parent, int depth, std::vector<Entry>& tree) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        tree.push_back({child, depth});
        AddDescendants(child, depth + 1, tree);
    }
}

std::vector<Entry> Tree() {
    std::vector<Entry> windows;
    EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&windows));
    std::vector<Entry> tree;
    for (const Entry& top : windows) {
        tree.push_back(top);
        AddDescendants(top.window, 1, tree);
    }
    return tree;
}

int PrintTree() {
    std::vector<Entry> tree = Tree();
    for (size_t index = 0; index < tree.size(); ++index) {
        IAccessible* object = ObjectOf(tree[index].window);
        if (!object) continue;
        BSTR name = nullptr;
        object->get_accName(Self(), &name);
        std::wstring nameText = Take(name);
        // A window of the program is read by its title, which its window object holds.
        if (tree[index].depth == 0) {
            wchar_t title[256] = {};
            GetWindowTextW(tree[index].window, title, 256);
            nameText = title;
        }
        VARIANT role;
        VariantInit(&role);
        object->get_accRole(Self(), &role);
        VARIANT state;
        VariantInit(&state);
        object->get_accState(Self(), &state);
        BSTR action = nullptr;
        object->get_accDefaultAction(Self(), &action);
        wchar_t line[64];
        swprintf(line, 64, L"%u\t%d\t%ld\t%lx\t", static_cast<unsigned>(index), tree[index].depth,
                 role.vt == VT_I4 ? role.lVal : -1L, state.vt == VT_I4 ? state.lVal : 0L);
        Print(line + nameText + L"\t" + Take(action) + L"\n");
        object->Release();
    }
    return 0;
}

int DoDefaultAction(size_t index) {
    std::vector<Entry> tree = Tree();
    if (index >= tree.size()) return 2;
    IAccessible* object = ObjectOf(tree[index].window);
    if (!object) return 2;
    HRESULT result = object->accDoDefaultAction(Self());
    object->Release();
    wchar_t line[32];
    swprintf(line, 32, L"%lx\n", static_cast<unsigned long>(result));
    Print(line);
    return SUCCEEDED(result) ? 0 : 1;
}

void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD) {
    IAccessible* object = nullptr;
    VARIANT child;
    VariantInit(&child);
    if (FAILED(AccessibleObjectFromEvent(window, static_cast<DWORD>(objectId), static_cast<DWORD>(childId), &object,
                                         &child)) ||
        !object)
        return;
    BSTR name = nullptr;
    object->get_accName(child, &name);
    object->Release();
    Print(std::wstring(event == EVENT_OBJECT_NAMECHANGE ? L"namechange\t" : L"liveregionchanged\t") + Take(name) +
          L"\n");
}

int Listen(DWORD milliseconds) {
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, kEventLiveRegionChanged, nullptr, Heard, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook) return 2;
    Print(L"listening\n");
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    UnhookWinEvent(hook);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CoInitialize(nullptr);
    std::string command = argc > 1 ? argv[1] : "";
    int status = 2;
    if (command == "tree") status = PrintTree();
    if (command == "do" && argc > 2) status = DoDefaultAction(std::strtoul(argv[2], nullptr, 10));
    if (command == "listen" && argc > 2) status = Listen(std::strtoul(argv[2], nullptr, 10));
    CoUninitialize();
    return status;
}

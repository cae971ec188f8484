#include "win32/win32_accessible.h"

#include <atomic>
#include <map>
#include <optional>

#include "win32/win32_system_libraries.h"

namespace tk::win32 {

namespace {

// The identifiers this file needs, given here so that the program links no GUID
// library for them.
constexpr GUID kIidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID kClsidAccPropServices = {0xB5F8350B, 0x0548, 0x48B1, {0xA6, 0xEE, 0x88, 0xBD, 0x00, 0xB4, 0xA5, 0xE7}};
constexpr GUID kIidAccPropServices = {0x6E26E776, 0x04F0, 0x495D, {0x80, 0xE4, 0x33, 0x30, 0x35, 0x2E, 0x31, 0x69}};
constexpr GUID kPropIdName = {0x608D3DF8, 0x8128, 0x4AA7, {0xA4, 0x28, 0xF5, 0x5E, 0x49, 0x26, 0x72, 0x91}};
// UI Automation's LiveSetting property, which its bridge reads from annotations.
constexpr GUID kPropIdLiveSetting = {0xC12BCD8E, 0x2A8E, 0x4950, {0x8A, 0xE7, 0x36, 0x25, 0x11, 0x1D, 0x58, 0xEB}};
constexpr long kLivePolite = 1;
constexpr DWORD kEventLiveRegionChanged = 0x8019;

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// A string for the caller to free, or nullptr, as where the system has no memory for it.
BSTR AllocateString(const std::wstring& text) {
    static const auto allocate = SystemFunction<decltype(&SysAllocString)>(L"oleaut32.dll", "SysAllocString");
    return allocate ? allocate(text.c_str()) : nullptr;
}

// An accessible object of ours: the system's standard object for the window, with
// what the window's source says in place of the standard role, name, state and
// default action. It asks the source anew at every call, through the window, so that
// an object a tool keeps after the window went answers as the standard one does.
class OwnAccessible final : public IAccessible, public IOleWindow {
public:
    OwnAccessible(HWND window, IAccessible* standard) : window_(window), standard_(standard) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualGUID(iid, kIidUnknown) || IsEqualGUID(iid, kIidDispatch) || IsEqualGUID(iid, kIidAccessible)) {
            *object = static_cast<IAccessible*>(this);
        } else if (IsEqualGUID(iid, kIidOleWindow)) {
            *object = static_cast<IOleWindow*>(this);
        } else {
            // The children's enumeration and the like are the standard object's.
            return standard_->QueryInterface(iid, object);
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IOleWindow: tools find the window an object belongs to through it.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window) return E_POINTER;
        *window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
        return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, argumentError);
    }

    // IAccessible: what the source says of the window itself, the rest as standard.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        std::wstring own;
        AccessibleSource* source = Source();
        if (!IsSelf(child) || !source || !source->AccessibleName(own)) return standard_->get_accName(child, name);
        if (!name) return E_POINTER;
        if (own.empty()) {
            *name = nullptr;
            return S_FALSE;
        }
        *name = AllocateString(own);
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        AccessibleSource* source = Source();
        long own = source && IsSelf(child) ? source->AccessibleRole() : 0;
        if (own == 0) return standard_->get_accRole(child, role);
        if (!role) return E_POINTER;
        role->vt = VT_I4;
        role->lVal = own;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        HRESULT result = standard_->get_accState(child, state);
        AccessibleSource* source = Source();
        if (SUCCEEDED(result) && state && state->vt == VT_I4 && source && IsSelf(child))
            state->lVal = source->AccessibleState(state->lVal);
        return result;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        AccessibleSource* source = Source();
        std::wstring own = source && IsSelf(child) ? source->AccessibleDefaultAction() : std::wstring();
        if (own.empty()) return standard_->get_accDefaultAction(child, action);
        if (!action) return E_POINTER;
        *action = AllocateString(own);
        return *action ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        AccessibleSource* source = Source();
        if (!source || !IsSelf(child) || source->AccessibleDefaultAction().empty())
            return standard_->accDoDefaultAction(child);
        // The caller gets its answer at once; the action runs from the window's queue,
        // as a click would, so that what it opens cannot hold the caller up.
        source->PostAccessibleDefaultAction();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return standard_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return standard_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    ~OwnAccessible() { standard_->Release(); }

    AccessibleSource* Source() const { return IsWindow(window_) ? AccessibleSourceOf(window_) : nullptr; }

    HWND window_;
    IAccessible* standard_;
    std::atomic<ULONG> references_{1};
};

// What is annotated on one window: its name and whether it is a polite live region,
// and, once the name went to the annotation service, whether the service refused it.
struct Annotation {
    std::optional<std::wstring> name;
    bool politeLiveRegion = false;
    bool nameRefused = false;
};

// The annotations wait until the first assistive tool asks for an object: only then
// does the program load the accessibility libraries and start COM, which no start
// should wait for. No tool reads a window without asking it first, and at that first
// request every waiting annotation is applied before it is answered.
struct Annotations {
    bool requested = false;
    IAccPropServices* service = nullptr;
    std::map<HWND, Annotation> windows;
};
Annotations annotations;

// The annotation service, made at the first request.
IAccPropServices* MakeService() {
    StartCom();
    static const auto create = SystemFunction<decltype(&CoCreateInstance)>(L"ole32.dll", "CoCreateInstance");
    void* service = nullptr;
    if (!create || FAILED(create(kClsidAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIidAccPropServices, &service)))
        return nullptr;
    return static_cast<IAccPropServices*>(service);
}

// Hands the window's annotation to the service, where a tool has asked for an object.
void Apply(HWND window, Annotation& annotation) {
    if (!annotations.requested) return;
    IAccPropServices* service = annotations.service;
    if (annotation.name)
        annotation.nameRefused =
            !service || FAILED(service->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                                       kPropIdName, annotation.name->c_str()));
    if (annotation.politeLiveRegion && service) {
        VARIANT polite;
        polite.vt = VT_I4;
        polite.lVal = kLivePolite;
        service->SetHwndProp(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kPropIdLiveSetting, polite);
    }
}

// The first request from any tool: COM starts and the waiting annotations are applied.
void BeginAnnotating() {
    if (annotations.requested) return;
    annotations.requested = true;
    annotations.service = MakeService();
    for (auto& [window, annotation] : annotations.windows) Apply(window, annotation);
}

}  // namespace

bool AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Whatever the request is for, the windows it may go on to read are annotated first.
    BeginAnnotating();
    if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT)) return false;
    AccessibleSource* source = AccessibleSourceOf(window);
    if (!source || !source->HasOwnAccessible()) return false;
    static const auto createStandard =
        SystemFunction<decltype(&CreateStdAccessibleObject)>(L"oleacc.dll", "CreateStdAccessibleObject");
    static const auto fromObject = SystemFunction<decltype(&LresultFromObject)>(L"oleacc.dll", "LresultFromObject");
    if (!createStandard || !fromObject) return false;
    void* standard = nullptr;
    if (FAILED(createStandard(window, OBJID_CLIENT, kIidAccessible, &standard)) || !standard) return false;
    auto* own = new OwnAccessible(window, static_cast<IAccessible*>(standard));
    result = fromObject(kIidAccessible, wParam, static_cast<IAccessible*>(own));
    own->Release();
    return true;
}

void AnnotateName(HWND window, const std::wstring& name) {
    Annotation& annotation = annotations.windows[window];
    annotation.name = name;
    Apply(window, annotation);
}

bool NameAnnotationRefused(HWND window) {
    auto found = annotations.windows.find(window);
    return found != annotations.windows.end() && found->second.name && found->second.nameRefused;
}

void MarkPoliteLiveRegion(HWND window) {
    Annotation& annotation = annotations.windows[window];
    annotation.politeLiveRegion = true;
    Apply(window, annotation);
}

void AnnounceNameChange(HWND window) {
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
    // Systems before Windows 8 know no live regions and let the event pass unheard.
    NotifyWinEvent(kEventLiveRegionChanged, window, OBJID_CLIENT, CHILDID_SELF);
}

void ClearAnnotations(HWND window) {
    if (!annotations.windows.erase(window) || !annotations.service) return;
    const MSAAPROPID properties[] = {kPropIdName, kPropIdLiveSetting};
    annotations.service->ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, properties, 2);
}

bool HighContrastOn() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

UINT DefaultActionMessage() {
    static const UINT message = RegisterWindowMessageW(L"TkAccessibleDefaultAction");
    return message;
}

void ReleaseAccessibility() {
    if (annotations.service) annotations.service->Release();
    annotations = Annotations();
}

}  // namespace tk::win32

#include "core/form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>

#include "core/application.h"
#include "core/form_reader.h"
#include "core/property_values.h"
#include "core/resources.h"

namespace tk {

namespace {

std::string ResourceNameOf(const std::string& className) {
    std::string name = className;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

const TControlClass& TForm::Class() {
    static const EnumNames<TPosition> positionNames = {{"poDesigned", TPosition::poDesigned},
                                                       {"poMainFormCenter", TPosition::poMainFormCenter},
                                                       {"poScreenCenter", TPosition::poScreenCenter}};
    static const EnumNames<TFormBorderStyle> borderStyleNames = {
        {"bsNone", TFormBorderStyle::bsNone}, {"bsSingle", TFormBorderStyle::bsSingle},
        {"bsSizeable", TFormBorderStyle::bsSizeable}, {"bsDialog", TFormBorderStyle::bsDialog}};
    static const TControlClass info(
        "TForm", &TWinControl::Class(),
        {{"ClientWidth", IntegerProperty(&TForm::SetClientWidth)},
         {"ClientHeight", IntegerProperty(&TForm::SetClientHeight)},
         {"OnCreate", EventProperty(&TForm::OnCreate)},
         {"Position", EnumProperty(&TForm::SetPosition, positionNames)},
         {"BorderStyle", EnumProperty(&TForm::SetBorderStyle, borderStyleNames)}});
    return info;
}

// A window's native window, and its controls', are made when it is first shown and kept
// from then on: a window that is created hidden and may never be opened (an About box)
// costs no native work at start-up. Until then the core holds the whole state, which
// the new peers are given at once.
TForm::TForm(TComponent* owner) : TWinControl(owner) { visible_ = false; }

TForm::~TForm() {
    DestroyComponents();
    if (Application) Application->FormDeactivated(this);
}

const char* TForm::ClassName() const {
    const TFormClass* info = FormClass();
    return info ? info->Name().c_str() : Class().Name().c_str();
}

void TForm::CreatePeers() {
    if (!Peer()) {
        IWidgetSet* widgetSet = CurrentWidgetSet();
        if (!widgetSet) return;
        SetPeer(widgetSet->CreateFormPeer(*this));
        InitializePeer();
    }
    for (TControl* child : Controls()) child->CreatePeers();
}

void TForm::LoadAndCreate() {
    std::deque<const TFormClass*> lineage;
    for (const TFormClass* c = FormClass(); c; c = c->Ancestor()) lineage.push_front(c);

    struct LoadingScope {
        bool& flag;
        explicit LoadingScope(bool& f) : flag(f) { flag = true; }
        ~LoadingScope() { flag = false; }
    };
    bool applied = false;
    {
        LoadingScope scope(loading_);
        for (const TFormClass* c : lineage) {
            std::string resource = ResourceNameOf(c->Name());
            if (auto text = FindResource(ResourceType::Data, resource)) {
                ApplyFormDescription(*this, *c, resource, *text);
                applied = true;
            }
        }
    }
    if (!applied) {
        std::string message = std::string("Form resource ") + ClassName() +
                              " not found. For resourceless forms CreateNew constructor must be used. "
                              "See the global variable RequireDerivedFormResource.";
        if (RequireDerivedFormResource) throw EResNotFound(message);
        // Without the switch an empty window is allowed; developers still learn of it.
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    for (TComponent* component : Components())
        if (auto* control = dynamic_cast<TControl*>(component)) control->Loaded();
    Realign();
    if (OnCreate) DeliverEvent([&] { OnCreate(this); });
}

void TForm::Show() {
    SetVisible(true);
    if (FormPeer()) FormPeer()->BringToFrontAndActivate();
    FocusFirstIfNone();
}

void TForm::Close() {
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    bool isMain = Application && Application->MainForm() == this;
    TCloseAction action = isMain ? TCloseAction::caFree : TCloseAction::caHide;
    if (action == TCloseAction::caFree)
        Application->Terminate();  // The window itself is destroyed with the application.
    else
        Hide();
}

TModalResult TForm::ShowModal() {
    if (Visible() || modal_) throw EInvalidOperation("Cannot make a visible window modal: " + Name());
    if (!Application) throw EInvalidOperation("Cannot show " + Name() + " modally without an application");
    // The window manager learns of the modal state before the window is shown, so the
    // native window must exist first.
    CreatePeers();
    IFormPeer* peer = FormPeer();

    // Opening.
    std::vector<TForm*> disabled;
    for (TForm* form : Application->Forms())
        if (form != this && form->Visible() && form->Enabled()) {
            form->SetEnabled(false);
            disabled.push_back(form);
        }
    TForm* previouslyActive = Application->ActiveForm();
    modal_ = true;
    modalResult_ = mrNone;
    if (position_ == TPosition::poMainFormCenter) CenterOnMainForm();
    TForm* main = Application->MainForm();
    if (peer) peer->SetModal(true, main && main != this ? main->FormPeer() : nullptr);
    Show();

    while (modalResult_ == mrNone && !Application->Terminated()) Application->HandleMessage();
    // A halted program takes none of the closing steps: the calendar is neither enabled
    // nor activated again, and the caller's code after ShowModal does not run.
    if (Application->Halting()) throw EHalt();

    // Closing. The window has no close query of its own to ask, so it may close.
    TModalResult result = modalResult_;
    for (auto form = disabled.rbegin(); form != disabled.rend(); ++form) (*form)->SetEnabled(true);
    // The platform is asked rather than the last report of activation, which may still
    // be on its way when the user switched to another program a moment ago.
    bool wasActive = peer ? peer->IsActive() : Application->ActiveForm() == this;
    Hide();
    modal_ = false;
    if (peer) peer->SetModal(false, nullptr);
    if (wasActive && previouslyActive && previouslyActive->Visible()) previouslyActive->Show();
    return result;
}

void TForm::CenterOnMainForm() {
    TForm* main = Application ? Application->MainForm() : nullptr;
    if (!main || main == this) return;
    // Halves are truncated toward zero, as integer division does.
    SetBounds({main->Left() + (main->Width() - Width()) / 2, main->Top() + (main->Height() - Height()) / 2, Width(),
               Height()});
}

void TForm::FocusControl(TWinControl* control) {
    activeControl_ = control;
    if (control && control->Peer()) control->Peer()->SetFocus();
}

void TForm::FocusFirstIfNone() {
    if (activeControl_) {
        FocusControl(activeControl_);
        return;
    }
    for (TWinControl* stop : TabStops())
        if (stop->CanFocus()) {
            FocusControl(stop);
            return;
        }
}

void TForm::SelectNext(bool forward) {
    std::vector<TWinControl*> stops = TabStops();
    stops.erase(std::remove_if(stops.begin(), stops.end(), [](TWinControl* c) { return !c->CanFocus(); }),
                stops.end());
    if (stops.empty()) return;
    auto current = std::find(stops.begin(), stops.end(), activeControl_);
    size_t count = stops.size();
    size_t next;
    if (current == stops.end())
        next = forward ? 0 : count - 1;
    else {
        size_t index = static_cast<size_t>(current - stops.begin());
        next = forward ? (index + 1) % count : (index + count - 1) % count;
    }
    FocusControl(stops[next]);
}

bool TForm::FormKeyDown(TKey key, TShiftState shift) {
    if (key == TKey::Tab && !(shift & (ssCtrl | ssAlt | ssMeta))) {
        SelectNext(!(shift & ssShift));
        return true;
    }
    // An arrow key that the focused control does not use itself moves the focus on, as
    // between the controls of a dialog.
    bool arrow = key == TKey::Left || key == TKey::Right || key == TKey::Up || key == TKey::Down;
    if (arrow && shift == 0) {
        SelectNext(key == TKey::Right || key == TKey::Down);
        return true;
    }
    return false;
}

void TForm::ControlDestroying(TControl* control) {
    if (activeControl_ == control) activeControl_ = nullptr;
}

void TForm::HandleCloseRequest() {
    // A disabled window takes no commands, its title bar's included.
    if (!Enabled()) return;
    DeliverEvent([&] { Close(); });
}

void TForm::HandleUserResize(int clientWidth, int clientHeight) {
    if (clientWidth == Width() && clientHeight == Height()) return;
    DeliverEvent([&] {
        PlaceByLayout({Left(), Top(), clientWidth, clientHeight});
        Realign();
    });
}

void TForm::HandleUserMove(int clientLeft, int clientTop) {
    if (clientLeft == Left() && clientTop == Top()) return;
    DeliverEvent([&] { PlaceByLayout({clientLeft, clientTop, Width(), Height()}); });
}

void TForm::HandleActivate() {
    DeliverEvent([&] {
        if (Application) Application->FormActivated(this);
        FocusFirstIfNone();
    });
}

void TForm::HandleDeactivate() {
    DeliverEvent([&] {
        if (Application) Application->FormDeactivated(this);
    });
}

}  // namespace tk

#include "core/form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>

#include "core/application.h"
#include "core/form_reader.h"
#include "core/resources.h"

namespace tk {

namespace {

std::string ResourceNameOf(const std::string& className) {
    std::string name = className;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    visible_ = false;
    CreatePeers();
}

TForm::~TForm() { DestroyComponents(); }

const char* TForm::ClassName() const {
    const TFormClass* info = FormClass();
    return info ? info->Name().c_str() : StaticClassName();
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
    Realign();
    if (OnCreate) DeliverEvent([&] { OnCreate(this); });
}

void TForm::Show() {
    SetVisible(true);
    if (Peer()) static_cast<IFormPeer*>(Peer())->BringToFrontAndActivate();
    FocusFirstIfNone();
}

void TForm::Close() {
    bool isMain = Application && Application->MainForm() == this;
    TCloseAction action = isMain ? TCloseAction::caFree : TCloseAction::caHide;
    if (action == TCloseAction::caFree)
        Application->Terminate();  // The window itself is destroyed with the application.
    else
        Hide();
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
    return false;
}

void TForm::ControlDestroying(TControl* control) {
    if (activeControl_ == control) activeControl_ = nullptr;
}

void TForm::HandleCloseRequest() {
    DeliverEvent([&] { Close(); });
}

void TForm::HandleUserResize(int clientWidth, int clientHeight) {
    DeliverEvent([&] {
        PlaceByLayout({Left(), Top(), clientWidth, clientHeight});
        Realign();
    });
}

void TForm::HandleUserMove(int clientLeft, int clientTop) {
    DeliverEvent([&] { PlaceByLayout({clientLeft, clientTop, Width(), Height()}); });
}

void TForm::HandleActivate() {
    DeliverEvent([&] { FocusFirstIfNone(); });
}

}  // namespace tk

/*
 * Implements controls and containers. Widget-set input runs through DeliverEvent, so handler
 * exceptions reach Application rather than the widget set. Each control keeps its own state and
 * mirrors it onto a native peer whenever one exists. A TWinControl keeps its children in
 * controls_. Peers, fonts, layout and tab order are all worked out by walking that list
 * recursively. SetParent is the single place where a control moves between parents: it drops and
 * remakes the peers and lays out both parents again.
 */
#include "core/control.h"

#include <algorithm>
#include <exception>

#include "core/application.h"
#include "core/form.h"
#include "core/property_values.h"

namespace tk {

void DeliverEvent(const std::function<void()>& handling) {
    // Before Initialize there is no one to report to, so exceptions go on to the caller.
    if (!Application || !Application->Initialized()) {
        handling();
        return;
    }
    // A halted program runs nothing more, even for the input still waiting in the
    // current pass.
    if (Application->Halting()) return;
    // EHalt must be caught before catch (...); otherwise a halt would be reported through the
    // error dialog.
    try {
        handling();
    } catch (const EHalt&) {
        // The program was halted inside this handler; the loops that are still running
        // end by themselves.
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
}

// ---- TControl ---------------------------------------------------------------------

namespace {

// Sets one field of the control's font, which turns its ParentFont off.
template <class Field>
PropertySetter FontProperty(Field (*read)(const DescriptionValue&, const ValueReader&), void (*store)(TFont&, Field)) {
    // Starts from the control's own stored font, not the effective one, changes one field, and
    // stores the whole font back.
    return [read, store](TComponent& t, const DescriptionValue& v, const ValueReader& r) {
        TControl& control = As<TControl>(t);
        TFont font = control.Font();
        store(font, read(v, r));
        control.SetFont(font);
    };
}

}  // namespace

const TControlClass& TControl::Class() {
    using Value = DescriptionValue;
    // Everything the information needs is made in here: the classes derived from this
    // one ask for it while the program starts, when this file's own objects may not be
    // made yet.
    static const EnumNames<TAlign> alignNames = {
        {"alNone", TAlign::alNone}, {"alTop", TAlign::alTop}, {"alBottom", TAlign::alBottom},
        {"alLeft", TAlign::alLeft}, {"alRight", TAlign::alRight}, {"alClient", TAlign::alClient}};
    static const EnumNames<TCursor> cursorNames = {
        {"crDefault", TCursor::crDefault}, {"crArrow", TCursor::crArrow}, {"crHandPoint", TCursor::crHandPoint},
        {"crHSplit", TCursor::crHSplit}, {"crIBeam", TCursor::crIBeam}};
    static const EnumNames<TFontStyle> fontStyleNames = {
        {"fsBold", TFontStyle::fsBold}, {"fsItalic", TFontStyle::fsItalic},
        {"fsUnderline", TFontStyle::fsUnderline}, {"fsStrikeOut", TFontStyle::fsStrikeOut}};
    // The null base marks the root of the class chain; TWinControl names this object as its base.
    static const TControlClass info(
        "TControl", nullptr,
        {
            {"Left", IntegerProperty(&TControl::SetLeft)},
            {"Top", IntegerProperty(&TControl::SetTop)},
            {"Width", IntegerProperty(&TControl::SetWidth)},
            {"Height", IntegerProperty(&TControl::SetHeight)},
            {"Align", EnumProperty(&TControl::SetAlign, alignNames)},
            {"Caption", StringProperty(&TControl::SetCaption)},
            {"AccessibleName", StringProperty(&TControl::SetAccessibleName)},
            {"Visible", BooleanProperty(&TControl::SetVisible)},
            {"Enabled", BooleanProperty(&TControl::SetEnabled)},
            {"ParentFont", BooleanProperty(&TControl::SetParentFont)},
            {"ParentColor", BooleanProperty(&TControl::SetParentColor)},
            {"Cursor", EnumProperty(&TControl::SetCursor, cursorNames)},
            {"OnClick", EventProperty(&TControl::OnClick)},
            {"Font.Name", FontProperty<std::string>([](const Value& v, const ValueReader& r) { return r.String(v); },
                                                    [](TFont& f, std::string name) { f.Name = std::move(name); })},
            {"Font.Height", FontProperty<int>([](const Value& v, const ValueReader& r) { return r.Integer(v); },
                                              [](TFont& f, int height) { f.Height = height; })},
            {"Font.Style",
             FontProperty<unsigned>([](const Value& v, const ValueReader& r) { return r.Set(v, fontStyleNames); },
                                    [](TFont& f, unsigned style) { f.Style = style; })},
            {"Font.Color", FontProperty<TColor>([](const Value& v, const ValueReader& r) { return r.Color(v); },
                                                [](TFont& f, TColor color) { f.Color = color; })},
        });
    return info;
}

// The pointer stays valid for the whole program, because it points into a function-local static.
const char* TControl::ClassName() const { return Class().Name().c_str(); }

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    // This must run before the parent is unlinked, because ParentForm walks parent_; the form ==
    // this test skips a form's own destruction.
    if (TForm* form = ParentForm(); form && form != this) form->ControlDestroying(this);
    peer_.reset();
    if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    TWinControl* old = parent_;
    // The peers go first because they live inside the old parent's peer. CreatePeers then remakes
    // them only once the control sits in the new parent, since it needs parent_->peer_.
    DestroyPeers();
    if (old) old->RemoveControl(this);
    parent_ = parent;
    if (parent_) {
        parent_->InsertControl(this);
        CreatePeers();
    }
    if (old) old->Realign();
    if (parent_) {
        // With ParentFont on, the effective font may now come from a different parent.
        EffectiveFontChanged();
        parent_->Realign();
    }
}

// Returns the topmost ancestor when it is a TForm, the control itself if it is a form without a
// parent, and null for a control outside any form.
TForm* TControl::ParentForm() const {
    const TControl* top = this;
    while (top->parent_) top = top->parent_;
    return dynamic_cast<TForm*>(const_cast<TControl*>(top));
}

void TControl::SetBounds(const TRect& bounds) {
    if (bounds == bounds_) return;
    // Unlike PlaceByLayout, this calls BoundsChanged and lays out the parent, so a container
    // resized by its user relays its own children as well.
    StoreBounds(bounds);
    BoundsChanged(true);
    RequestParentLayout();
}

void TControl::PlaceByLayout(const TRect& bounds) {
    // Triggers no layout, so Realign can place children without recursing back into itself.
    if (bounds != bounds_) StoreBounds(bounds);
}

void TControl::StoreBounds(const TRect& bounds) {
    bounds_ = bounds;
    if (peer_) peer_->SetBounds(bounds_);
}

void TControl::RequestParentLayout() {
    if (parent_) parent_->Realign();
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    RequestParentLayout();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    // BeforeShowing runs while visible_ is still false; the parent is laid out again because the
    // layout items carry visibility.
    if (visible) BeforeShowing();
    visible_ = visible;
    if (peer_) peer_->SetVisible(visible_);
    RequestParentLayout();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (peer_) peer_->SetEnabled(enabled_);
}

bool TControl::IsReachable() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_ || !c->enabled_) return false;
    return true;
}

void TControl::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    if (peer_) {
        peer_->SetCaption(caption_);
        // With AccessibleName empty, the spoken name follows the caption: caption "OK" is
        // announced as "OK".
        peer_->SetAccessibleName(SpokenName());
    }
    CaptionChanged();
}

void TControl::SetAccessibleName(const std::string& name) {
    accessibleName_ = name;
    if (peer_) peer_->SetAccessibleName(SpokenName());
}

void TControl::SetFont(const TFont& font) {
    bool wasParentFont = parentFont_;
    parentFont_ = false;
    // Even an equal font counts as a change when ParentFont was on. Example: parent font Arial,
    // own font_ Tahoma, SetFont(Tahoma) switches the effective font from Arial to Tahoma.
    if (font == font_ && !wasParentFont) return;
    font_ = font;
    EffectiveFontChanged();
}

void TControl::SetParentFont(bool parentFont) {
    if (parentFont == parentFont_) return;
    parentFont_ = parentFont;
    EffectiveFontChanged();
}

TFont TControl::EffectiveFont() const {
    // Climbs until it reaches a control with its own font or one with no parent; such a top
    // control uses its own font_ even with ParentFont on.
    if (parentFont_ && parent_) return parent_->EffectiveFont();
    return font_;
}

void TControl::EffectiveFontChanged() {
    if (peer_) peer_->SetFont(EffectiveFont());
}

void TControl::SetCursor(TCursor cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    if (peer_) peer_->SetCursor(cursor_);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::HandleMouseDown(TMouseButton button, int x, int y, TShiftState shift) {
    DeliverEvent([&] { MouseDown(button, x, y, shift); });
}

void TControl::HandleMouseUp(TMouseButton button, int x, int y, TShiftState shift) {
    DeliverEvent([&] { MouseUp(button, x, y, shift); });
}

void TControl::HandleMouseCaptureLost() {
    DeliverEvent([&] { MouseCaptureLost(); });
}

void TControl::HandleSystemFontChange() {
    DeliverEvent([&] { ShowFontsAgain(); });
}

void TControl::HandleMouseMove(int x, int y, TShiftState shift) {
    DeliverEvent([&] { MouseMove(x, y, shift); });
}

void TControl::HandleFocusIn() {
    DeliverEvent([&] {
        auto* container = dynamic_cast<TWinControl*>(this);
        // Only containers are reported to the form, and never the form itself.
        if (TForm* form = ParentForm(); container && form && form != this) form->ControlFocused(container);
        FocusEntered();
    });
}

void TControl::MouseDown(TMouseButton, int, int, TShiftState) {}
void TControl::MouseUp(TMouseButton, int, int, TShiftState) {}
void TControl::MouseMove(int, int, TShiftState) {}

void TControl::InitializePeer() {
    // Visibility is handed over last, so a peer that shows already has its bounds, text and font.
    peer_->SetBounds(bounds_);
    peer_->SetCaption(caption_);
    peer_->SetAccessibleName(SpokenName());
    peer_->SetFont(EffectiveFont());
    peer_->SetCursor(cursor_);
    peer_->SetEnabled(enabled_);
    peer_->SetVisible(visible_);
}

void TControl::CreatePeers() {
    // Nothing happens without a parent peer or a widget set. Such a control gets its peer later,
    // when its parent's CreatePeers recurses into its children.
    if (peer_ || !parent_ || !parent_->peer_) return;
    IWidgetSet* widgetSet = CurrentWidgetSet();
    if (!widgetSet) return;
    peer_ = CreatePeer(*widgetSet, *parent_->peer_);
    // CreatePeer may return null for a class without a native window; the control then stays
    // peerless.
    if (peer_) InitializePeer();
}

void TControl::DestroyPeers() { peer_.reset(); }

// ---- TWinControl ------------------------------------------------------------------

const TControlClass& TWinControl::Class() {
    static const TControlClass info("TWinControl", &TControl::Class(),
                                    {{"TabOrder", IntegerProperty(&TWinControl::SetTabOrder)},
                                     {"TabStop", BooleanProperty(&TWinControl::SetTabStop)}});
    return info;
}

const char* TWinControl::ClassName() const { return Class().Name().c_str(); }

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    // The owned controls go first, while this object is still whole; children owned by
    // someone else are only let go, after their native windows, which live inside ours.
    DestroyComponents();
    DestroyPeers();
    // Children owned elsewhere stay alive. Clearing parent_ keeps their destructors from calling
    // RemoveControl on this object.
    for (TControl* child : controls_) child->parent_ = nullptr;
    controls_.clear();
}

void TWinControl::InsertControl(TControl* control) { controls_.push_back(control); }

void TWinControl::RemoveControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

bool TWinControl::LayoutSuspended() const {
    TForm* form = ParentForm();
    // A container that is not on a form never suspends layout.
    return form && form->Loading();
}

// A window holds a dozen controls, so laying them out at once on every change costs
// next to nothing and keeps every control's bounds true whenever anyone reads them.
// Only while a form description is applied is layout held back, and done once at the end.
void TWinControl::Realign() {
    if (LayoutSuspended()) return;
    std::vector<AlignItem> items;
    items.reserve(controls_.size());
    // Items are built in controls_ order, and the loop below reads placed[i] for each child, so
    // AlignChildren must return one rectangle per item in that same order.
    for (const TControl* child : controls_) items.push_back({child->Align(), child->BoundsRect(), child->Visible()});
    std::vector<TRect> placed = AlignChildren(ClientRect(), items);
    for (size_t i = 0; i < controls_.size(); ++i) controls_[i]->PlaceByLayout(placed[i]);
    // Child containers are laid out only after every sibling has its place, because PlaceByLayout
    // does not lay them out.
    for (TControl* child : controls_)
        if (auto* container = dynamic_cast<TWinControl*>(child)) container->Realign();
    ChildrenPlaced();
}

void TWinControl::BoundsChanged(bool sizeChanged) {
    // Children are placed relative to this control's corner, so a pure move needs no new layout.
    if (sizeChanged) Realign();
}

void TWinControl::EffectiveFontChanged() {
    TControl::EffectiveFontChanged();
    for (TControl* child : controls_)
        if (child->ParentFont()) child->EffectiveFontChanged();
}

void TWinControl::ShowFontsAgain() {
    if (Peer()) Peer()->SetFont(EffectiveFont());
    // Every child is told, whatever its ParentFont, because the peers rebuild even explicit fonts
    // from the new system font.
    for (TControl* child : controls_) child->ShowFontsAgain();
}

void TWinControl::CreatePeers() {
    TControl::CreatePeers();
    for (TControl* child : controls_) child->CreatePeers();
}

void TWinControl::DestroyPeers() {
    // Children's peers are released before this one, because their native windows live inside it.
    for (TControl* child : controls_) child->DestroyPeers();
    TControl::DestroyPeers();
}

void TWinControl::SetFocus() {
    if (TForm* form = ParentForm()) form->FocusControl(this);
}

std::vector<TWinControl*> TWinControl::TabStops() const {
    std::vector<TWinControl*> children;
    for (TControl* child : controls_)
        if (auto* container = dynamic_cast<TWinControl*>(child)) children.push_back(container);
    // The stable sort keeps insertion order among equal TabOrder values. Example: A(1), B(0), C(0)
    // gives B, C, A.
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });

    std::vector<TWinControl*> stops;
    for (TWinControl* child : children) {
        // A hidden or disabled child is skipped together with its whole subtree.
        if (!child->Visible() || !child->Enabled()) continue;
        if (child->TabStop() && child->AcceptsFocus()) stops.push_back(child);
        // A child that is not a stop itself, such as a panel, still contributes the stops inside
        // it.
        std::vector<TWinControl*> inner = child->TabStops();
        stops.insert(stops.end(), inner.begin(), inner.end());
    }
    return stops;
}

bool TWinControl::HandleKeyDown(TKey key, TShiftState shift) {
    // False hands the key to the native control untouched.
    if (WantsKey(key, shift)) return false;
    // When the handler does not run (the program is halting) or throws before assigning, the key
    // counts as used and the native control does not act on it.
    bool used = true;
    DeliverEvent([&] {
        used = KeyDown(key, shift);
        if (!used)
            if (TForm* form = ParentForm(); form && form != this) used = form->FormKeyDown(key, shift);
    });
    return used;
}

bool TWinControl::HandleKeyUp(TKey key, TShiftState shift) {
    bool used = true;
    DeliverEvent([&] { used = KeyUp(key, shift); });
    return used;
}

bool TWinControl::KeyDown(TKey, TShiftState) { return false; }
bool TWinControl::KeyUp(TKey, TShiftState) { return false; }

}  // namespace tk

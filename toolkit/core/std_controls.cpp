/*
 * Defines the standard controls: panel, label, button, memo, list box and splitter. Each one
 * registers a TControlClass whose property table maps description names to setters, and each one
 * makes its own kind of peer through the widget set. The controls keep all state themselves and
 * push it to the peer when one exists. InitializePeer hands a new peer the whole state, setters
 * forward later changes, and Handle... entry points take the user's changes back without echoing
 * them to the peer. Label, list box and splitter follow the left mouse button themselves to decide
 * clicks and drags.
 */
#include "core/std_controls.h"

#include <algorithm>

#include "core/form.h"
#include "core/layout.h"
#include "core/object.h"
#include "core/property_values.h"

namespace tk {

namespace {

// The names a description gives the values of the controls' enumerations. They are
// made before the classes below, which take copies of them while the program starts.
const EnumNames<TPanelBevel> kBevelNames = {{"bvNone", TPanelBevel::bvNone},
                                            {"bvLowered", TPanelBevel::bvLowered},
                                            {"bvRaised", TPanelBevel::bvRaised},
                                            {"bvSpace", TPanelBevel::bvSpace}};
const EnumNames<TScrollStyle> kScrollStyleNames = {{"ssNone", TScrollStyle::ssNone},
                                                   {"ssHorizontal", TScrollStyle::ssHorizontal},
                                                   {"ssVertical", TScrollStyle::ssVertical},
                                                   {"ssBoth", TScrollStyle::ssBoth}};
const EnumNames<TResizeStyle> kResizeStyleNames = {{"rsNone", TResizeStyle::rsNone},
                                                   {"rsLine", TResizeStyle::rsLine},
                                                   {"rsUpdate", TResizeStyle::rsUpdate},
                                                   {"rsPattern", TResizeStyle::rsPattern}};

// The keys that move within a list or a text: the arrows, Home, End and the Page keys.
bool IsNavigationKey(TKey key) {
    // Tab, Enter and Space are left out here; the memo and the list box decide them separately in
    // WantsKey.
    switch (key) {
        case TKey::Left:
        case TKey::Right:
        case TKey::Up:
        case TKey::Down:
        case TKey::Home:
        case TKey::End:
        case TKey::PageUp:
        case TKey::PageDown: return true;
        default: return false;
    }
}

}  // namespace

// ---- TPanel -----------------------------------------------------------------------

namespace {

// A designer records the client size it saw for every container; for an aligned
// control the layout decides the real size, so the value is checked and kept out.
void DesignedClientSize(TComponent&, const DescriptionValue& value, const ValueReader& read) { read.Integer(value); }

}  // namespace

// ClientWidth and ClientHeight are read and range-checked like any integer, but they are applied
// nowhere.
const TControlClass kPanelClass("TPanel", &TWinControl::Class(), MakeControl<TPanel>,
                                {{"ClientWidth", DesignedClientSize},
                                 {"ClientHeight", DesignedClientSize},
                                 {"BevelOuter", EnumProperty(&TPanel::SetBevelOuter, kBevelNames)},
                                 {"BevelInner", EnumProperty(&TPanel::SetBevelInner, kBevelNames)},
                                 {"BevelWidth", IntegerProperty(&TPanel::SetBevelWidth)},
                                 {"BorderWidth", IntegerProperty(&TPanel::SetBorderWidth)}});

const TControlClass& TPanel::Class() { return kPanelClass; }

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {}

// The edge goes to the peer before the caption area, because the area is computed from the edge's
// insets. With no peer nothing is sent, and InitializePeer calls this again once a peer exists.
void TPanel::ShowEdges() {
    if (!PanelPeer()) return;
    PanelPeer()->SetEdge(edge_);
    // A new peer has been told nothing yet.
    shownCaptionArea_.reset();
    ShowCaptionArea();
}

// Whether windowed children hide the caption depends on where they were placed, so the area is
// recomputed after each placement.
void TPanel::ChildrenPlaced() { ShowCaptionArea(); }

void TPanel::ShowCaptionArea() {
    if (!PanelPeer()) return;
    TRect area = CaptionArea();
    // Right after ShowEdges the cache is empty, so a fresh peer always receives the area once.
    // After that, an unchanged area is not sent again.
    if (shownCaptionArea_ == area) return;
    shownCaptionArea_ = area;
    PanelPeer()->SetCaptionArea(area);
}

TRect TPanel::CaptionArea() const {
    TRect area = ClientRect();
    // Only windowed children paint over the panel's face; the others are drawn on it
    // and let the caption show around their content.
    std::vector<TRect> hiding;
    for (const TControl* child : Controls())
        if (child->Visible() && dynamic_cast<const TWinControl*>(child)) hiding.push_back(child->BoundsRect());
    // When RectsCover reports the client area covered by windowed children, the peer gets a
    // zero-size area at the same corner, leaving the caption nowhere to draw.
    if (RectsCover(area, hiding)) return {area.Left, area.Top, 0, 0};
    return area;
}

// Each bevel that is not bvNone adds BevelWidth to the inset on every side. For example, raised
// outer, lowered inner, BevelWidth 2 and BorderWidth 3 give an inset of 7, so a 100x50 panel has
// the client rect {7, 7, 86, 36}. Width and height stop at 0 when the panel is smaller than twice
// the inset.
TRect TPanel::ClientRect() const {
    int inset = edge_.BorderWidth;
    if (edge_.Outer != TPanelBevel::bvNone) inset += edge_.BevelWidth;
    if (edge_.Inner != TPanelBevel::bvNone) inset += edge_.BevelWidth;
    return {inset, inset, std::max(Width() - 2 * inset, 0), std::max(Height() - 2 * inset, 0)};
}

std::unique_ptr<IControlPeer> TPanel::CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) {
    return widgetSet.CreatePanelPeer(*this, parent);
}

void TPanel::InitializePeer() {
    ShowEdges();
    TWinControl::InitializePeer();
}

// ---- TLabel -----------------------------------------------------------------------

const TControlClass kLabelClass("TLabel", &TControl::Class(), MakeControl<TLabel>,
                                {{"WordWrap", BooleanProperty(&TLabel::SetWordWrap)},
                                 {"AutoSize", BooleanProperty(&TLabel::SetAutoSize)}});

const TControlClass& TLabel::Class() { return kLabelClass; }

TLabel::TLabel(TComponent* owner) : TControl(owner) {}

// An unchanged value returns early. A change goes to the peer and triggers a new measurement,
// since auto-sizing is skipped while wrapping is on.
void TLabel::SetWordWrap(bool wordWrap) {
    if (wordWrap == wordWrap_) return;
    wordWrap_ = wordWrap;
    if (LabelPeer()) LabelPeer()->SetWordWrap(wordWrap_);
    AdjustSize();
}

// There is no early return here, so even setting the same value measures again.
void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustSize();
}

void TLabel::AdjustSize() {
    // Only a peer can measure text; a word-wrapped label keeps the width it is given;
    // while a description is applied, its designed size stands until it is loaded.
    if (!autoSize_ || wordWrap_ || Align() != TAlign::alNone || !Peer()) return;
    if (TForm* form = ParentForm(); form && form->Loading()) return;
    TPoint extent = LabelPeer()->TextExtent();
    // Left and Top are kept and the measured extent becomes the size: an extent of 42x13 for a
    // label at (8, 8) gives the bounds {8, 8, 42, 13}.
    SetBounds({Left(), Top(), extent.X, extent.Y});
}

void TLabel::Loaded() {
    AdjustSize();
    // The description may have bound OnClick after InitializePeer sent the link state, so it is
    // sent again here once loading ends.
    if (LabelPeer()) LabelPeer()->SetLink(static_cast<bool>(OnClick));
}

void TLabel::EffectiveFontChanged() {
    TControl::EffectiveFontChanged();
    AdjustSize();
}

std::unique_ptr<IControlPeer> TLabel::CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) {
    return widgetSet.CreateLabelPeer(*this, parent);
}

// Word wrap and link are sent first and the measurement last, after the base class's
// InitializePeer, so TextExtent sees whatever state that call passes on.
void TLabel::InitializePeer() {
    LabelPeer()->SetWordWrap(wordWrap_);
    LabelPeer()->SetLink(static_cast<bool>(OnClick));
    TControl::InitializePeer();
    AdjustSize();
}

void TLabel::MouseDown(TMouseButton button, int, int, TShiftState) {
    if (button == TMouseButton::mbLeft) pressed_ = true;
}

// A click needs a left press on the label and a left release inside its own 0,0 to Width,Height
// rectangle. A release outside gives no click, and each left release clears pressed_.
void TLabel::MouseUp(TMouseButton button, int x, int y, TShiftState) {
    if (button != TMouseButton::mbLeft) return;
    bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && TRect{0, 0, Width(), Height()}.Contains(x, y)) Click();
}

// ---- TButton ----------------------------------------------------------------------

const TControlClass kButtonClass("TButton", &TWinControl::Class(), MakeControl<TButton>, {});

const TControlClass& TButton::Class() { return kButtonClass; }

// Buttons take part in tab order from the moment they are created.
TButton::TButton(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }

// The native click runs Click inside DeliverEvent, as the other Handle... entry points do.
void TButton::HandleNativeClick() {
    DeliverEvent([&] { Click(); });
}

std::unique_ptr<IControlPeer> TButton::CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) {
    return widgetSet.CreateButtonPeer(*this, parent);
}

// Enter arms the button only when pressed with no modifiers, yet it is consumed either way. A
// Shift+Enter press and release returns true twice and clicks nothing, and other keys return
// false.
bool TButton::KeyDown(TKey key, TShiftState shift) {
    if (key != TKey::Enter) return false;
    enterDown_ = shift == 0;
    return true;
}

bool TButton::KeyUp(TKey key, TShiftState) {
    if (key != TKey::Enter) return false;
    // The click fires on the key's release, at most once per press, because enterDown_ is cleared
    // here.
    bool press = enterDown_;
    enterDown_ = false;
    if (press) Click();
    return true;
}

// ---- TMemo ------------------------------------------------------------------------

const TControlClass kMemoClass(
    "TMemo", &TWinControl::Class(), MakeControl<TMemo>,
    {{"Lines", StringsProperty<TMemo>(&TMemo::Lines)},
     {"ReadOnly", BooleanProperty(&TMemo::SetReadOnly)},
     {"WordWrap", BooleanProperty(&TMemo::SetWordWrap)},
     {"WantReturns", BooleanProperty(&TMemo::SetWantReturns)},
     {"WantTabs", BooleanProperty(&TMemo::SetWantTabs)},
     {"MaxLength", IntegerProperty(&TMemo::SetMaxLength)},
     {"ScrollBars", EnumProperty(&TMemo::SetScrollBars, kScrollStyleNames)}});

const TControlClass& TMemo::Class() { return kMemoClass; }

TMemo::TMemo(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    // A program-made change to the lines is pushed to the peer as the whole joined text, ignoring
    // the changed row. takingUserText_ suppresses this while the user's own text is stored, so the
    // editor is not rewritten with what it just reported.
    lines_.OnChange = [this](int) {
        if (!takingUserText_ && MemoPeer()) MemoPeer()->SetText(Text());
    };
}

// Lines are joined with '\n' and no trailing newline: {"a", "b"} gives "a\nb", and both an empty
// list and {""} give "".
std::string TMemo::Text() const {
    std::string text;
    for (int i = 0; i < lines_.Count(); ++i) {
        if (i > 0) text += '\n';
        text += lines_[i];
    }
    return text;
}

// The text is split on '\n' into at least one line, so "" becomes {""} and "a\n" becomes {"a",
// ""}. Text() joins these back into the same string.
void TMemo::HandleUserTextChange(const std::string& text) {
    if (initializingPeer_) return;
    DeliverEvent([&] {
        std::vector<std::string> lines;
        size_t start = 0;
        for (;;) {
            size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        takingUserText_ = true;
        lines_.Assign(lines);
        takingUserText_ = false;
    });
}

bool TMemo::WantsKey(TKey key, TShiftState shift) const {
    // Tab goes to the memo only with WantTabs on and Ctrl not held, so Ctrl+Tab still moves on.
    // Enter goes to it only with WantReturns on, and otherwise only the navigation keys do.
    if (key == TKey::Tab) return wantTabs_ && !(shift & ssCtrl);
    if (key == TKey::Enter) return wantReturns_;
    return IsNavigationKey(key);
}

// These four options are kept in options_ through SetOption for the native editor. WantReturns and
// WantTabs stay in the core, where WantsKey reads them.
void TMemo::SetReadOnly(bool readOnly) { SetOption(&TMemoOptions::ReadOnly, readOnly); }
void TMemo::SetWordWrap(bool wordWrap) { SetOption(&TMemoOptions::WordWrap, wordWrap); }
void TMemo::SetScrollBars(TScrollStyle style) { SetOption(&TMemoOptions::ScrollBars, style); }
void TMemo::SetMaxLength(int value) { SetOption(&TMemoOptions::MaxLength, value); }

// The whole options struct is resent on every change, not only the field that changed.
void TMemo::OptionsChanged() {
    if (MemoPeer()) MemoPeer()->SetOptions(options_);
}

std::unique_ptr<IControlPeer> TMemo::CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) {
    return widgetSet.CreateMemoPeer(*this, parent);
}

void TMemo::InitializePeer() {
    // The common state goes first: a native editor may take the caption for its text and
    // report that as typing, which is ignored here, and the lines then replace it.
    initializingPeer_ = true;
    TWinControl::InitializePeer();
    initializingPeer_ = false;
    MemoPeer()->SetOptions(options_);
    MemoPeer()->SetText(Text());
}

// ---- TListBox ---------------------------------------------------------------------

const TControlClass kListBoxClass("TListBox", &TWinControl::Class(), MakeControl<TListBox>,
                                  {{"ItemHeight", IntegerProperty(&TListBox::SetItemHeight)},
                                   {"ClickOnSelChange", BooleanProperty(&TListBox::SetClickOnSelChange)},
                                   {"Items", StringsProperty<TListBox>(&TListBox::Items)}});

const TControlClass& TListBox::Class() { return kListBoxClass; }

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    // A change at or before the selected row clears the selection. With itemIndex_ at 3, a change
    // from row 2 sets it to -1, while one from row 5 keeps 3. The peer gets the rows first and
    // then the index, which also carries a cleared selection to it.
    items_.OnChange = [this](int firstChanged) {
        if (itemIndex_ >= firstChanged) itemIndex_ = -1;
        if (ListBoxPeer()) {
            ListBoxPeer()->UpdateItems(items_.Lines(), firstChanged);
            ListBoxPeer()->SetItemIndex(itemIndex_);
        }
    };
}

bool TListBox::WantsKey(TKey key, TShiftState) const { return IsNavigationKey(key) || key == TKey::Space; }

void TListBox::SetItemIndex(int index) {
    // The accepted range is -1, meaning nothing selected, up to Count()-1. With 3 items, 3 throws
    // and names "0 to 2". With no items, anything but -1 throws and names "0 to -1".
    if (index < -1 || index >= items_.Count())
        throw EInvalidOperation(Name() + ": list index " + std::to_string(index) + " out of bounds (0 to " +
                                std::to_string(items_.Count() - 1) + ")");
    // An unchanged index sends nothing to the peer.
    if (index == itemIndex_) return;
    itemIndex_ = index;
    if (ListBoxPeer()) ListBoxPeer()->SetItemIndex(itemIndex_);
}

void TListBox::HandleUserSelectionChange(int index) {
    DeliverEvent([&] {
        // An out-of-range index from the user becomes -1 instead of throwing, and the new index is
        // not sent back to the peer, which already shows it.
        if (index < -1 || index >= items_.Count()) index = -1;
        if (index == itemIndex_) return;
        itemIndex_ = index;
        if (clickOnSelChange_) {
            // A click has just been made for this selection change, so the flag keeps the mouse
            // release that follows from clicking a second time.
            clickedSinceRelease_ = true;
            Click();
        }
    });
}

void TListBox::MouseDown(TMouseButton button, int, int, TShiftState) {
    if (button == TMouseButton::mbLeft) leftPressed_ = true;
}

void TListBox::MouseUp(TMouseButton button, int x, int y, TShiftState) {
    if (button != TMouseButton::mbLeft) return;
    // A mouse click counts only when the left press began on the list, the release falls inside
    // it, and no selection-change click happened since the last release. Both flags reset on each
    // left release.
    bool counts = leftPressed_ && !clickedSinceRelease_ && TRect{0, 0, Width(), Height()}.Contains(x, y);
    leftPressed_ = false;
    clickedSinceRelease_ = false;
    if (counts) Click();
}

std::unique_ptr<IControlPeer> TListBox::CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) {
    return widgetSet.CreateListBoxPeer(*this, parent);
}

void TListBox::InitializePeer() {
    // The items go first, all of them from row 0, followed by the selection, and only then the
    // base state.
    ListBoxPeer()->UpdateItems(items_.Lines(), 0);
    ListBoxPeer()->SetItemIndex(itemIndex_);
    TWinControl::InitializePeer();
}

// ---- TSplitter --------------------------------------------------------------------

int SplitterPaneWidth(int startWidth, int movement, int maxWidth, int minSize, bool autoSnap) {
    // The movement is added and the result capped at maxWidth; below minSize, the width snaps to 1
    // with autoSnap or holds at minSize without it. Start 100, MinSize 30, maximum 250: +200 gives
    // 250, while -80 gives 20, which becomes 1 with AutoSnap and 30 without.
    int width = std::min(startWidth + movement, maxWidth);
    if (width < minSize) width = autoSnap ? 1 : minSize;
    return width;
}

const TControlClass kSplitterClass(
    "TSplitter", &TControl::Class(), MakeControl<TSplitter>,
    {{"MinSize", IntegerProperty(&TSplitter::SetMinSize)},
     {"AutoSnap", BooleanProperty(&TSplitter::SetAutoSnap)},
     {"Beveled", BooleanProperty(&TSplitter::SetBeveled)},
     {"ResizeStyle", EnumProperty(&TSplitter::SetResizeStyle, kResizeStyleNames)}});

const TControlClass& TSplitter::Class() { return kSplitterClass; }

// By default the splitter is a 5-pixel bar docked left with the horizontal-split cursor.
TSplitter::TSplitter(TComponent* owner) : TControl(owner) {
    SetAlign(TAlign::alLeft);
    SetCursor(TCursor::crHSplit);
    SetWidth(5);
}

// Finds the visible sibling with the same alignment that touches the bar. For alLeft that is the
// sibling whose right edge is the bar's left; for alRight, the one whose left edge is the bar's
// right. Any other alignment finds none, so no drag starts.
TControl* TSplitter::ResizedControl() const {
    if (!Parent()) return nullptr;
    for (TControl* sibling : Parent()->Controls()) {
        if (sibling == this || !sibling->Visible() || sibling->Align() != Align()) continue;
        if (Align() == TAlign::alLeft && sibling->Left() + sibling->Width() == Left()) return sibling;
        if (Align() == TAlign::alRight && sibling->Left() == Left() + Width()) return sibling;
    }
    return nullptr;
}

void TSplitter::MouseDown(TMouseButton button, int x, int, TShiftState) {
    if (button != TMouseButton::mbLeft || resizeStyle_ == TResizeStyle::rsNone) return;
    dragged_ = ResizedControl();
    if (!dragged_) return;
    // The free room is what the client-aligned pane holds: the parent's client width
    // less every pane aligned to the left or right, this bar included. In a window too
    // narrow for them all it is negative, and the pane must shrink for the other side
    // to keep its minimum.
    int free = Parent()->ClientRect().Width;
    for (TControl* sibling : Parent()->Controls())
        if (sibling->Visible() && (sibling->Align() == TAlign::alLeft || sibling->Align() == TAlign::alRight))
            free -= sibling->Width();
    // The start is kept in parent coordinates, so the bar moving under the mouse as the pane
    // resizes does not skew the movement.
    dragStartX_ = Left() + x;
    dragStartWidth_ = dragged_->Width();
    // Client 400 with a left pane of 100, this 5-pixel bar and a right pane of 80 leaves free =
    // 215. With MinSize 30 the pane may grow to 100 + 215 - 30 = 285, leaving the client-aligned
    // pane 30.
    dragMaxWidth_ = dragStartWidth_ + free - minSize_;
}

void TSplitter::MouseMove(int x, int, TShiftState) {
    if (!dragged_) return;
    int movement = Left() + x - dragStartX_;
    // On a right-aligned bar, moving left widens the pane, so the sign is flipped.
    if (Align() == TAlign::alRight) movement = -movement;
    dragged_->SetWidth(SplitterPaneWidth(dragStartWidth_, movement, dragMaxWidth_, minSize_, autoSnap_));
}

void TSplitter::MouseUp(TMouseButton button, int, int, TShiftState) {
    // The left release ends the drag, and the width last set stays as it is.
    if (button == TMouseButton::mbLeft) dragged_ = nullptr;
}

std::unique_ptr<IControlPeer> TSplitter::CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) {
    return widgetSet.CreateSplitterPeer(*this, parent);
}

}  // namespace tk

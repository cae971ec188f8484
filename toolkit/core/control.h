#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/geometry.h"
#include "core/graphics.h"
#include "core/layout.h"
#include "core/peers.h"

namespace tk {

class TWinControl;
class TForm;
class TControlClass;

using TNotifyEvent = std::function<void(TObject* sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Modifier keys held during an input event, as a set of bits.
enum TShiftFlag : unsigned { ssShift = 1, ssCtrl = 2, ssAlt = 4, ssMeta = 8 };
using TShiftState = unsigned;

// The keys whose meaning the toolkit decides; every other key is the native control's.
enum class TKey { Other, Tab, Enter, Escape, Space, Left, Right, Up, Down, PageUp, PageDown, Home, End };

// Runs one piece of input handling under the application's exception guard, so that an
// exception that escapes an event handler is reported instead of reaching the widget set.
void DeliverEvent(const std::function<void()>& handling);

// A visible element of a window: bounds in its parent's client area, alignment,
// visibility, text and font.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // The class's name and the properties every control takes from a form description.
    static const TControlClass& Class();
    const char* ClassName() const override;

    // Nesting.
    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);
    TForm* ParentForm() const;

    // Bounds. Changing them lays out the parent's aligned children again.
    const TRect& BoundsRect() const { return bounds_; }
    void SetBounds(const TRect& bounds);
    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width; }
    int Height() const { return bounds_.Height; }
    void SetLeft(int value) { SetBounds({value, bounds_.Top, bounds_.Width, bounds_.Height}); }
    void SetTop(int value) { SetBounds({bounds_.Left, value, bounds_.Width, bounds_.Height}); }
    void SetWidth(int value) { SetBounds({bounds_.Left, bounds_.Top, value, bounds_.Height}); }
    void SetHeight(int value) { SetBounds({bounds_.Left, bounds_.Top, bounds_.Width, value}); }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    // State.
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Visible and enabled, and so are all its parents.
    bool IsReachable() const;

    // Text and look.
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // The control's own font. Changing it turns ParentFont off, as a font of its own
    // would otherwise have no effect.
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);
    // The font the control is drawn with: its parent's while ParentFont is on.
    TFont EffectiveFont() const;
    bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool parentColor) { parentColor_ = parentColor; }
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    // What assistive tools announce the control as; empty for its caption, which is
    // right unless the caption is a mere symbol such as "?".
    const std::string& AccessibleName() const { return accessibleName_; }
    void SetAccessibleName(const std::string& name);

    // Events.
    TNotifyEvent OnClick;
    // Runs OnClick, if one is bound.
    virtual void Click();

    // Input from the widget set; coordinates are relative to the control.
    void HandleMouseDown(TMouseButton button, int x, int y, TShiftState shift);
    void HandleMouseUp(TMouseButton button, int x, int y, TShiftState shift);
    void HandleMouseMove(int x, int y, TShiftState shift);
    // The control lost the mouse in the middle of a left press, whose release it will
    // not hear of: what the press began ends without it.
    void HandleMouseCaptureLost();
    void HandleFocusIn();
    // The system's default font changed: the control and every control inside it hand
    // their fonts to their peers again, which make them anew from the system's.
    void HandleSystemFontChange();

    IControlPeer* Peer() const { return peer_.get(); }

    // Called once the form description that made the control has been applied whole.
    virtual void Loaded() {}

protected:
    virtual void MouseDown(TMouseButton button, int x, int y, TShiftState shift);
    virtual void MouseUp(TMouseButton button, int x, int y, TShiftState shift);
    virtual void MouseMove(int x, int y, TShiftState shift);
    virtual void MouseCaptureLost() {}
    // Called when the control has just received the keyboard focus.
    virtual void FocusEntered() {}

    // Called just before the control becomes visible, while it still looks hidden.
    virtual void BeforeShowing() {}

    // Creates the native peer inside the parent's peer; nullptr where the class has none.
    virtual std::unique_ptr<IControlPeer> CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) = 0;
    // Hands the control's whole state to a freshly made peer.
    virtual void InitializePeer();
    // Creates the peer where the parent has one, then (for containers) the children's.
    virtual void CreatePeers();
    // Releases the peer and, for containers, the children's first.
    virtual void DestroyPeers();
    void SetPeer(std::unique_ptr<IControlPeer> peer) { peer_ = std::move(peer); }
    // The peer as the interface of the control's own kind, which its CreatePeer made.
    template <class PeerInterface>
    PeerInterface* PeerAs() const {
        return static_cast<PeerInterface*>(peer_.get());
    }
    // Called when the font the control is drawn with may have changed.
    virtual void EffectiveFontChanged();
    // Hands the fonts of the control and of every control inside it to their peers.
    virtual void ShowFontsAgain() { EffectiveFontChanged(); }
    virtual void CaptionChanged() {}
    // Called after the bounds changed, with whether the size did.
    virtual void BoundsChanged(bool sizeChanged) { (void)sizeChanged; }
    // Takes new bounds from the parent's layout without laying the parent out again.
    void PlaceByLayout(const TRect& bounds);
    void RequestParentLayout();

    bool visible_ = true;

private:
    void StoreBounds(const TRect& bounds);
    const std::string& SpokenName() const { return accessibleName_.empty() ? caption_ : accessibleName_; }

    TWinControl* parent_ = nullptr;
    TRect bounds_;
    TAlign align_ = TAlign::alNone;
    bool enabled_ = true;
    std::string caption_;
    TFont font_;
    bool parentFont_ = true;
    bool parentColor_ = true;
    TCursor cursor_ = TCursor::crDefault;
    std::string accessibleName_;
    std::unique_ptr<IControlPeer> peer_;

    friend class TWinControl;
    friend class TForm;
};

// A control that can hold other controls and take the keyboard focus.
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    static const TControlClass& Class();
    const char* ClassName() const override;

    // The children, in the order they were given this parent.
    const std::vector<TControl*>& Controls() const { return controls_; }

    // The area children are laid out in, relative to the control's own top left corner.
    virtual TRect ClientRect() const { return {0, 0, Width(), Height()}; }
    // Places the aligned children, and theirs in turn.
    void Realign();

    // Focus. TabOrder orders the children for Tab; TabStop says whether Tab stops here.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int tabOrder) { tabOrder_ = tabOrder; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop) { tabStop_ = tabStop; }
    // Whether the control can hold the keyboard focus at all (a panel cannot).
    virtual bool AcceptsFocus() const { return false; }
    bool CanFocus() const { return AcceptsFocus() && IsReachable(); }
    void SetFocus();
    // The controls below this one that Tab stops at, in tab order.
    std::vector<TWinControl*> TabStops() const;

    // Keys from the widget set; each returns whether the toolkit used the key up, so
    // that the native control must not act on it.
    bool HandleKeyDown(TKey key, TShiftState shift);
    bool HandleKeyUp(TKey key, TShiftState shift);

    // Whether a key belongs to the native control (arrow keys in a list, say), so that
    // neither the control's nor the window's keyboard rules apply to it.
    virtual bool WantsKey(TKey key, TShiftState shift) const {
        (void)key;
        (void)shift;
        return false;
    }

protected:
    // The control's own keyboard rules; the window's apply when KeyDown returns false.
    virtual bool KeyDown(TKey key, TShiftState shift);
    virtual bool KeyUp(TKey key, TShiftState shift);

    void CreatePeers() override;
    void DestroyPeers() override;
    void EffectiveFontChanged() override;
    void ShowFontsAgain() override;
    void BoundsChanged(bool sizeChanged) override;
    // Whether layout is held back, as it is while a form description is applied.
    bool LayoutSuspended() const;
    // Called after every layout of the children, once each has its place.
    virtual void ChildrenPlaced() {}

private:
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    std::vector<TControl*> controls_;
    int tabOrder_ = 0;
    bool tabStop_ = false;

    friend class TControl;
};

}  // namespace tk

#pragma once

#include <optional>

#include "core/control.h"
#include "core/control_class.h"
#include "core/strings.h"

namespace tk {

// A container with a bevelled edge and a caption centred in it. Its children are laid
// out inside the edge.
class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);

    static const TControlClass& Class();
    const char* ClassName() const override { return Class().Name().c_str(); }

    TPanelBevel BevelOuter() const { return edge_.Outer; }
    void SetBevelOuter(TPanelBevel bevel) { ChangeEdge(edge_.Outer, bevel); }
    TPanelBevel BevelInner() const { return edge_.Inner; }
    void SetBevelInner(TPanelBevel bevel) { ChangeEdge(edge_.Inner, bevel); }
    int BevelWidth() const { return edge_.BevelWidth; }
    void SetBevelWidth(int width) { ChangeEdge(edge_.BevelWidth, width); }
    int BorderWidth() const { return edge_.BorderWidth; }
    void SetBorderWidth(int width) { ChangeEdge(edge_.BorderWidth, width); }

    // The client area is inset by the border width and by the bevel width for each bevel.
    TRect ClientRect() const override;

    IPanelPeer* PanelPeer() const { return PeerAs<IPanelPeer>(); }

protected:
    std::unique_ptr<IControlPeer> CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) override;
    void InitializePeer() override;
    // The caption area moves with the size and with the children; the edge does not.
    // A layout follows every change of either.
    void ChildrenPlaced() override;

private:
    // Stores one setting of the edge, which moves the client area, and shows it.
    template <class Value>
    void ChangeEdge(Value& setting, Value value) {
        setting = value;
        ShowEdges();
        Realign();
    }
    // Tells the peer the bevels and the area inside them, where the caption is drawn.
    void ShowEdges();
    // Tells the peer the caption area where it differs from what the peer was last told:
    // a layout runs often, and mostly leaves the area as it was.
    void ShowCaptionArea();
    // The area inside the bevels, or an empty one where windowed children hide all of
    // it: a caption nobody can see is not drawn at all.
    TRect CaptionArea() const;

    TPanelEdge edge_;
    // The caption area the peer was last told, none for a peer not told yet.
    std::optional<TRect> shownCaptionArea_;
};

// Text drawn from the top left corner, optionally broken into lines at word boundaries
// to fit its width, and clipped to its bounds.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);

    static const TControlClass& Class();
    const char* ClassName() const override { return Class().Name().c_str(); }

    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    // An unaligned label with AutoSize on takes the size of its caption; a label that
    // fills an aligned place keeps the size the layout gives it.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    ILabelPeer* LabelPeer() const { return PeerAs<ILabelPeer>(); }

protected:
    std::unique_ptr<IControlPeer> CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) override;
    void InitializePeer() override;
    void EffectiveFontChanged() override;
    void CaptionChanged() override { AdjustSize(); }
    void Loaded() override;
    void MouseDown(TMouseButton button, int x, int y, TShiftState shift) override;
    void MouseUp(TMouseButton button, int x, int y, TShiftState shift) override;
    void MouseCaptureLost() override { pressed_ = false; }

private:
    void AdjustSize();

    bool wordWrap_ = false;
    bool autoSize_ = true;
    bool pressed_ = false;
};

// A push button. Its click comes from the native button, which answers the mouse and
// the keyboard alike.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);

    static const TControlClass& Class();
    const char* ClassName() const override { return Class().Name().c_str(); }
    bool AcceptsFocus() const override { return true; }

    // Input from the widget set: the native button was pressed.
    void HandleNativeClick();

protected:
    std::unique_ptr<IControlPeer> CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) override;
    // Enter pressed and released on the focused button, with no modifier key, presses it.
    bool KeyDown(TKey key, TShiftState shift) override;
    bool KeyUp(TKey key, TShiftState shift) override;
    // A press made before the button last got the focus belongs to another control.
    void FocusEntered() override { enterDown_ = false; }

private:
    bool enterDown_ = false;
};

// A single-selection list of text rows.
//
// When OnClick runs: on every selection change the user makes (mouse or keyboard),
// while ClickOnSelChange is on; and on a left press and release inside the list when no
// such change has raised the click since the previous left release. A change the
// program makes never runs it.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner);

    static const TControlClass& Class();
    const char* ClassName() const override { return Class().Name().c_str(); }
    bool AcceptsFocus() const override { return true; }
    bool WantsKey(TKey key, TShiftState shift) const override;

    TStrings& Items() { return items_; }
    const TStrings& Items() const { return items_; }
    // The selected row, or -1 when none is.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);

    bool ClickOnSelChange() const { return clickOnSelChange_; }
    void SetClickOnSelChange(bool value) { clickOnSelChange_ = value; }
    // The row height asked for; 0 lets the platform choose it for the font.
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height) { itemHeight_ = height; }

    // Input from the widget set: the user selected a row (-1: the selection went away).
    void HandleUserSelectionChange(int index);

    IListBoxPeer* ListBoxPeer() const { return PeerAs<IListBoxPeer>(); }

protected:
    std::unique_ptr<IControlPeer> CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) override;
    void InitializePeer() override;
    void MouseDown(TMouseButton button, int x, int y, TShiftState shift) override;
    void MouseUp(TMouseButton button, int x, int y, TShiftState shift) override;

private:
    TStrings items_;
    int itemIndex_ = -1;
    bool clickOnSelChange_ = true;
    int itemHeight_ = 0;
    bool leftPressed_ = false;
    // Whether a user selection change has run OnClick since the last left release.
    bool clickedSinceRelease_ = false;
};


// An editable multi-line text. Its lines follow the user's typing.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* owner);

    static const TControlClass& Class();
    const char* ClassName() const override { return Class().Name().c_str(); }
    bool AcceptsFocus() const override { return true; }
    bool WantsKey(TKey key, TShiftState shift) const override;

    TStrings& Lines() { return lines_; }
    const TStrings& Lines() const { return lines_; }

    bool ReadOnly() const { return options_.ReadOnly; }
    void SetReadOnly(bool readOnly);
    bool WordWrap() const { return options_.WordWrap; }
    void SetWordWrap(bool wordWrap);
    TScrollStyle ScrollBars() const { return options_.ScrollBars; }
    void SetScrollBars(TScrollStyle style);
    // Enter inserts a line break when on; Tab inserts a tab instead of moving on when on.
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool value) { wantReturns_ = value; }
    bool WantTabs() const { return wantTabs_; }
    void SetWantTabs(bool value) { wantTabs_ = value; }
    // The most characters the user may type; 0 for no limit.
    int MaxLength() const { return options_.MaxLength; }
    void SetMaxLength(int value);

    // Input from the widget set: the user changed the text.
    void HandleUserTextChange(const std::string& text);

    IMemoPeer* MemoPeer() const { return PeerAs<IMemoPeer>(); }

protected:
    std::unique_ptr<IControlPeer> CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) override;
    void InitializePeer() override;

private:
    std::string Text() const;

    // Sets one of the settings that the native editor carries out, and tells it.
    template <class T>
    void SetOption(T TMemoOptions::*option, T value) {
        options_.*option = value;
        OptionsChanged();
    }
    void OptionsChanged();

    TStrings lines_;
    TMemoOptions options_;
    bool wantReturns_ = true;
    bool wantTabs_ = false;
    bool takingUserText_ = false;
    // Set while a new peer is handed the memo's state, which includes no typing.
    bool initializingPeer_ = false;
};

enum class TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

// The width a splitter gives the pane beside it when dragged: the width at the start of
// the drag plus the movement, at most `maxWidth`; below `minSize` the pane collapses to
// one pixel when `autoSnap` is on and stops at `minSize` when it is off.
int SplitterPaneWidth(int startWidth, int movement, int maxWidth, int minSize, bool autoSnap);

// A bar that resizes the pane aligned beside it when dragged with the left button.
class TSplitter : public TControl {
public:
    explicit TSplitter(TComponent* owner);

    static const TControlClass& Class();
    const char* ClassName() const override { return Class().Name().c_str(); }

    int MinSize() const { return minSize_; }
    void SetMinSize(int size) { minSize_ = size; }
    bool AutoSnap() const { return autoSnap_; }
    void SetAutoSnap(bool autoSnap) { autoSnap_ = autoSnap; }
    TResizeStyle ResizeStyle() const { return resizeStyle_; }
    void SetResizeStyle(TResizeStyle style) { resizeStyle_ = style; }
    bool Beveled() const { return beveled_; }
    void SetBeveled(bool beveled) { beveled_ = beveled; }

    // The pane the splitter resizes: the visible sibling aligned to the same side whose
    // edge touches the splitter's.
    TControl* ResizedControl() const;

protected:
    std::unique_ptr<IControlPeer> CreatePeer(IWidgetSet& widgetSet, IControlPeer& parent) override;
    void MouseDown(TMouseButton button, int x, int y, TShiftState shift) override;
    void MouseMove(int x, int y, TShiftState shift) override;
    void MouseUp(TMouseButton button, int x, int y, TShiftState shift) override;
    // The drag ends where the last move left the pane.
    void MouseCaptureLost() override { dragged_ = nullptr; }

private:
    int minSize_ = 30;
    bool autoSnap_ = true;
    TResizeStyle resizeStyle_ = TResizeStyle::rsUpdate;
    bool beveled_ = false;

    TControl* dragged_ = nullptr;
    int dragStartX_ = 0;
    int dragStartWidth_ = 0;
    int dragMaxWidth_ = 0;
};

}  // namespace tk

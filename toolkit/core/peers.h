#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "core/graphics.h"

namespace tk {

class TForm;
class TPanel;
class TListBox;
class TLabel;
class TButton;
class TSplitter;
class TMemo;
// The window a shell call is made for; see core/shell.h.
struct DesktopWindow;

// The native side of a control. The core decides every position, size, text and
// state; a peer only shows what it is told and reports the user's input back to its
// control through the control's Handle... entry points.
class IControlPeer {
public:
    virtual ~IControlPeer() = default;

    // Bounds are relative to the parent's client area; a window's bounds are its
    // client area on the screen.
    virtual void SetBounds(const TRect& bounds) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetFont(const TFont& font) = 0;
    virtual void SetCursor(TCursor cursor) = 0;
    virtual void SetFocus() = 0;
    // The name assistive tools announce the control by.
    virtual void SetAccessibleName(const std::string& name) = 0;
};

class IFormPeer : public IControlPeer {
public:
    // Raises the window above the others and makes it the active window.
    virtual void BringToFrontAndActivate() = 0;
    // Whether the window is the active one at this moment, as the platform knows it
    // now: the reports of activation may come a while after the change.
    virtual bool IsActive() const = 0;
    // Tells the window manager that the window is shown modally over `owner` (set while
    // hidden), so that it keeps the window above it and out of the task bar.
    virtual void SetModal(bool modal, IFormPeer* owner) = 0;
};

enum class TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// The edge of a panel: the outer bevel, a border, then the inner bevel, each bevel
// BevelWidth pixels wide.
struct TPanelEdge {
    TPanelBevel Outer = TPanelBevel::bvRaised;
    TPanelBevel Inner = TPanelBevel::bvNone;
    int BevelWidth = 1;
    int BorderWidth = 0;

    bool operator==(const TPanelEdge& other) const {
        return Outer == other.Outer && Inner == other.Inner && BevelWidth == other.BevelWidth &&
               BorderWidth == other.BorderWidth;
    }
};

class IPanelPeer : public IControlPeer {
public:
    // The edge drawn from the outside in: the outer bevel, the border, the inner bevel.
    virtual void SetEdge(const TPanelEdge& edge) = 0;
    // The area inside the edge, relative to the panel's top left corner, that the
    // caption is centred in and clipped to. The panel tells it again only when it changes.
    virtual void SetCaptionArea(const TRect& area) = 0;
};

class IListBoxPeer : public IControlPeer {
public:
    // Shows `items`, of which the rows before `firstChanged` are already shown.
    virtual void UpdateItems(const std::vector<std::string>& items, int firstChanged) = 0;
    // A program-made selection: the peer must not report it back as the user's.
    virtual void SetItemIndex(int index) = 0;
};

class ILabelPeer : public IControlPeer {
public:
    virtual void SetWordWrap(bool wordWrap) = 0;
    // A label that acts when clicked is a link to assistive tools.
    virtual void SetLink(bool link) = 0;
    // The size the caption takes in the label's font, on one line.
    virtual TPoint TextExtent() const = 0;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The settings of a memo that its native editor carries out.
struct TMemoOptions {
    bool ReadOnly = false;
    bool WordWrap = true;
    TScrollStyle ScrollBars = TScrollStyle::ssNone;
    int MaxLength = 0;
};

class IMemoPeer : public IControlPeer {
public:
    virtual void SetOptions(const TMemoOptions& options) = 0;
    // A program-made change: the peer must not report it back as the user's typing.
    virtual void SetText(const std::string& text) = 0;
};

class IButtonPeer : public IControlPeer {};

class ISplitterPeer : public IControlPeer {};

enum class TDialogAnswer { OK, Cancel };

// A widget set: the factory of peers and the platform's event loop. Exactly one is
// installed while a program runs; with none installed, controls keep their state
// without native windows, which is how the core's own tests run. The core asks for a
// window's peers, and its controls', when the window is first shown, and hands each
// new peer the control's whole state.
class IWidgetSet {
public:
    virtual ~IWidgetSet() = default;

    virtual std::unique_ptr<IFormPeer> CreateFormPeer(TForm& form) = 0;
    virtual std::unique_ptr<IPanelPeer> CreatePanelPeer(TPanel& panel, IControlPeer& parent) = 0;
    virtual std::unique_ptr<IListBoxPeer> CreateListBoxPeer(TListBox& listBox, IControlPeer& parent) = 0;
    virtual std::unique_ptr<ILabelPeer> CreateLabelPeer(TLabel& label, IControlPeer& parent) = 0;
    virtual std::unique_ptr<IButtonPeer> CreateButtonPeer(TButton& button, IControlPeer& parent) = 0;
    virtual std::unique_ptr<ISplitterPeer> CreateSplitterPeer(TSplitter& splitter, IControlPeer& parent) = 0;
    virtual std::unique_ptr<IMemoPeer> CreateMemoPeer(TMemo& memo, IControlPeer& parent) = 0;

    // One pass of the event loop: dispatches the waiting messages, or waits for the
    // next ones and dispatches them.
    virtual void HandleMessage() = 0;
    // Makes a pass that is waiting return, so that a loop sees a flag set meanwhile.
    virtual void WakeUp() = 0;

    // The program file's full path, as the system knows it.
    virtual std::string ProgramFilePath() const = 0;
    // The icon of the application and of its windows, as the bytes of an icon file.
    virtual void SetApplicationIcon(std::string_view iconFile) = 0;
    // The shell's "open" of a web address, in the shape of the system's shell call: the
    // core has checked the operation and made `url` https://<host> of a bare host name,
    // so that nothing can take it for a file; parent, parameters, directory and show
    // command are the caller's. The browser is not waited for. The result is the
    // shell's: above 32 when the request was handed on, a shell error number otherwise.
    virtual std::intptr_t ShellOpen(DesktopWindow* parent, const char* operation, const std::string& url,
                                    const char* parameters, const char* directory, int showCommand) = 0;
    // A modal error message with an error icon and the buttons OK and Cancel.
    virtual TDialogAnswer ShowErrorDialog(const std::string& caption, const std::string& text) = 0;
};

// The peer classes of a widget set, one for each kind of control, for TPeerFactory.
template <class Form, class Panel, class ListBox, class Label, class Button, class Splitter, class Memo>
struct TPeerClasses {
    using FormPeer = Form;
    using PanelPeer = Panel;
    using ListBoxPeer = ListBox;
    using LabelPeer = Label;
    using ButtonPeer = Button;
    using SplitterPeer = Splitter;
    using MemoPeer = Memo;
};

// The peer-making half of a widget set. Each peer is made from its control alone, a
// window's, or from its control and the native window that `Peers::NativeParent` finds
// in the parent's peer. `Peers` names the widget set's peer classes:
//
//     struct QtPeers : TPeerClasses<FormPeer, PanelPeer, ListBoxPeer, LabelPeer, ButtonPeer, SplitterPeer, MemoPeer> {
//         static QWidget* NativeParent(IControlPeer& parent);
//     };
//
// The members are defined in core/peer_factory.h, which only the widget set's file of
// peers includes, where the peer classes are whole; that file makes them for its own
// `Peers` with `template class TPeerFactory<QtPeers>;`.
template <class Peers>
class TPeerFactory : public IWidgetSet {
public:
    std::unique_ptr<IFormPeer> CreateFormPeer(TForm& form) override;
    std::unique_ptr<IPanelPeer> CreatePanelPeer(TPanel& panel, IControlPeer& parent) override;
    std::unique_ptr<IListBoxPeer> CreateListBoxPeer(TListBox& listBox, IControlPeer& parent) override;
    std::unique_ptr<ILabelPeer> CreateLabelPeer(TLabel& label, IControlPeer& parent) override;
    std::unique_ptr<IButtonPeer> CreateButtonPeer(TButton& button, IControlPeer& parent) override;
    std::unique_ptr<ISplitterPeer> CreateSplitterPeer(TSplitter& splitter, IControlPeer& parent) override;
    std::unique_ptr<IMemoPeer> CreateMemoPeer(TMemo& memo, IControlPeer& parent) override;
};

// The widget set of the platform the program is built for, defined by the one widget set
// library it links; `programName` is the name the process was started under.
std::unique_ptr<IWidgetSet> CreateNativeWidgetSet(const char* programName);

IWidgetSet* CurrentWidgetSet();
// Installs the widget set that new controls get their peers from (nullptr: none).
void InstallWidgetSet(IWidgetSet* widgetSet);

}  // namespace tk

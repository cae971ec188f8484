#pragma once

#include <string>

#include "core/control.h"
#include "core/form_class.h"

namespace tk {

enum class TPosition { poDesigned, poMainFormCenter, poScreenCenter };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;

// A top-level window. Its bounds are its client area on the screen. A program's window
// class derives from TForm, publishes its controls and handlers through FormClass(), and
// gets its layout from the form description named after the class.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const char* ClassName() const override;
    // The properties a form description sets on the window itself.
    static const TControlClass& Class();
    // The program's class information; TForm itself has none.
    virtual const TFormClass* FormClass() const { return nullptr; }

    // Creation as the application does it: the form descriptions of the class and its
    // ancestors are applied, ancestors first, and then OnCreate runs.
    void LoadAndCreate();
    bool Loading() const { return loading_; }

    // Settings.
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
    // The client size the window was designed with; for a window the client area is
    // its bounds, so these set its size.
    void SetClientWidth(int width) { SetWidth(width); }
    void SetClientHeight(int height) { SetHeight(height); }

    TNotifyEvent OnCreate;

    // Showing and closing.
    void Show();
    void Hide() { SetVisible(false); }
    // Asks the window to close: the main window ends the application, any other window
    // is hidden, and a window shown modally ends its modal loop with mrCancel.
    void Close();
    // Shows the window while every other window of the program is disabled, runs the
    // event loop until the window's modal result is set, hides it and returns the result.
    // A window that is visible already cannot be shown modally.
    TModalResult ShowModal();
    bool Modal() const { return modal_; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult result) { modalResult_ = result; }

    // Focus. The active control is the one in this window that has, or last had, the
    // keyboard focus.
    TWinControl* ActiveControl() const { return activeControl_; }
    void FocusControl(TWinControl* control);
    // Moves the focus to the next (or previous) tab stop, wrapping around.
    void SelectNext(bool forward);

    IFormPeer* FormPeer() const { return PeerAs<IFormPeer>(); }

    // Input from the widget set. The peer reports every size and place its native
    // window takes; one that the window has already is no change.
    void HandleCloseRequest();
    void HandleUserResize(int clientWidth, int clientHeight);
    void HandleUserMove(int clientLeft, int clientTop);
    void HandleActivate();
    void HandleDeactivate();

protected:
    std::unique_ptr<IControlPeer> CreatePeer(IWidgetSet&, IControlPeer&) override { return nullptr; }
    void CreatePeers() override;
    void BeforeShowing() override { CreatePeers(); }
    bool AcceptsFocus() const override { return false; }

private:
    friend class TControl;
    friend class TWinControl;

    // The window-wide keyboard rules: Tab and Shift+Tab move between the tab stops.
    bool FormKeyDown(TKey key, TShiftState shift);
    void ControlFocused(TWinControl* control) { activeControl_ = control; }
    void ControlDestroying(TControl* control);
    void FocusFirstIfNone();
    void CenterOnMainForm();

    TPosition position_ = TPosition::poDesigned;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TModalResult modalResult_ = mrNone;
    bool modal_ = false;
    TWinControl* activeControl_ = nullptr;
    bool loading_ = false;
};

}  // namespace tk

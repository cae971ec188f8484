#pragma once

// What assistive tools learn of this widget set's windows, through the system's own
// mechanisms: the windows of our own classes answer WM_GETOBJECT with an accessible
// object that builds on the system's standard one and says what the window is; a
// native control that only needs another name than its text is annotated with it.
// UI Automation reads both through its bridge to these objects.

#include <string>

#include "win32/win32_api.h"

#include <oleacc.h>

namespace tk::win32 {

// What a window of this widget set tells assistive tools beyond what the system's
// standard object for it says.
class AccessibleSource {
public:
    virtual ~AccessibleSource() = default;
    // Whether the window answers with an object of its own at all.
    virtual bool HasOwnAccessible() const { return false; }
    // Its role (a ROLE_SYSTEM_ value), or 0 for the standard object's.
    virtual long AccessibleRole() const { return 0; }
    // Its name; false for the standard object's. An empty name means none.
    virtual bool AccessibleName(std::wstring& name) const {
        (void)name;
        return false;
    }
    // Its state bits, given the standard object's.
    virtual long AccessibleState(long standard) const { return standard; }
    // The name of its default action, empty for none, and the action itself, which
    // runs after the caller has its answer.
    virtual std::wstring AccessibleDefaultAction() const { return {}; }
    virtual void PostAccessibleDefaultAction() {}
};

// The source behind a window of this widget set, or nullptr.
AccessibleSource* AccessibleSourceOf(HWND window);

// The answer to WM_GETOBJECT: true, with `result`, where the window has an object of
// its own for the request. The first request that reaches any window of this widget
// set, whatever it asks for, starts COM and applies the waiting annotations first.
bool AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Gives a native control another name for assistive tools by Dynamic Annotation. Until
// a tool first asks for an object, the name waits, and goes to the system then.
void AnnotateName(HWND window, const std::wstring& name);
// Whether the system refused the window's name annotation, so that the control must
// answer with an object of its own that says the name. A waiting one is not refused.
bool NameAnnotationRefused(HWND window);
// Marks a window a polite live region: a change of its name is read out when the
// reader has finished what it is saying. It waits as a name annotation does.
void MarkPoliteLiveRegion(HWND window);
// Tells assistive tools that the window's name changed, and that its live region did.
void AnnounceNameChange(HWND window);
// Removes what was annotated on a window that goes, or forgets what waits.
void ClearAnnotations(HWND window);

// Whether the user has High Contrast on, so that colours must be the system's.
bool HighContrastOn();

// The message by which a window runs its default action after the request returned.
UINT DefaultActionMessage();

// Ends the annotations' service and forgets every annotation, so that a widget set
// made later waits again for its first request; called when the widget set goes.
void ReleaseAccessibility();

}  // namespace tk::win32

#pragma once

#include <exception>
#include <functional>
#include <new>
#include <memory>
#include <string>

#include "core/component.h"
#include "core/form.h"

namespace tk {

// When true, constructing a window whose class has no form description of its own
// fails with EResNotFound instead of giving an empty window.
extern bool RequireDerivedFormResource;

// Thrown once the program has been halted (Cancel in the error dialog), to unwind what
// of the program is still on the stack (a modal loop, the creation of a window, the
// main module) without running any more of it. It is not an error: nothing reports it,
// and RunProgram ends with the halt's exit status. It derives from nothing, so that no
// handler that catches the program's own exceptions takes it by mistake.
class EHalt {};

// The text of the error dialog for an exception with the given message.
std::string ErrorDialogText(const std::string& message);
// The program's title: its file name without directory and extension.
std::string TitleFromProgramPath(const std::string& path);

// The application object: owner of the program's windows, its event loop and its
// exception handling.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    const char* ClassName() const override { return "TApplication"; }

    // Loads the application icon and turns on the reporting of exceptions.
    void Initialize();
    bool Initialized() const { return initialized_; }

    // Creates a window owned by the application and stores it in `reference` before its
    // construction, so that its own creation handler may already use the reference. The
    // first window created becomes the main window. When the construction fails, the
    // reference is null again and the exception leaves CreateForm.
    template <class Form>
    void CreateForm(Form*& reference) {
        static_assert(alignof(Form) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "windows use the default alignment");
        CreateFormWith([](void* storage, TComponent* owner) -> TForm* { return new (storage) Form(owner); },
                       sizeof(Form), [&reference](void* storage) { reference = static_cast<Form*>(storage); });
    }

    // Shows the main window and runs the event loop until the application terminates.
    void Run();
    // Ends the event loop after its current pass.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Ends the program at once with the given exit status: from then on no handler runs,
    // the loops end, and whatever of the program waits on them is unwound with EHalt.
    void Halt(int exitCode);
    bool Halting() const { return halting_; }
    int ExitCode() const { return exitCode_; }

    TForm* MainForm() const { return mainForm_; }
    // The program's window that is the system's active window, if one is.
    TForm* ActiveForm() const { return activeForm_; }
    void FormActivated(TForm* form) { activeForm_ = form; }
    void FormDeactivated(TForm* form) {
        if (activeForm_ == form) activeForm_ = nullptr;
    }
    // Every window the application owns, in creation order.
    std::vector<TForm*> Forms() const;
    const std::string& Title() const { return title_; }

    // One pass of the event loop.
    void HandleMessage();

    // Input from the widget set: the desktop asks the program to end (a termination
    // signal, the session ending). Windows shown modally are closed, then the main
    // window, as if the user had closed each.
    void HandleQuitRequest();
    // Input from the widget set: a close request sent to the application itself (its
    // hidden window, where the platform has one) is the main window's.
    void HandleCloseRequest();

    // Reports an exception that escaped an event handler. EAbort is ignored; any other
    // exception shows the error dialog, whose Cancel ends the program.
    void HandleException(std::exception_ptr exception);

private:
    using Constructor = TForm* (*)(void* storage, TComponent* owner);
    void CreateFormWith(Constructor construct, size_t size, const std::function<void(void*)>& store);

    bool initialized_ = false;
    bool terminated_ = false;
    bool halting_ = false;
    bool reporting_ = false;
    int exitCode_ = 0;
    TForm* mainForm_ = nullptr;
    TForm* activeForm_ = nullptr;
    // The storage of the first window created; it is set before that window exists.
    const void* firstForm_ = nullptr;
    std::string title_;
};

// The program's application object, from the start of RunProgram to its end.
extern TApplication* Application;

// The platform for as long as the object lives: installs the widget set, creates
// Application and, at the end, destroys Application (and with it the windows) before
// the widget set.
class TPlatform {
public:
    explicit TPlatform(std::unique_ptr<IWidgetSet> widgetSet);
    ~TPlatform();

    TPlatform(const TPlatform&) = delete;
    TPlatform& operator=(const TPlatform&) = delete;

private:
    std::unique_ptr<IWidgetSet> widgetSet_;
    std::unique_ptr<TApplication> application_;
};

// Starts the platform around the program's main module: installs the widget set made
// by `makeWidgetSet`, creates Application, runs `mainModule`, reports an exception that
// leaves it, then destroys Application and the widget set. Returns the exit status: 0
// after a normal close, 1 when the program failed or was killed from the error dialog.
int RunProgram(const std::function<std::unique_ptr<IWidgetSet>()>& makeWidgetSet,
               const std::function<void()>& mainModule);

}  // namespace tk

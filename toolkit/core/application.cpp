/*
 * Keeps the global application and its forms. TPlatform installs a widget set and then creates the
 * TApplication that `Application` points at. TApplication creates forms, takes the first one
 * created as the main form, and dispatches messages through the widget set. Exceptions are
 * reported in an error dialog, and Cancel there sets the halting flag, which surfaces as EHalt
 * from CreateFormWith or Run. RunProgram ties these steps together and turns halts and failures
 * into the exit code.
 */
#include "core/application.h"

#include <cstdio>
#include <cstdlib>

#include "core/resources.h"

namespace tk {

bool RequireDerivedFormResource = false;
TApplication* Application = nullptr;

// A message is ended with a period unless it is empty or already has one. "Disk full" becomes
// "Disk full." followed by the two prompts, with CR used as the line break.
std::string ErrorDialogText(const std::string& message) {
    std::string text = message;
    if (!text.empty() && text.back() != '.') text += '.';
    return text + "\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.";
}

// "C:\bin\app.exe" gives "app"; the dot > 0 check keeps a name such as ".profile" whole.
std::string TitleFromProgramPath(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

TApplication::TApplication() : TComponent(nullptr) {
    if (IWidgetSet* widgetSet = CurrentWidgetSet()) title_ = TitleFromProgramPath(widgetSet->ProgramFilePath());
}

TApplication::~TApplication() {
    DestroyComponents();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    if (IWidgetSet* widgetSet = CurrentWidgetSet())
        if (auto icon = FindResource(ResourceType::Icon, "MAINICON")) widgetSet->SetApplicationIcon(*icon);
    initialized_ = true;
}

// The caller's variable gets the storage address before the constructor runs, so it already points
// at the form during construction. On failure the variable is cleared again, and the memory is
// freed by delete when the form was built, or by raw operator delete otherwise.
void TApplication::CreateFormWith(Constructor construct, size_t size, const std::function<void(void*)>& store) {
    void* storage = ::operator new(size);
    store(storage);
    bool recordedFirst = false;
    if (!firstForm_ && !mainForm_) {
        firstForm_ = storage;
        recordedFirst = true;
    }
    TForm* form = nullptr;
    try {
        form = construct(storage, this);
        form->LoadAndCreate();
    } catch (...) {
        store(nullptr);
        if (recordedFirst) firstForm_ = nullptr;
        if (form)
            delete form;
        else
            ::operator delete(storage);
        throw;
    }
    // A form becomes the main form only if its storage was the first one recorded; a form created
    // while another form is being built is not the first.
    if (!mainForm_ && storage == firstForm_) mainForm_ = form;
    // Cancel for an exception from the creation handler: start-up goes no further. The
    // window, complete as far as it got, is destroyed with the application.
    if (halting_) throw EHalt();
}

std::vector<TForm*> TApplication::Forms() const {
    std::vector<TForm*> forms;
    for (TComponent* component : Components())
        if (auto* form = dynamic_cast<TForm*>(component)) forms.push_back(form);
    return forms;
}

// If Terminate came before Run, the main form is not shown and the loop is skipped.
void TApplication::Run() {
    if (!terminated_) {
        if (mainForm_) mainForm_->Show();
        while (!terminated_) HandleMessage();
    }
    if (halting_) throw EHalt();
}

void TApplication::HandleMessage() {
    if (IWidgetSet* widgetSet = CurrentWidgetSet()) widgetSet->HandleMessage();
}

// Modal forms are closed first, then the main form; without a main form the application terminates
// directly.
void TApplication::HandleQuitRequest() {
    DeliverEvent([&] {
        for (TForm* form : Forms())
            if (form->Modal()) form->Close();
        if (mainForm_)
            mainForm_->Close();
        else
            Terminate();
    });
}

void TApplication::HandleCloseRequest() {
    if (mainForm_) mainForm_->HandleCloseRequest();
}

// WakeUp lets a HandleMessage that is waiting for input return, so the loop sees the flag.
void TApplication::Terminate() {
    terminated_ = true;
    if (IWidgetSet* widgetSet = CurrentWidgetSet()) widgetSet->WakeUp();
}

void TApplication::Halt(int exitCode) {
    exitCode_ = exitCode;
    halting_ = true;
    Terminate();
}

// `reporting_` is set while the dialog is up, so a second failure in that time ends the process.
// EAbort is dropped without a report. Any answer except OK halts with code 1.
void TApplication::HandleException(std::exception_ptr exception) {
    if (halting_) return;
    if (reporting_) {
        // The error dialog itself failed, or something failed while it was up: there is
        // no safe way left to go on.
        std::fputs("Another exception was raised while an error was being reported.\n", stderr);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    std::string message;
    try {
        std::rethrow_exception(exception);
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unknown exception";
    }
    IWidgetSet* widgetSet = CurrentWidgetSet();
    if (!widgetSet) {
        std::fprintf(stderr, "%s\n", message.c_str());
        Halt(1);
        return;
    }
    reporting_ = true;
    TDialogAnswer answer = widgetSet->ShowErrorDialog(title_, ErrorDialogText(message));
    reporting_ = false;
    if (answer != TDialogAnswer::OK) Halt(1);
}

TPlatform::TPlatform(std::unique_ptr<IWidgetSet> widgetSet) : widgetSet_(std::move(widgetSet)) {
    InstallWidgetSet(widgetSet_.get());
    application_ = std::make_unique<TApplication>();
    Application = application_.get();
}

// The application and its forms are destroyed while the widget set is still installed; the widget
// set goes last.
TPlatform::~TPlatform() {
    application_.reset();
    Application = nullptr;
    InstallWidgetSet(nullptr);
    widgetSet_.reset();
}

// The exit code is the application's on a normal end or a halt, and 1 on any other exception. That
// exception is shown in the dialog only once Initialize has run and a widget set is installed;
// otherwise it goes to stderr.
int RunProgram(const std::function<std::unique_ptr<IWidgetSet>()>& makeWidgetSet,
               const std::function<void()>& mainModule) {
    int exitCode = 0;
    TPlatform platform(makeWidgetSet());
    try {
        mainModule();
        exitCode = Application->ExitCode();
    } catch (const EHalt&) {
        // Cancel in the error dialog: the windows are destroyed below, as at the end.
        exitCode = Application->ExitCode();
    } catch (...) {
        // The main module could not go on (a window failed to be created): report why,
        // and end with a failure status whatever the answer.
        if (Application->Initialized() && CurrentWidgetSet()) {
            Application->HandleException(std::current_exception());
        } else {
            try {
                throw;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
            } catch (...) {
                std::fputs("Unknown exception\n", stderr);
            }
        }
        exitCode = 1;
    }
    return exitCode;
}

}  // namespace tk

/*
 * Tests the application object: how CreateForm builds windows from their descriptions, which
 * window becomes the main one, the order windows are destroyed in, how exceptions are reported
 * before and after Initialize, and how a Cancel answer in the error dialog halts the program. The
 * test window classes record their destruction in a shared list, and their descriptions sit in a
 * two-entry resource table keyed by upper-case class name. WindowsTest resets the shared globals
 * before and after every test. ApplicationTest adds an owned application, published through the
 * global Application pointer. HaltTest runs a whole program on a scripted widget set whose
 * event-loop passes each test queues.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "core/application.h"
#include "core/resources.h"
#include "windowless_widget_set.h"

namespace tk {
namespace {

// Names of destroyed test windows in destruction order, filled by TLoggedForm's destructor; tests
// compare it to check which windows died and that the newest went first.
std::vector<std::string> destroyedForms;

// Descriptions the reader applies: the first sets the Caption that a test reads back as "one", the
// second binds OnCreate to the handler registered under the name "Created".
const char kFirstForm[] = "TFirstForm First { Caption = \"one\" }";
const char kSecondForm[] = "TSecondForm Second { OnCreate = Created }";
// The sizeof minus one leaves out each array's terminating null, so the length covers only the
// description text.
const ResourceEntry kEntries[] = {
    {ResourceType::Data, "TFIRSTFORM", reinterpret_cast<const unsigned char*>(kFirstForm), sizeof kFirstForm - 1},
    {ResourceType::Data, "TSECONDFORM", reinterpret_cast<const unsigned char*>(kSecondForm),
     sizeof kSecondForm - 1},
};
// The count 2 matches the two entries of the array.
const ResourceTable kTable(kEntries, 2);

class TLoggedForm : public TForm {
public:
    using TForm::TForm;
    // Logs the name the description gave the window, so a window that was never loaded would log
    // an empty name.
    ~TLoggedForm() override { destroyedForms.push_back(Name()); }
};

// A window class that publishes nothing but its name, under which the reader looks
// for its description.
template <class Base, const char* ClassName>
class TNamedForm : public Base {
public:
    using Base::Base;
    // The function-local static gives one TFormClass per instantiation of the template, shared by
    // every window of that class.
    const TFormClass* FormClass() const override {
        static const TFormClass info(ClassName);
        return &info;
    }
};

// A constexpr array at namespace scope has static storage, so its address can serve as the
// ClassName template argument.
constexpr char kFirstFormClass[] = "TFirstForm";
using TFirstForm = TNamedForm<TLoggedForm, kFirstFormClass>;
// No description goes by this name.
constexpr char kMissingFormClass[] = "TMissingForm";
using TMissingForm = TNamedForm<TForm, kMissingFormClass>;

// Declared ahead so the global reference below can exist before the class body, and the
// constructor can compare itself against it.
class TSecondForm;
// Program-wide reference that CreateForm fills in; WindowsTest resets it to null around each test.
TSecondForm* SecondForm = nullptr;

// Its creation handler throws what the test asks for, and records whether the
// program-wide reference already pointed at the window while it was being built.
class TSecondForm : public TLoggedForm {
public:
    // Comparing with this inside the constructor shows whether CreateForm assigned the reference
    // before construction finished; the first test expects that it did.
    explicit TSecondForm(TComponent* owner) : TLoggedForm(owner) { referenceSetBeforeConstruction = SecondForm == this; }
    const TFormClass* FormClass() const override {
        // Registers the member under the name "Created", which is how the description's OnCreate =
        // Created resolves to it.
        static const TFormClass info = TFormClass("TSecondForm").Handler("Created", &TSecondForm::Created);
        return &info;
    }
    // createdRan is set before the hook runs, so a test can see the handler ran even when the hook
    // throws.
    void Created(TObject*) {
        createdRan = true;
        if (throwInCreate) throwInCreate();
    }

    // One hook shared by every TSecondForm; Reset clears it so a throwing hook never leaks into
    // the next test.
    static inline std::function<void()> throwInCreate;
    bool referenceSetBeforeConstruction = false;
    bool createdRan = false;
};

// Every test starts, and leaves the next one, with the test windows' shared state
// as at the start of a program.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

private:
    // Clears every global the tests change: the destruction log, the throw hook, the global window
    // reference and the flag that requires a description.
    static void Reset() {
        destroyedForms.clear();
        TSecondForm::throwInCreate = nullptr;
        SecondForm = nullptr;
        RequireDerivedFormResource = false;
    }
};

class ApplicationTest : public WindowsTest {
protected:
    // Reset leaves descriptions optional, so this fixture turns the requirement back on, then
    // publishes its application through the global Application that the tests and the peers'
    // IsActive read.
    void SetUp() override {
        WindowsTest::SetUp();
        RequireDerivedFormResource = true;
        application = std::make_unique<TApplication>();
        Application = application.get();
    }
    void TearDown() override {
        // The application goes first, so the windows it destroys are logged before Reset clears
        // the log.
        application.reset();
        WindowsTest::TearDown();
    }
    std::unique_ptr<TApplication> application;
};

TEST_F(ApplicationTest, TheFirstWindowIsTheMainOneAndWindowsGoNewestFirst) {
    TFirstForm* first = nullptr;
    SecondForm = nullptr;
    Application->CreateForm(first);
    Application->CreateForm(SecondForm);
    EXPECT_EQ(Application->MainForm(), first);
    EXPECT_TRUE(SecondForm->referenceSetBeforeConstruction);
    EXPECT_TRUE(SecondForm->createdRan) << "OnCreate runs before CreateForm returns";
    EXPECT_FALSE(first->Visible());
    EXPECT_FALSE(SecondForm->Visible()) << "windows are created hidden";
    EXPECT_EQ(first->Caption(), "one");
    // Forms() lists windows in creation order, oldest first, while the destruction log below runs
    // newest first.
    EXPECT_EQ(Application->Forms(), (std::vector<TForm*>{first, SecondForm}));
    application.reset();
    EXPECT_EQ(destroyedForms, (std::vector<std::string>{"Second", "First"}));
}

TEST_F(ApplicationTest, AMissingDescriptionFailsTheCreationWhenRequired) {
    // A non-null starting value shows that the failed CreateForm writes nullptr into the
    // reference.
    TMissingForm* missing = reinterpret_cast<TMissingForm*>(1);
    try {
        Application->CreateForm(missing);
        FAIL() << "no EResNotFound";
    } catch (const EResNotFound& error) {
        EXPECT_STREQ(error.what(),
                     "Form resource TMissingForm not found. For resourceless forms CreateNew constructor must be "
                     "used. See the global variable RequireDerivedFormResource.");
    }
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_TRUE(Application->Forms().empty());

    // A successful creation after the failure becomes the main window, so the failed attempt left
    // no trace in the application.
    TFirstForm* first = nullptr;
    Application->CreateForm(first);
    EXPECT_EQ(Application->MainForm(), first) << "the failed window no longer counts as the first";
}

TEST_F(ApplicationTest, AMissingDescriptionOnlyWarnsWhenNotRequired) {
    // With the requirement off, a missing description produces a warning on stderr instead of an
    // exception.
    RequireDerivedFormResource = false;
    TMissingForm* missing = nullptr;
    testing::internal::CaptureStderr();
    Application->CreateForm(missing);
    std::string warning = testing::internal::GetCapturedStderr();
    ASSERT_NE(missing, nullptr);
    // No description was applied, so the window was given no controls.
    EXPECT_TRUE(missing->Controls().empty());
    EXPECT_NE(warning.find("Form resource TMissingForm not found."), std::string::npos) << warning;
}

TEST_F(ApplicationTest, ACreationHandlerThatThrowsBeforeInitializeFailsTheCreation) {
    // Initialize is not called in this test, so the exception from the OnCreate handler propagates
    // out of CreateForm.
    TSecondForm::throwInCreate = [] { throw Exception("broken"); };
    SecondForm = nullptr;
    EXPECT_THROW(Application->CreateForm(SecondForm), Exception);
    EXPECT_EQ(SecondForm, nullptr);
    EXPECT_EQ(destroyedForms, (std::vector<std::string>{"Second"})) << "the half-made window is destroyed";
}

TEST_F(ApplicationTest, AfterInitializeExceptionsAreReportedAndEAbortIsSilent) {
    // After Initialize, an exception from a creation handler no longer escapes CreateForm; EAbort
    // in particular is passed over without a report and without terminating.
    Application->Initialize();
    TSecondForm::throwInCreate = [] { throw EAbort(); };
    Application->CreateForm(SecondForm);
    ASSERT_NE(SecondForm, nullptr) << "the window's creation completes";
    EXPECT_FALSE(Application->Terminated());

    // With no widget set there is no dialog to answer, so a real error ends the program.
    testing::internal::CaptureStderr();
    // Without a widget set the message goes to stderr and the program terminates with exit code 1.
    Application->HandleException(std::make_exception_ptr(Exception("disk on fire")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("disk on fire"), std::string::npos);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Application->ExitCode(), 1);
}

// Close on a non-main window only hides it; Close on the main window terminates with exit code 0,
// and nothing is destroyed until the application itself goes.
TEST_F(ApplicationTest, ClosingTheMainWindowTerminatesClosingAnotherHides) {
    TFirstForm* first = nullptr;
    Application->CreateForm(first);
    Application->CreateForm(SecondForm);
    SecondForm->Show();
    SecondForm->Close();
    EXPECT_FALSE(SecondForm->Visible());
    EXPECT_FALSE(Application->Terminated());
    first->Show();
    first->Close();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Application->ExitCode(), 0);
    EXPECT_TRUE(destroyedForms.empty()) << "the main window is destroyed with the application, not at close";
}

TEST_F(ApplicationTest, AVisibleWindowCannotBeShownModally) {
    TFirstForm* first = nullptr;
    Application->CreateForm(first);
    first->Show();
    // The rejected ShowModal leaves the window shown.
    EXPECT_THROW(first->ShowModal(), EInvalidOperation);
    EXPECT_TRUE(first->Visible());
}

// A widget set without a native side, for following the program through its event
// loop: each pass runs the next of the passes a test queued (the input that pass
// delivers, one handler after another), the error dialog gives the answer the test
// chose, and the window peers write what they are told into one log.
class TScriptedWidgetSet : public TWindowlessWidgetSet {
public:
    // Each element is one pass of the event loop: the events it delivers, run in order.
    std::deque<std::vector<std::function<void()>>> passes;
    // Cancel is the default answer, the one that halts the program.
    TDialogAnswer answer = TDialogAnswer::Cancel;
    // Kept by the test, since the widget set goes with the program.
    std::vector<std::string>& log;

    explicit TScriptedWidgetSet(std::vector<std::string>& log) : log(log) {}

    // Every window gets a peer that writes into the test's shared log.
    std::unique_ptr<IFormPeer> CreateFormPeer(TForm& form) override { return std::make_unique<FormPeer>(form, log); }

    // If the script runs out, the test fails and the loop is told to terminate so it does not
    // spin. The pass is moved out and popped before any event runs: an event that enters a modal
    // loop calls HandleMessage again from inside this call, and that nested call must take the
    // next pass, not this one.
    void HandleMessage() override {
        if (passes.empty()) {
            ADD_FAILURE() << "the event loop went on after the last pass the test queued";
            Application->Terminate();
            return;
        }
        std::vector<std::function<void()>> pass = std::move(passes.front());
        passes.pop_front();
        for (auto& event : pass) event();
    }
    std::string ProgramFilePath() const override { return "/usr/bin/scripted"; }
    // Only the text up to the first carriage return is logged, which drops the choices
    // ErrorDialogText appends, so an error "frost" logs as "dialog: frost.".
    TDialogAnswer ShowErrorDialog(const std::string&, const std::string& text) override {
        log.push_back("dialog: " + text.substr(0, text.find('\r')));
        return answer;
    }

private:
    class FormPeer : public IFormPeer {
    public:
        FormPeer(TForm& form, std::vector<std::string>& log) : form_(form), log_(log) {}
        void SetBounds(const TRect&) override {}
        void SetVisible(bool visible) override { Write(visible ? "show" : "hide"); }
        void SetEnabled(bool enabled) override { Write(enabled ? "enable" : "disable"); }
        void SetCaption(const std::string&) override {}
        void SetFont(const TFont&) override {}
        void SetCursor(TCursor) override {}
        void SetFocus() override {}
        void SetAccessibleName(const std::string&) override {}
        void BringToFrontAndActivate() override { Write("activate"); }
        // The peer counts as active when the application's active window is its own; with no
        // application it is never active.
        bool IsActive() const override { return Application && Application->ActiveForm() == &form_; }
        void SetModal(bool modal, IFormPeer*) override { Write(modal ? "modal" : "modeless"); }

    private:
        // Only what happens once the window has its name, that is once it is loaded.
        void Write(const char* what) {
            if (!form_.Name().empty()) log_.push_back(std::string(what) + " " + form_.Name());
        }
        TForm& form_;
        std::vector<std::string>& log_;
    };
};

// Cancel in the error dialog halts the program at once, wherever the exception came
// from: nothing more of the program runs, its windows are destroyed as at the end,
// the newest first, and the exit status is 1.
class HaltTest : public WindowsTest {
protected:
    // Runs `mainModule` as the program's, on the scripted widget set.
    int Run(const std::function<void()>& mainModule) {
        // RunProgram receives a widget-set factory and the main module and returns the exit
        // status. The factory keeps a raw pointer to the widget set, which the program owns, so
        // scripted is usable only while the program runs.
        return RunProgram(
            [this] {
                auto widgetSet = std::make_unique<TScriptedWidgetSet>(log);
                scripted = widgetSet.get();
                return widgetSet;
            },
            [&] {
                // Reset leaves descriptions optional, so each program turns the requirement on
                // before creating windows.
                RequireDerivedFormResource = true;
                Application->Initialize();
                mainModule();
            });
    }

    // A first pass of the event loop: the calendar is activated, then a handler shows
    // the second window modally; callerWentOn says whether the code after ShowModal ran.
    static std::vector<std::function<void()>> ShowSecondModally(TFirstForm*& first, bool& callerWentOn) {
        // Both lambdas capture the caller's variables by reference; they run during
        // Application->Run, while those variables are still alive. ShowModal runs inside
        // DeliverEvent, and callerWentOn becomes true only if ShowModal returns.
        return {[&first] { first->HandleActivate(); },
                [&callerWentOn] {
                    DeliverEvent([&callerWentOn] {
                        SecondForm->ShowModal();
                        callerWentOn = true;
                    });
                }};
    }

    // What the windows were told from the error dialog on.
    std::vector<std::string> LogFromDialog() const {
        // rfind at position 0 tests whether a line starts with "dialog"; with no such line the
        // result is an empty list.
        auto dialog = std::find_if(log.begin(), log.end(),
                                   [](const std::string& line) { return line.rfind("dialog", 0) == 0; });
        return {dialog, log.end()};
    }

    TScriptedWidgetSet* scripted = nullptr;
    std::vector<std::string> log;
};

TEST_F(HaltTest, CancelForTheCreationHandlerEndsStartUpThere) {
    bool startUpWentOn = false;
    int status = Run([&] {
        TSecondForm::throwInCreate = [] { throw Exception("no seeds"); };
        // Initialize has run, so this exception goes to the error dialog, whose default Cancel
        // halts the program before CreateForm returns.
        Application->CreateForm(SecondForm);
        startUpWentOn = true;
        TFirstForm* first = nullptr;
        Application->CreateForm(first);
        Application->Run();
    });
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(startUpWentOn) << "nothing after the failed creation ran, no other window was created";
    EXPECT_EQ(destroyedForms, (std::vector<std::string>{"Second"}))
        << "the window whose creation handler failed is destroyed with the application";
}

TEST_F(HaltTest, CancelInsideAModalLoopTakesNoneOfTheClosingSteps) {
    bool callerWentOn = false;
    bool laterPassRan = false;
    int status = Run([&] {
        TFirstForm* first = nullptr;
        Application->CreateForm(first);
        Application->CreateForm(SecondForm);
        // The passes are queued after both windows exist, since the events use them; the first
        // pass runs under Application->Run, the second inside the modal loop that ShowModal
        // starts.
        scripted->passes = {
            ShowSecondModally(first, callerWentOn),
            // The modal loop's own passes: the window is activated, then a handler fails.
            {[&] { SecondForm->HandleActivate(); }, [] { DeliverEvent([] { throw Exception("frost"); }); }},
            {[&] { laterPassRan = true; }},
        };
        Application->Run();
    });
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(callerWentOn) << "the code after ShowModal did not run";
    EXPECT_FALSE(laterPassRan) << "the loops ended with the pass that halted";
    // The dialog is the last log line: the modal loop's closing steps, enabling and activating the
    // first window and hiding the second, never ran.
    EXPECT_EQ(LogFromDialog(), (std::vector<std::string>{"dialog: frost."}))
        << "the calendar was neither enabled nor activated again, nor the modal window hidden";
    // Halting still destroys both windows, the newest first.
    EXPECT_EQ(destroyedForms, (std::vector<std::string>{"Second", "First"}));
}

TEST_F(HaltTest, CancelRunsNoFurtherHandlerOfThePass) {
    std::vector<std::string> ran;
    int status = Run([&] {
        TFirstForm* first = nullptr;
        Application->CreateForm(first);
        Application->CreateForm(SecondForm);
        // A single pass of five events: the second throws, and Cancel stops the pass there, so
        // neither the later handler, the close request nor the second failure runs.
        scripted->passes = {{
            [&] { DeliverEvent([&] { ran.push_back("before"); }); },
            [] { DeliverEvent([] { throw Exception("hail"); }); },
            [&] { DeliverEvent([&] { ran.push_back("after, same pass"); }); },
            [&] { first->HandleCloseRequest(); },
            [&] { DeliverEvent([] { throw Exception("second failure"); }); },
        }};
        Application->Run();
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"before"}));
    EXPECT_EQ(LogFromDialog(), (std::vector<std::string>{"dialog: hail."})) << "one dialog, and nothing after it";
    EXPECT_EQ(destroyedForms, (std::vector<std::string>{"Second", "First"}));
}

TEST_F(HaltTest, OKLetsTheModalLoopCloseAsUsual) {
    bool callerWentOn = false;
    int status = Run([&] {
        TFirstForm* first = nullptr;
        Application->CreateForm(first);
        Application->CreateForm(SecondForm);
        // OK lets the program continue after the dialog.
        scripted->answer = TDialogAnswer::OK;
        scripted->passes = {
            ShowSecondModally(first, callerWentOn),
            {[&] { SecondForm->HandleActivate(); }, [] { DeliverEvent([] { throw Exception("frost"); }); },
             [&] { SecondForm->HandleCloseRequest(); }},
            {[&] { first->HandleCloseRequest(); }},
        };
        Application->Run();
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(callerWentOn);
    // After the dialog come the modal loop's closing steps in order: the caller is enabled, the
    // modal window hidden and made modeless, then the caller activated.
    EXPECT_EQ(LogFromDialog(), (std::vector<std::string>{"dialog: frost.", "enable First", "hide Second",
                                                          "modeless Second", "activate First"}));
}

// A full stop is added unless the text already ends with one, and empty text gets only the
// choices; the choices follow after two carriage returns.
TEST(ErrorDialogText, AddsAFullStopAndTheTwoChoices) {
    const std::string choices = "\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.";
    EXPECT_EQ(ErrorDialogText("Division by zero"), "Division by zero." + choices);
    EXPECT_EQ(ErrorDialogText("Already ends."), "Already ends." + choices);
    EXPECT_EQ(ErrorDialogText(""), choices);
    EXPECT_EQ(ErrorDialogText("Ошибка"), "Ошибка." + choices);
}

// Forward slashes and backslashes both separate directories. Only the last extension goes, so
// "my.tool.bin" gives "my.tool", dots in directories are ignored, and a name whose only dot leads
// it is kept whole.
TEST(TitleFromProgramPath, IsTheFileNameWithoutDirectoryAndExtension) {
    EXPECT_EQ(TitleFromProgramPath("/usr/bin/gryadolet"), "gryadolet");
    EXPECT_EQ(TitleFromProgramPath("/tmp/copy/Календарь.exe"), "Календарь");
    EXPECT_EQ(TitleFromProgramPath("C:\\Programs\\gryadolet.exe"), "gryadolet");
    EXPECT_EQ(TitleFromProgramPath("/opt/v1.2/my.tool.bin"), "my.tool");
    EXPECT_EQ(TitleFromProgramPath("/home/user/.hidden"), ".hidden");
}

}  // namespace
}  // namespace tk

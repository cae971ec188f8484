#include <gtest/gtest.h>

#include "core/application.h"
#include "core/resources.h"

namespace tk {
namespace {

std::vector<std::string> destroyedForms;

const char kFirstForm[] = "TFirstForm First { Caption = \"one\" }";
const char kSecondForm[] = "TSecondForm Second { OnCreate = Created }";
const ResourceEntry kEntries[] = {
    {ResourceType::Data, "TFIRSTFORM", reinterpret_cast<const unsigned char*>(kFirstForm), sizeof kFirstForm - 1},
    {ResourceType::Data, "TSECONDFORM", reinterpret_cast<const unsigned char*>(kSecondForm),
     sizeof kSecondForm - 1},
};
const ResourceTable kTable(kEntries, 2);

class TLoggedForm : public TForm {
public:
    using TForm::TForm;
    ~TLoggedForm() override { destroyedForms.push_back(Name()); }
};

class TFirstForm : public TLoggedForm {
public:
    using TLoggedForm::TLoggedForm;
    const TFormClass* FormClass() const override {
        static const TFormClass info("TFirstForm");
        return &info;
    }
};

class TSecondForm;
TSecondForm* SecondForm = nullptr;

// Its creation handler throws what the test asks for, and records whether the
// program-wide reference already pointed at the window while it was being built.
class TSecondForm : public TLoggedForm {
public:
    explicit TSecondForm(TComponent* owner) : TLoggedForm(owner) { referenceSetBeforeConstruction = SecondForm == this; }
    const TFormClass* FormClass() const override {
        static const TFormClass info = TFormClass("TSecondForm").Handler("Created", &TSecondForm::Created);
        return &info;
    }
    void Created(TObject*) {
        createdRan = true;
        if (throwInCreate) throwInCreate();
    }

    static inline std::function<void()> throwInCreate;
    bool referenceSetBeforeConstruction = false;
    bool createdRan = false;
};

class TMissingForm : public TForm {
public:
    using TForm::TForm;
    const TFormClass* FormClass() const override {
        static const TFormClass info("TMissingForm");
        return &info;
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        destroyedForms.clear();
        TSecondForm::throwInCreate = nullptr;
        RequireDerivedFormResource = true;
        application = std::make_unique<TApplication>();
        Application = application.get();
    }
    void TearDown() override {
        application.reset();
        RequireDerivedFormResource = false;
        TSecondForm::throwInCreate = nullptr;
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
    EXPECT_EQ(Application->Forms(), (std::vector<TForm*>{first, SecondForm}));
    application.reset();
    EXPECT_EQ(destroyedForms, (std::vector<std::string>{"Second", "First"}));
}

TEST_F(ApplicationTest, AMissingDescriptionFailsTheCreationWhenRequired) {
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

    TFirstForm* first = nullptr;
    Application->CreateForm(first);
    EXPECT_EQ(Application->MainForm(), first) << "the failed window no longer counts as the first";
}

TEST_F(ApplicationTest, AMissingDescriptionOnlyWarnsWhenNotRequired) {
    RequireDerivedFormResource = false;
    TMissingForm* missing = nullptr;
    testing::internal::CaptureStderr();
    Application->CreateForm(missing);
    std::string warning = testing::internal::GetCapturedStderr();
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->Controls().empty());
    EXPECT_NE(warning.find("Form resource TMissingForm not found."), std::string::npos) << warning;
}

TEST_F(ApplicationTest, ACreationHandlerThatThrowsBeforeInitializeFailsTheCreation) {
    TSecondForm::throwInCreate = [] { throw Exception("broken"); };
    SecondForm = nullptr;
    EXPECT_THROW(Application->CreateForm(SecondForm), Exception);
    EXPECT_EQ(SecondForm, nullptr);
    EXPECT_EQ(destroyedForms, (std::vector<std::string>{"Second"})) << "the half-made window is destroyed";
}

TEST_F(ApplicationTest, AfterInitializeExceptionsAreReportedAndEAbortIsSilent) {
    Application->Initialize();
    TSecondForm::throwInCreate = [] { throw EAbort(); };
    Application->CreateForm(SecondForm);
    ASSERT_NE(SecondForm, nullptr) << "the window's creation completes";
    EXPECT_FALSE(Application->Terminated());

    // With no widget set there is no dialog to answer, so a real error ends the program.
    testing::internal::CaptureStderr();
    Application->HandleException(std::make_exception_ptr(Exception("disk on fire")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("disk on fire"), std::string::npos);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Application->ExitCode(), 1);
}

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
    EXPECT_THROW(first->ShowModal(), EInvalidOperation);
    EXPECT_TRUE(first->Visible());
}

TEST(ErrorDialogText, AddsAFullStopAndTheTwoChoices) {
    const std::string choices = "\r\rPress OK to ignore and risk data corruption.\rPress Cancel to kill the program.";
    EXPECT_EQ(ErrorDialogText("Division by zero"), "Division by zero." + choices);
    EXPECT_EQ(ErrorDialogText("Already ends."), "Already ends." + choices);
    EXPECT_EQ(ErrorDialogText(""), choices);
    EXPECT_EQ(ErrorDialogText("Ошибка"), "Ошибка." + choices);
}

TEST(TitleFromProgramPath, IsTheFileNameWithoutDirectoryAndExtension) {
    EXPECT_EQ(TitleFromProgramPath("/usr/bin/gryadolet"), "gryadolet");
    EXPECT_EQ(TitleFromProgramPath("/tmp/copy/Календарь.exe"), "Календарь");
    EXPECT_EQ(TitleFromProgramPath("C:\\Programs\\gryadolet.exe"), "gryadolet");
    EXPECT_EQ(TitleFromProgramPath("/opt/v1.2/my.tool.bin"), "my.tool");
    EXPECT_EQ(TitleFromProgramPath("/home/user/.hidden"), ".hidden");
}

}  // namespace
}  // namespace tk

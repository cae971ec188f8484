#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "app/main_module.h"
#include "forms/frm_about.h"
#include "program_fixture.h"
#include "qt/qt_widget_set.h"

namespace {

QWidget* NativeOf(tk::TControl* control) { return tk::qt::WidgetOf(*control->Peer()); }

std::unique_ptr<tk::IWidgetSet> QtWidgetSet() { return tk::qt::CreateWidgetSet("gryadolet"); }

// A component that notes, as its owner destroys it, that the window owning it goes:
// a window destroys what it owns, newest first, when it is destroyed itself. It sees
// the About window go whether or not it was ever shown and so had native widgets.
class DestructionMark : public tk::TComponent {
public:
    DestructionMark(tk::TForm* window, std::string name, std::vector<std::string>* log)
        : TComponent(window), name_(std::move(name)), log_(log) {}
    ~DestructionMark() override { log_->push_back(name_); }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

// Runs the real program until it ends, with `script` started from its event loop, and
// records the order in which its two windows went.
int RunProgramWith(const std::function<void()>& script, std::vector<std::string>* destroyed = nullptr) {
    return tk::RunProgram(QtWidgetSet, [&] {
        QTimer::singleShot(0, [&] {
            if (destroyed) {
                new DestructionMark(FrmMain, "FrmMain", destroyed);
                new DestructionMark(FrmAbout, "FrmAbout", destroyed);
            }
            script();
        });
        GryadoletMainModule();
    });
}

// Clicks a row of the day list with the mouse.
void ClickRowOf(int row) {
    auto* list = static_cast<QListWidget*>(NativeOf(FrmMain->ListBoxLeft));
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Clicks "?" and runs `whileOpen` from the About window's modal loop once it is shown.
void OpenAboutThen(const std::function<void()>& whileOpen) {
    auto* poller = new QTimer;
    QObject::connect(poller, &QTimer::timeout, [poller, whileOpen] {
        if (!FrmAbout->Modal() || !FrmAbout->Peer() || !NativeOf(FrmAbout)->isVisible()) return;
        poller->deleteLater();
        poller->stop();
        whileOpen();
    });
    poller->start(5);
    QTest::mouseClick(NativeOf(FrmMain->Button1), Qt::LeftButton);
}

TEST(TerminationSignals, EndTheProgramCleanlyAsAClosedCalendarWould) {
    for (bool aboutOpenedBefore : {false, true})
        for (int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << (aboutOpenedBefore ? ", About opened" : ""));
            std::vector<std::string> destroyed;
            bool aboutNative = false;
            int status = RunProgramWith(
                [&] {
                    if (aboutOpenedBefore)
                        OpenAboutThen([] { QTest::mouseClick(NativeOf(FrmAbout->Button1), Qt::LeftButton); });
                    aboutNative = FrmAbout->Peer() != nullptr;
                    std::raise(signal);
                },
                &destroyed);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(aboutNative, aboutOpenedBefore) << "native widgets come with the first showing";
            EXPECT_EQ(destroyed, (std::vector<std::string>{"FrmAbout", "FrmMain"}));
        }
}

TEST(TerminationSignals, EndTheProgramWhileTheAboutWindowIsOpen) {
    bool wasOpen = false;
    std::vector<std::string> destroyed;
    int status = RunProgramWith(
        [&] {
            OpenAboutThen([&] {
                wasOpen = true;
                std::raise(SIGTERM);
            });
        },
        &destroyed);
    EXPECT_TRUE(wasOpen);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"FrmAbout", "FrmMain"}));
}

// An exception from each of the program's handlers reaches the error dialog; after OK
// both windows still work. Each handler is made to fail after doing its own work.
class HandlerExceptions : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        tk::Application->CreateForm(FrmAbout);
    }
    void TearDown() override {
        ProgramTest::TearDown();
        FrmAbout = nullptr;
    }

    static void FailAfter(tk::TNotifyEvent& event, const char* what) {
        tk::TNotifyEvent original = event;
        event = [original, what](tk::TObject* sender) {
            original(sender);
            throw tk::Exception(what);
        };
    }

    // Both windows take input again: a day can be chosen and the About window opens and
    // closes.
    void ExpectBothWindowsUsable() {
        ClickRow(6);
        EXPECT_EQ(ShownText().toStdString(), DayText(6));
        bool opened = false;
        OpenAboutThen([&] {
            opened = true;
            QTest::mouseClick(NativeOf(FrmAbout->Button1), Qt::LeftButton);
        });
        EXPECT_TRUE(opened);
        EXPECT_FALSE(NativeOf(FrmAbout)->isVisible());
        EXPECT_FALSE(tk::Application->Terminated());
    }
};

TEST_F(HandlerExceptions, FromTheDayList) {
    FailAfter(FrmMain->ListBoxLeft->OnClick, "list failed");
    DialogAnswerer answerer(QMessageBox::Ok);
    ClickRow(3);
    ASSERT_TRUE(answerer.Seen());
    EXPECT_TRUE(answerer.text.startsWith("list failed."));
    EXPECT_EQ(ShownText().toStdString(), DayText(3)) << "the handler's own work was done";
    FrmMain->ListBoxLeft->OnClick = [](tk::TObject* sender) { FrmMain->ListBoxLeftClick(sender); };
    ExpectBothWindowsUsable();
}

TEST_F(HandlerExceptions, FromTheQuestionButtonAfterTheAboutWindowClosed) {
    FailAfter(FrmMain->Button1->OnClick, "about failed");
    DialogAnswerer answerer(QMessageBox::Ok);
    OpenAboutThen([] { QTest::mouseClick(NativeOf(FrmAbout->Button1), Qt::LeftButton); });
    ASSERT_TRUE(answerer.Seen());
    EXPECT_TRUE(answerer.text.startsWith("about failed."));
    FrmMain->Button1->OnClick = [](tk::TObject* sender) { FrmMain->Button1Click(sender); };
    ExpectBothWindowsUsable();
}

TEST_F(HandlerExceptions, FromTheAboutWindowsButtonAndAddress) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    QFile opener(bin.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nexit 0\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + path);

    FailAfter(FrmAbout->Label3->OnClick, "address failed");
    FailAfter(FrmAbout->Button1->OnClick, "ok failed");
    std::vector<QString> texts;
    OpenAboutThen([&] {
        DialogAnswerer address(QMessageBox::Ok);
        QTest::mouseClick(NativeOf(FrmAbout->Label3), Qt::LeftButton, {}, QPoint(3, 3));
        texts.push_back(address.text);
        EXPECT_TRUE(NativeOf(FrmAbout)->isVisible()) << "the About window stays open after OK in the dialog";
        DialogAnswerer ok(QMessageBox::Ok);
        QTest::mouseClick(NativeOf(FrmAbout->Button1), Qt::LeftButton);
        texts.push_back(ok.text);
    });
    qputenv("PATH", path);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts[0].startsWith("address failed.")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].startsWith("ok failed.")) << texts[1].toStdString();
    EXPECT_FALSE(NativeOf(FrmAbout)->isVisible()) << "the OK button's own work, closing, was done";
    FrmAbout->Button1->OnClick = [](tk::TObject* sender) { FrmAbout->Button1Click(sender); };
    ExpectBothWindowsUsable();
}

// The calendar window whose creation handler fails after doing its work: a derived
// class takes the handler over by name, and its description is the calendar's own.
class TFailingFrmMain : public TFrmMain {
public:
    using TFrmMain::TFrmMain;
    const tk::TFormClass* FormClass() const override {
        static const tk::TFormClass info =
            tk::TFormClass("TFailingFrmMain", &TFrmMain::Class()).Handler("FormCreate", &TFailingFrmMain::FailingCreate);
        return &info;
    }
    void FailingCreate(tk::TObject* sender) {
        FormCreate(sender);
        throw tk::Exception("creation failed");
    }
};

TEST(CreationHandlerException, IsReportedAndStartUpGoesOnWithBothWindows) {
    std::unique_ptr<DialogAnswerer> answerer;
    bool calendarWorked = false;
    bool aboutCreated = false;
    int status = RunOwnMainModule(QMessageBox::Ok, answerer, [&] {
        TFailingFrmMain* failing = nullptr;
        tk::Application->CreateForm(failing);
        FrmMain = failing;
        tk::Application->CreateForm(FrmAbout);
        aboutCreated = FrmAbout != nullptr;
        QTimer::singleShot(0, [&] {
            FrmMain->ListBoxLeft->HandleUserSelectionChange(4);
            calendarWorked = NativeOf(FrmMain)->isVisible() && FrmMain->ListBoxLeft->Items().Count() == 31 &&
                             FrmMain->LblContent->Caption() == DayText(4);
            QWidget* window = NativeOf(FrmMain);
            window->close();
        });
        tk::Application->Run();
    });
    FrmMain = nullptr;
    FrmAbout = nullptr;
    ASSERT_TRUE(answerer->Seen());
    EXPECT_TRUE(answerer->text.startsWith("creation failed.")) << answerer->text.toStdString();
    EXPECT_TRUE(aboutCreated) << "start-up went on after OK";
    EXPECT_TRUE(calendarWorked) << "the calendar window was completed and works";
    EXPECT_EQ(status, 0);
    answerer.reset();
}

// Cancel in the error dialog halts the program at once, from wherever the exception
// came: nothing more of the program runs, the windows are destroyed as at the end, the
// About window first, and the exit status is 1.
class CancelHalts : public ::testing::Test {
protected:
    void TearDown() override { answerer.reset(); }

    // The dialog was answered, the program ended with status 1 and its windows were
    // destroyed in `order`.
    void ExpectHalted(int status, const std::vector<std::string>& order) {
        ASSERT_TRUE(answerer && answerer->Seen());
        EXPECT_EQ(destroyed, order);
        EXPECT_EQ(status, 1);
    }

    std::unique_ptr<DialogAnswerer> answerer;
    std::vector<std::string> destroyed;
};

TEST_F(CancelHalts, AfterTheCreationHandlerNoOtherWindowIsMadeAndNothingShows) {
    bool startUpWentOn = false;
    bool calendarShown = false;
    int status = RunOwnMainModule(QMessageBox::Cancel, answerer, [&] {
        TFailingFrmMain* failing = nullptr;
        struct Watch {
            TFailingFrmMain*& form;
            std::vector<std::string>& destroyed;
            bool& shown;
            ~Watch() {
                // The window exists, complete as far as it got, until the end; never
                // shown, it has no native widgets.
                if (!form) return;
                shown = form->Peer() && NativeOf(form)->isVisible();
                new DestructionMark(form, "FrmMain", &destroyed);
            }
        } watch{failing, destroyed, calendarShown};
        tk::Application->CreateForm(failing);
        startUpWentOn = true;
        tk::Application->CreateForm(FrmAbout);
        tk::Application->Run();
    });
    EXPECT_EQ(FrmAbout, nullptr) << "no About window was created";
    FrmMain = nullptr;
    FrmAbout = nullptr;
    ASSERT_NO_FATAL_FAILURE(ExpectHalted(status, {"FrmMain"}));
    EXPECT_TRUE(answerer->text.startsWith("creation failed.")) << answerer->text.toStdString();
    EXPECT_FALSE(startUpWentOn);
    EXPECT_FALSE(calendarShown) << "the calendar was never shown";
}

TEST_F(CancelHalts, InsideTheAboutWindowsModalLoopTheCalendarIsNotGivenBack) {
    bool callerWentOn = false;
    bool calendarEnabledAtTheEnd = true;
    bool calendarActivatedAfterCancel = false;
    bool cancelledByTheClick = false;
    int status = RunProgramWith(
        [&] {
            // The "?" handler is wrapped, so that what would run after ShowModal is seen.
            tk::TNotifyEvent original = FrmMain->Button1->OnClick;
            FrmMain->Button1->OnClick = [original, &callerWentOn](tk::TObject* sender) {
                original(sender);
                callerWentOn = true;
            };
            FrmAbout->Label3->OnClick = [](tk::TObject*) { throw tk::Exception("address failed"); };
            OpenAboutThen([&] {
                QObject::connect(NativeOf(FrmAbout), &QObject::destroyed,
                                 [&] { calendarEnabledAtTheEnd = FrmMain->Enabled(); });
                answerer = std::make_unique<DialogAnswerer>(QMessageBox::Cancel);
                QTest::mouseClick(NativeOf(FrmAbout->Label3), Qt::LeftButton, {}, QPoint(3, 3));
                cancelledByTheClick = answerer->Seen();
                // Anything the closing steps would do is seen here, before the loops end.
                tk::TForm* activeBefore = tk::Application->ActiveForm();
                QApplication::processEvents();
                calendarActivatedAfterCancel = tk::Application->ActiveForm() == FrmMain && activeBefore != FrmMain;
            });
        },
        &destroyed);
    ASSERT_NO_FATAL_FAILURE(ExpectHalted(status, {"FrmAbout", "FrmMain"}));
    EXPECT_TRUE(cancelledByTheClick) << "the dialog came up within the click";
    EXPECT_FALSE(callerWentOn) << "the code after ShowModal did not run";
    EXPECT_FALSE(calendarEnabledAtTheEnd) << "the calendar was not enabled again";
    EXPECT_FALSE(calendarActivatedAfterCancel);
}

TEST_F(CancelHalts, NoHandlerRunsForTheRestOfThePass) {
    int dialogs = 0;
    bool aboutOpened = false;
    int status = RunProgramWith(
        [&] {
            answerer = std::make_unique<DialogAnswerer>(QMessageBox::Cancel);
            FrmMain->ListBoxLeft->OnClick = [&](tk::TObject*) {
                ++dialogs;
                throw tk::Exception("list failed");
            };
            tk::TNotifyEvent original = FrmMain->Button1->OnClick;
            FrmMain->Button1->OnClick = [&aboutOpened, original](tk::TObject* sender) {
                aboutOpened = true;
                original(sender);
            };
            // Three pieces of input that arrive in one pass: the first one's handler fails.
            ClickRowOf(3);
            QTest::mouseClick(NativeOf(FrmMain->Button1), Qt::LeftButton);
            ClickRowOf(5);
        },
        &destroyed);
    ASSERT_NO_FATAL_FAILURE(ExpectHalted(status, {"FrmAbout", "FrmMain"}));
    EXPECT_EQ(dialogs, 1) << "the second selection's handler did not run";
    EXPECT_FALSE(aboutOpened) << "nor the button's";
}

}  // namespace

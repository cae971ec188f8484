/*
 * Checks, on Qt, how the program ends and reports errors, and which icon its windows get. A
 * handler's exception brings a critical dialog whose OK goes on and whose Cancel ends the program
 * with status 1. EAbort brings no dialog, and a second exception during a report exits at once.
 * Tests either use the ProgramTest fixture, with a DialogAnswerer to answer the dialog, or run the
 * whole program through tk::RunProgram. In the latter case a zero timer queues the script so that
 * it runs once the main module's event loop starts.
 */
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/main_module.h"
#include "core/resources.h"
#include "program_fixture.h"
#include "qt/qt_widget_set.h"

namespace {

using ErrorDialog = ProgramTest;

// Replaces the "?" button's click handler, so a click runs `raise` instead of opening the About
// window.
void MakeQuestionButtonThrow(std::function<void()> raise) {
    FrmMain->Button1->OnClick = [raise](tk::TObject*) { raise(); };
}

// The expected dialog caption: for a program file "/x/a.b.exe", completeBaseName drops only the
// last suffix and gives "a.b".
QString ProgramTitle() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

TEST_F(ErrorDialog, ReportsAnExceptionFromAHandlerAndOKGoesOn) {
    MakeQuestionButtonThrow([] { throw tk::Exception("Что-то сломалось"); });
    DialogAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(Native(FrmMain->Button1), Qt::LeftButton);
    ASSERT_TRUE(answerer.Seen());
    EXPECT_EQ(answerer.caption, ProgramTitle()) << "the program file's name without its extension";
    // The exception's message gets a period added, followed by the two choices.
    EXPECT_EQ(answerer.text, QString("Что-то сломалось.\n\nPress OK to ignore and risk data corruption.\n"
                                     "Press Cancel to kill the program."));
    EXPECT_EQ(answerer.icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_FALSE(tk::Application->Terminated());

    ClickRow(4);
    EXPECT_EQ(ShownText().toStdString(), DayText(4)) << "the window is still usable";
}

TEST_F(ErrorDialog, CancelEndsTheProgramWithAFailureStatus) {
    // A standard exception, not only tk::Exception, reaches the dialog.
    MakeQuestionButtonThrow([] { throw std::runtime_error("out of luck"); });
    DialogAnswerer answerer(QMessageBox::Cancel);
    QTest::mouseClick(Native(FrmMain->Button1), Qt::LeftButton);
    ASSERT_TRUE(answerer.Seen());
    // Cancel marks the application terminated with exit code 1, which is seen as soon as the click
    // returns.
    EXPECT_TRUE(tk::Application->Terminated());
    EXPECT_EQ(tk::Application->ExitCode(), 1);
}

TEST_F(ErrorDialog, EAbortIsIgnoredSilently) {
    MakeQuestionButtonThrow([] { throw tk::EAbort(); });
    DialogAnswerer answerer(QMessageBox::Ok);
    QTest::mouseClick(Native(FrmMain->Button1), Qt::LeftButton);
    // With no dialog expected, the 50 ms wait gives one a chance to appear before the check.
    QTest::qWait(50);
    EXPECT_FALSE(answerer.Seen());
    EXPECT_FALSE(tk::Application->Terminated());
}

// Each RunProgram call gets a new Qt widget set from this factory.
std::unique_ptr<tk::IWidgetSet> QtWidgetSet() { return tk::qt::CreateWidgetSet("gryadolet"); }

// A handler that fails while the error dialog is up leaves nothing sound to go on
// with: the program ends at once, with a failure status and without a second dialog.
TEST(ErrorDialogDeathTest, AnExceptionWhileOneIsReportedEndsTheProgramAtOnce) {
    // The "threadsafe" style runs the child by re-executing the test binary, so it does not
    // inherit this process's Qt state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If the child gets past RunProgram it exits 0, so only the immediate exit with code 1 and the
    // message passes.
    EXPECT_EXIT(
        {
            tk::RunProgram(QtWidgetSet, [] {
                QTimer::singleShot(0, [] {
                    MakeQuestionButtonThrow([] { throw tk::Exception("first"); });
                    FrmMain->ListBoxLeft->OnClick = [](tk::TObject*) { throw tk::Exception("second"); };
                    // Once the first dialog is up, a selection fails as well.
                    QTimer::singleShot(50, [] { FrmMain->ListBoxLeft->HandleUserSelectionChange(3); });
                    // No answerer is set, so the first dialog stays open, and the 50 ms timer
                    // fires inside its loop.
                    QTest::mouseClick(tk::qt::WidgetOf(*FrmMain->Button1->Peer()), Qt::LeftButton);
                });
                GryadoletMainModule();
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "Another exception was raised while an error was being reported");
}

TEST(ProgramLifetime, ClosingTheCalendarWindowEndsTheProgramWithStatusZero) {
    bool wasVisible = false;
    int status = tk::RunProgram(QtWidgetSet, [&] {
        QTimer::singleShot(0, [&] {
            // By the time the zero timer fires, the main module has shown the calendar, so its
            // native widget exists.
            QWidget* window = tk::qt::WidgetOf(*FrmMain->Peer());
            wasVisible = window->isVisible();
            window->close();  // A close request, as the title bar's button makes.
        });
        GryadoletMainModule();
    });
    EXPECT_TRUE(wasVisible);
    EXPECT_EQ(status, 0);
}

// A form class with no form resource behind its name, so creating it fails.
class TMissingForm : public tk::TForm {
public:
    using TForm::TForm;
    const tk::TFormClass* FormClass() const override {
        static const tk::TFormClass info("TMissingForm");
        return &info;
    }
};

TEST(ProgramLifetime, AStartThatFailsIsReportedAndEndsWithStatusOne) {
    std::unique_ptr<DialogAnswerer> answerer;
    // The start-up error is answered with OK, yet the status is 1, because CreateForm threw out of
    // the main module; ADD_FAILURE catches the module going on.
    int status = RunOwnMainModule(QMessageBox::Ok, answerer, [&] {
        TMissingForm* form = nullptr;
        tk::Application->CreateForm(form);
        ADD_FAILURE() << "the main module went on without its window";
    });
    EXPECT_EQ(status, 1);
    ASSERT_TRUE(answerer->Seen());
    EXPECT_TRUE(answerer->text.startsWith("Form resource TMissingForm not found.")) << answerer->text.toStdString();
    answerer.reset();
}

TEST(ProgramLifetime, CancelInTheErrorDialogEndsTheRunningProgramWithStatusOne) {
    std::unique_ptr<DialogAnswerer> answerer;
    int status = tk::RunProgram(QtWidgetSet, [&] {
        // Created before the main module runs, so it is in place when the dialog comes up.
        answerer = std::make_unique<DialogAnswerer>(QMessageBox::Cancel);
        QTimer::singleShot(0, [] {
            MakeQuestionButtonThrow([] { throw tk::Exception("fatal"); });
            QTest::mouseClick(tk::qt::WidgetOf(*FrmMain->Button1->Peer()), Qt::LeftButton);
        });
        GryadoletMainModule();
    });
    EXPECT_EQ(status, 1);
    ASSERT_TRUE(answerer->Seen());
    answerer.reset();
}

// What Qt's own reader makes of an icon file's images up to 128 pixels, the largest
// that X can carry.
std::vector<QImage> ImagesAsQtReadsThem(const QByteArray& file) {
    // QBuffer needs a non-const byte array, hence the copy.
    QByteArray bytes = file;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::vector<QImage> images;
    for (int i = 0, count = reader.imageCount(); i < count; ++i) {
        reader.jumpToImage(i);
        // Larger entries, such as a 256-pixel one, are skipped; the conversion to ARGB32 lets
        // images compare by pixels regardless of their decoded format.
        if (reader.size().width() <= 128) images.push_back(reader.read().convertToFormat(QImage::Format_ARGB32));
    }
    return images;
}

// An icon file of PNG-compressed images, which the reader of bitmaps does not take.
QByteArray CompressedIcon(const std::vector<QImage>& images) {
    // ICO layout: a 6-byte header (reserved 0, type 1, image count), then one 16-byte entry per
    // image, then the PNG data.
    QByteArray directory, data;
    auto put = [](QByteArray& to, uint32_t value, int bytes) {
        // Writes `value` little-endian in `bytes` bytes, so put(x, 0x0120, 2) appends 0x20 then
        // 0x01.
        for (int i = 0; i < bytes; ++i) to.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(directory, 0, 2);
    put(directory, 1, 2);
    put(directory, static_cast<uint32_t>(images.size()), 2);
    // The data begins after the header and entries; for two images that is 6 + 32 = 38.
    const auto start = static_cast<uint32_t>(6 + 16 * images.size());
    for (const QImage& image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        put(directory, static_cast<uint32_t>(image.width()), 1);
        put(directory, static_cast<uint32_t>(image.height()), 1);
        // The colour count and reserved byte are 0, then 1 plane and 32 bits per pixel.
        put(directory, 0, 2);
        put(directory, 1, 2);
        put(directory, 32, 2);
        put(directory, static_cast<uint32_t>(png.size()), 4);
        // The offset of this PNG is the data start plus the bytes already queued before it.
        put(directory, start + static_cast<uint32_t>(data.size()), 4);
        data += png;
    }
    return directory + data;
}

// The icon the windows get: each image of the icon file up to 128 pixels, the pixels
// exactly as Qt's own reader decodes them, for the program's icon, whose images are
// bitmaps, and for one of compressed images.
TEST_F(ProgramTest, TheWindowsGetEveryImageOfTheIconFileThatXCanCarry) {
    std::optional<std::string_view> resource = tk::FindResource(tk::ResourceType::Icon, "MAINICON");
    ASSERT_TRUE(resource);
    const QByteArray program(resource->data(), static_cast<int>(resource->size()));
    std::vector<QImage> programImages = ImagesAsQtReadsThem(program);
    ASSERT_EQ(programImages.size(), 5u);
    struct Case {
        const char* name;
        QByteArray file;
        size_t images;
    };
    for (const Case& c : {Case{"the program's icon", program, 5},
                          Case{"compressed images", CompressedIcon({programImages[3], programImages[4]}), 2}}) {
        SCOPED_TRACE(c.name);
        // The program's own icon is already the application's from start-up; only the other file
        // is set here.
        if (c.file != program)
            tk::CurrentWidgetSet()->SetApplicationIcon({c.file.constData(), static_cast<size_t>(c.file.size())});
        std::vector<QImage> expected = ImagesAsQtReadsThem(c.file);
        ASSERT_EQ(expected.size(), c.images);
        QIcon icon = QApplication::windowIcon();
        QList<QSize> sizes = icon.availableSizes();
        // One available size per image, so there are no extra or merged sizes.
        EXPECT_EQ(sizes.size(), static_cast<int>(c.images));
        for (const QImage& image : expected) {
            SCOPED_TRACE(image.width());
            EXPECT_TRUE(sizes.contains(image.size()));
            EXPECT_EQ(icon.pixmap(image.size()).toImage().convertToFormat(QImage::Format_ARGB32), image);
        }
        // Equal cache keys mean the calendar uses the very icon the application holds.
        EXPECT_EQ(Native(FrmMain)->windowIcon().cacheKey(), icon.cacheKey()) << "the calendar shows it";
    }
}

}  // namespace

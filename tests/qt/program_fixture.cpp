#include "forms/day_texts.h"
#include "program_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "qt/qt_widget_set.h"

void ProgramTest::SetUp() {
    platform = std::make_unique<tk::TPlatform>(tk::qt::CreateWidgetSet("qt_tests"));
    tk::RequireDerivedFormResource = true;
    tk::Application->Initialize();
    tk::Application->CreateForm(FrmMain);
    // The first step of Run; the tests run the loop themselves.
    tk::Application->MainForm()->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Native(FrmMain)));
}

void ProgramTest::TearDown() {
    platform.reset();
    FrmMain = nullptr;
    tk::RequireDerivedFormResource = false;
}

QString ProgramTest::ShownText() { return Native<QLabel>(FrmMain->LblContent)->text(); }

void ProgramTest::ClickRow(int row) {
    QListWidget* list = DayList();
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

const std::string& DayText(int position) {
    static const std::vector<std::string> texts(kDayTexts.begin(), kDayTexts.end());
    return texts.at(static_cast<size_t>(position));
}

class DialogAnswerer::Poller : public QTimer {};

DialogAnswerer::DialogAnswerer(QMessageBox::StandardButton answer) : poller_(std::make_unique<Poller>()) {
    QObject::connect(poller_.get(), &QTimer::timeout, [this, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || seen_) return;
        seen_ = true;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        box->button(answer)->click();
    });
    poller_->start(5);
}

DialogAnswerer::~DialogAnswerer() = default;

// The yardstick for the calendar's start-up: the least a Qt Widgets program must do to
// show the same content, written with plain Qt and nothing of ours. It is a window of the
// calendar's size and place, holding a list of the 31 days and a word-wrapped label with
// day 1's advice, which is what the calendar shows when it starts.

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QWidget>

#include "forms/day_texts.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Грядолет на декабрь 2011"));
    // The calendar's designed client area, so that both programs paint the same pixels.
    window.setGeometry(322, 117, 716, 432);

    auto* days = new QListWidget(&window);
    for (int day = 1; day <= 31; ++day) days->addItem(QString::number(day));
    days->setFixedWidth(166);

    auto* advice = new QLabel(QString::fromUtf8(kDayTexts[0]), &window);
    advice->setWordWrap(true);
    advice->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(days);
    layout->addWidget(advice, 1);

    window.show();
    return application.exec();
}

// The yardstick for the calendar's start-up: the least a Qt Widgets program must do to
// show the same content, written with plain Qt and nothing of ours. It is a window of the
// calendar's size and place, holding a list of the 31 days and a word-wrapped label with
// day 1's advice, which is what the calendar shows when it starts.
//
// With --same-widgets it shows everything the calendar's window shows, made the way a
// plain Qt program would: the two panes in a splitter, each a raised frame with a header
// in a raised frame of its own (the month and "Описание", in the bold 16-pixel face),
// the "?" button beside the right header, and the list and the label each in a raised
// frame below. Only the window icon is left out.

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

#include "forms/day_texts.h"

namespace {

// A raised frame with the widgets laid out in it one pixel inside its edge; `stretching`
// takes the room the others leave.
QFrame* Raised(QBoxLayout* layout, std::initializer_list<QWidget*> widgets, QWidget* stretching) {
    auto* frame = new QFrame;
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(1);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    for (QWidget* widget : widgets) layout->addWidget(widget, widget == stretching ? 1 : 0);
    frame->setLayout(layout);
    return frame;
}

QLabel* Header(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const bool sameWidgets = argc > 1 && std::strcmp(argv[1], "--same-widgets") == 0;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Грядолет на декабрь 2011"));
    // The calendar's designed client area, so that both programs paint the same pixels.
    window.setGeometry(322, 117, 716, 432);

    auto* days = new QListWidget;
    for (int day = 1; day <= 31; ++day) days->addItem(QString::number(day));

    auto* advice = new QLabel(QString::fromUtf8(kDayTexts[0]));
    advice->setWordWrap(true);
    advice->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* layout = new QHBoxLayout(&window);
    if (!sameWidgets) {
        days->setFixedWidth(166);
        layout->addWidget(days);
        layout->addWidget(advice, 1);
    } else {
        layout->setContentsMargins(0, 0, 0, 0);
        QFont headerFont = window.font();
        headerFont.setPixelSize(16);
        headerFont.setBold(true);

        auto* question = new QPushButton(QStringLiteral("?"));
        question->setFont(headerFont);
        question->setFixedSize(27, 48);

        QLabel* month = Header(QStringLiteral("Декабрь 2011"), headerFont);
        QFrame* leftHeader = Raised(new QVBoxLayout, {month}, month);
        leftHeader->setFixedHeight(50);
        QFrame* dayFrame = Raised(new QVBoxLayout, {days}, days);
        QFrame* left = Raised(new QVBoxLayout, {leftHeader, dayFrame}, dayFrame);

        QLabel* description = Header(QStringLiteral("Описание"), headerFont);
        QFrame* rightHeader = Raised(new QHBoxLayout, {description, question}, description);
        rightHeader->setFixedHeight(50);
        QFrame* adviceFrame = Raised(new QVBoxLayout, {advice}, advice);
        QFrame* right = Raised(new QVBoxLayout, {rightHeader, adviceFrame}, adviceFrame);

        auto* splitter = new QSplitter(Qt::Horizontal);
        splitter->setHandleWidth(5);
        splitter->addWidget(left);
        splitter->addWidget(right);
        splitter->setSizes({170, 541});
        layout->addWidget(splitter);
    }

    window.show();
    return application.exec();
}

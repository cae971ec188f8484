#include "qt/qt_widget_set.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QProcess>

#include <string>

#include "core/shell.h"
#include "qt/qt_peers.h"
#include "qt/qt_quit_signals.h"

namespace tk::qt {

namespace {

// Drops the input events of disabled windows before any widget of theirs sees them.
class DisabledWindowFilter : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
                return receiver->isWidgetType() && InputBlocked(static_cast<QWidget*>(receiver));
            default: return false;
        }
    }
};

class QtWidgetSet : public IWidgetSet {
public:
    explicit QtWidgetSet(const char* programName) : programName_(programName ? programName : "gryadolet") {
        argv_[0] = programName_.data();
        argv_[1] = nullptr;
        application_ = std::make_unique<QApplication>(argc_, argv_);
        // The core decides when the program ends: closing the last window does not.
        QApplication::setQuitOnLastWindowClosed(false);
        application_->installEventFilter(&disabledWindowFilter_);
        InstallAccessibility();
        quitSignals_ = std::make_unique<QuitSignalWatcher>();
    }

    std::unique_ptr<IFormPeer> CreateFormPeer(TForm& form) override { return MakeFormPeer(form); }
    std::unique_ptr<IPanelPeer> CreatePanelPeer(TPanel& panel, IControlPeer& parent) override {
        return MakePanelPeer(panel, WidgetOf(parent));
    }
    std::unique_ptr<IListBoxPeer> CreateListBoxPeer(TListBox& listBox, IControlPeer& parent) override {
        return MakeListBoxPeer(listBox, WidgetOf(parent));
    }
    std::unique_ptr<ILabelPeer> CreateLabelPeer(TLabel& label, IControlPeer& parent) override {
        return MakeLabelPeer(label, WidgetOf(parent));
    }
    std::unique_ptr<IButtonPeer> CreateButtonPeer(TButton& button, IControlPeer& parent) override {
        return MakeButtonPeer(button, WidgetOf(parent));
    }
    std::unique_ptr<ISplitterPeer> CreateSplitterPeer(TSplitter& splitter, IControlPeer& parent) override {
        return MakeSplitterPeer(splitter, WidgetOf(parent));
    }
    std::unique_ptr<IMemoPeer> CreateMemoPeer(TMemo& memo, IControlPeer& parent) override {
        return MakeMemoPeer(memo, WidgetOf(parent));
    }

    std::intptr_t ShellOpen(DesktopWindow*, const char*, const std::string& url, const char* parameters,
                            const char* directory, int) override {
        // The desktop's opener takes one address: it has no place for parameters or a
        // working directory, so a call that brings them is refused rather than half done.
        if (parameters || directory) return SE_ERR_ACCESSDENIED;
        // The desktop's own opener, started with an argument vector and not waited for:
        // no shell ever reads the address.
        bool started = QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)});
        return started ? 42 : SE_ERR_NOASSOC;
    }

    void HandleMessage() override {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    void WakeUp() override {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
    }

    std::string ProgramFilePath() const override { return QCoreApplication::applicationFilePath().toStdString(); }

    void SetApplicationIcon(std::string_view iconFile) override {
        QByteArray bytes(iconFile.data(), static_cast<int>(iconFile.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "ico");
        QIcon icon;
        const int count = reader.imageCount();
        for (int i = 0; i < count; ++i) {
            reader.jumpToImage(i);
            // X carries a window's icons in one property of limited size, and the
            // largest image alone would overflow it, losing them all; it is not even
            // decoded, which is the dearest step of start-up after Qt's own.
            if (reader.size().width() > 128) continue;
            QImage image = reader.read();
            if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
        }
        if (!icon.isNull()) QApplication::setWindowIcon(icon);
    }

    TDialogAnswer ShowErrorDialog(const std::string& caption, const std::string& text) override {
        // The dialog's text separates its lines with carriage returns; Qt breaks lines
        // at line feeds only.
        QString message = QString::fromStdString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), message,
                        QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        return box.exec() == QMessageBox::Ok ? TDialogAnswer::OK : TDialogAnswer::Cancel;
    }

private:
    std::string programName_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> application_;
    DisabledWindowFilter disabledWindowFilter_;
    std::unique_ptr<QuitSignalWatcher> quitSignals_;
};

}  // namespace

std::unique_ptr<IWidgetSet> CreateWidgetSet(const char* programName) {
    return std::make_unique<QtWidgetSet>(programName);
}

}  // namespace tk::qt

namespace tk {

std::unique_ptr<IWidgetSet> CreateNativeWidgetSet(const char* programName) { return qt::CreateWidgetSet(programName); }

}  // namespace tk

#include "qt/qt_widget_set.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QProcess>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// A little-endian number of an icon file; bytes past its end count as zero.
uint32_t IconNumber(std::string_view bytes, size_t at, size_t size) {
    uint32_t value = 0;
    for (size_t i = 0; i < size && at + i < bytes.size(); ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// X carries a window's icons in one property of limited size, and the largest image
// alone would overflow it, losing them all, so images above this size are left out.
constexpr int kLargestIcon = 128;

// The images of an icon file up to kLargestIcon pixels, when every one of them is an
// uncompressed 32-bit bitmap: their rows, stored bottom up, are in the byte order of
// QImage::Format_ARGB32 already and are copied as they are, alpha channel and all, as
// Qt's reader takes them. That spares loading Qt's image plugin, the dearest step of
// start-up after Qt's own. Empty when the file holds anything else (compressed images,
// other depths), which Qt's reader then decodes.
std::vector<QImage> PlainIconImages(std::string_view file) {
    if (file.size() < 6 || IconNumber(file, 0, 2) != 0 || IconNumber(file, 2, 2) != 1) return {};
    std::vector<QImage> images;
    const uint32_t count = IconNumber(file, 4, 2);
    for (uint32_t entry = 0; entry < count; ++entry) {
        const size_t directory = 6 + 16 * static_cast<size_t>(entry);
        if (directory + 16 > file.size()) return {};
        const int width = static_cast<int>(IconNumber(file, directory, 1));
        const int height = static_cast<int>(IconNumber(file, directory + 1, 1));
        if (width == 0 || width > kLargestIcon) continue;  // 0 stands for 256
        const size_t size = IconNumber(file, directory + 8, 4), offset = IconNumber(file, directory + 12, 4);
        if (offset > file.size() || size > file.size() - offset) return {};
        const std::string_view image = file.substr(offset, size);
        const size_t header = IconNumber(image, 0, 4), rowBytes = static_cast<size_t>(width) * 4;
        // A bitmap header, the entry's own size with the mask's rows counted in the
        // height, one plane, 32 bits, no compression, and all the colour rows present.
        if (header != 40 || IconNumber(image, 4, 4) != static_cast<uint32_t>(width) ||
            IconNumber(image, 8, 4) != 2 * static_cast<uint32_t>(height) || IconNumber(image, 12, 2) != 1 ||
            IconNumber(image, 14, 2) != 32 || IconNumber(image, 16, 4) != 0 ||
            header + rowBytes * static_cast<size_t>(height) > image.size())
            return {};
        QImage pixels(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels.scanLine(y), image.data() + header + rowBytes * static_cast<size_t>(height - 1 - y),
                        rowBytes);
        images.push_back(std::move(pixels));
    }
    return images;
}

// The same images decoded by Qt's image reader, for any icon file it can read.
std::vector<QImage> DecodedIconImages(std::string_view file) {
    QByteArray bytes(file.data(), static_cast<int>(file.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::vector<QImage> images;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        reader.jumpToImage(i);
        // The largest image is not even decoded.
        if (reader.size().width() > kLargestIcon) continue;
        QImage image = reader.read();
        if (!image.isNull()) images.push_back(std::move(image));
    }
    return images;
}

class QtWidgetSet : public TPeerFactory<QtPeers> {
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
        std::vector<QImage> images = PlainIconImages(iconFile);
        if (images.empty()) images = DecodedIconImages(iconFile);
        QIcon icon;
        for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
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

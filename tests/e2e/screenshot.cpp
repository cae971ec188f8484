// Saves what an X display shows as a PNG, so that the end-to-end test can keep a
// picture of the calendar without depending on ImageMagick or another image tool.
//
//   x_screenshot OUTPUT.png [X Y WIDTH HEIGHT]
//
// With a rectangle only that part of the screen is saved (the test passes the
// calendar window's frame). The display is the one in DISPLAY. On success the tool
// prints the saved image's size and how many different colours it holds, so that the
// caller can tell a real picture from a blank screen without decoding the PNG itself.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [X Y WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    // The picture must come from the real X server, whatever platform the caller's
    // environment asks Qt programs to use.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);

    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "x_screenshot: no screen on display %s\n", qgetenv("DISPLAY").constData());
        return 1;
    }
    int x = 0, y = 0, width = -1, height = -1;
    if (argc == 6) {
        x = std::atoi(argv[2]);
        y = std::atoi(argv[3]);
        width = std::atoi(argv[4]);
        height = std::atoi(argv[5]);
        if (width <= 0 || height <= 0) {
            std::fprintf(stderr, "x_screenshot: the rectangle must have a positive size\n");
            return 2;
        }
    }
    // Window 0 is the root window, so this grabs the screen as composed by the server,
    // including every window on it.
    QImage image = screen->grabWindow(0, x, y, width, height).toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "x_screenshot: grabbing the screen failed\n");
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "x_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }

    QSet<QRgb> colours;
    for (int row = 0; row < image.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        for (int column = 0; column < image.width(); ++column) colours.insert(line[column]);
    }
    std::printf("size %dx%d colours %lld\n", image.width(), image.height(), static_cast<long long>(colours.size()));
    return 0;
}

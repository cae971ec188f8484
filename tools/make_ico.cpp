// make_ico: packs the rendered application icon PNGs into one Windows .ico file.
//
// Usage: make_ico OUTPUT.ico PNG256 PNG128 PNG64 PNG48 PNG32 PNG16
//
// The 256x256 image is stored as the PNG file itself, because every Windows
// version that shows icons that large understands PNG entries and the file
// stays small. The smaller sizes are stored as classic 32-bit bitmaps with an
// AND mask, because older shell code paths and some resource tools only
// accept that form for them.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr std::array<int, 6> kSizes = {256, 128, 64, 48, 32, 16};
constexpr int kIconDirSize = 6;
constexpr int kIconDirEntrySize = 16;
constexpr int kBitmapInfoHeaderSize = 40;

// The .ico format is little-endian throughout, so the values are written byte
// by byte rather than relying on the host's byte order.
void putU8(QByteArray& out, std::uint32_t value) { out.append(static_cast<char>(value & 0xffu)); }

void putU16(QByteArray& out, std::uint32_t value) {
    putU8(out, value);
    putU8(out, value >> 8);
}

void putU32(QByteArray& out, std::uint32_t value) {
    putU16(out, value & 0xffffu);
    putU16(out, value >> 16);
}

void fail(const QString& message) {
    std::fprintf(stderr, "make_ico: %s\n", qPrintable(message));
}

// Encodes one image as a BITMAPINFOHEADER followed by the BGRA colour rows and
// the 1-bit AND mask, both bottom-up as the bitmap format requires. The header
// height is doubled because it covers the colour rows and the mask together.
QByteArray encodeDib(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    const int maskStride = ((width + 31) / 32) * 4;
    const auto colourBytes = static_cast<std::uint32_t>(width * height * 4);
    const auto maskBytes = static_cast<std::uint32_t>(maskStride * height);

    QByteArray out;
    out.reserve(kBitmapInfoHeaderSize + static_cast<int>(colourBytes + maskBytes));
    putU32(out, kBitmapInfoHeaderSize);
    putU32(out, static_cast<std::uint32_t>(width));
    putU32(out, static_cast<std::uint32_t>(height * 2));
    putU16(out, 1);   // planes
    putU16(out, 32);  // bits per pixel
    putU32(out, 0);   // BI_RGB: uncompressed
    putU32(out, colourBytes + maskBytes);
    putU32(out, 0);  // horizontal resolution is not used for icons
    putU32(out, 0);  // vertical resolution is not used for icons
    putU32(out, 0);  // no palette
    putU32(out, 0);  // no important colours

    for (int y = height - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            putU8(out, static_cast<std::uint32_t>(qBlue(row[x])));
            putU8(out, static_cast<std::uint32_t>(qGreen(row[x])));
            putU8(out, static_cast<std::uint32_t>(qRed(row[x])));
            putU8(out, static_cast<std::uint32_t>(qAlpha(row[x])));
        }
    }

    // Programs that ignore the alpha channel fall back to the mask, so fully
    // transparent pixels are marked there to keep the background see-through.
    for (int y = height - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::vector<unsigned char> bits(static_cast<size_t>(maskStride), 0);
        for (int x = 0; x < width; ++x) {
            if (qAlpha(row[x]) == 0) {
                bits[static_cast<size_t>(x / 8)] |= static_cast<unsigned char>(0x80u >> (x % 8));
            }
        }
        out.append(reinterpret_cast<const char*>(bits.data()), maskStride);
    }
    return out;
}

// Reads one input and returns the bytes to store in the icon, or an empty
// array after reporting why the file cannot be used.
QByteArray loadEntry(const QString& path, int expectedSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("%1: cannot open: %2").arg(path, file.errorString()));
        return {};
    }
    const QByteArray bytes = file.readAll();
    QImage image;
    if (!image.loadFromData(bytes, "PNG")) {
        fail(QStringLiteral("%1: not a readable PNG image").arg(path));
        return {};
    }
    if (image.width() != expectedSize || image.height() != expectedSize) {
        fail(QStringLiteral("%1: expected %2x%2 pixels, got %3x%4")
                 .arg(path)
                 .arg(expectedSize)
                 .arg(image.width())
                 .arg(image.height()));
        return {};
    }
    if (expectedSize == 256) {
        return bytes;
    }
    return encodeDib(image);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 + static_cast<int>(kSizes.size())) {
        std::fprintf(stderr,
                     "usage: make_ico OUTPUT.ico PNG256 PNG128 PNG64 PNG48 PNG32 PNG16\n");
        return 2;
    }

    std::vector<QByteArray> entries;
    for (size_t i = 0; i < kSizes.size(); ++i) {
        QByteArray data = loadEntry(QString::fromLocal8Bit(argv[2 + i]), kSizes[i]);
        if (data.isEmpty()) {
            return 1;
        }
        entries.push_back(std::move(data));
    }

    QByteArray ico;
    putU16(ico, 0);  // reserved
    putU16(ico, 1);  // resource type: icon
    putU16(ico, static_cast<std::uint32_t>(entries.size()));

    std::uint32_t offset = kIconDirSize + kIconDirEntrySize * static_cast<std::uint32_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // A width or height of 256 does not fit in a byte; the format spells it 0.
        const auto dimension = static_cast<std::uint32_t>(kSizes[i] == 256 ? 0 : kSizes[i]);
        const auto length = static_cast<std::uint32_t>(entries[i].size());
        putU8(ico, dimension);
        putU8(ico, dimension);
        putU8(ico, 0);    // colour count: not a palette image
        putU8(ico, 0);    // reserved
        putU16(ico, 1);   // planes
        putU16(ico, 32);  // bits per pixel
        putU32(ico, length);
        putU32(ico, offset);
        offset += length;
    }
    for (const QByteArray& data : entries) {
        ico.append(data);
    }

    // QSaveFile only replaces the output once everything has been written, so
    // an interrupted build never leaves a truncated icon behind that would
    // look up to date.
    const QString outputPath = QString::fromLocal8Bit(argv[1]);
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly) || output.write(ico) != ico.size() || !output.commit()) {
        fail(QStringLiteral("%1: cannot write: %2").arg(outputPath, output.errorString()));
        return 1;
    }
    return 0;
}

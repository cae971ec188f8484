// Checks the generated mainicon.ico against the renders it was packed from.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace {

// Pixel sizes in the order the directory lists them; the test expects the 256-pixel image as PNG
// and the others as bitmaps.
constexpr std::array<int, 6> kSizes = {256, 128, 64, 48, 32, 16};
// A 6-byte header and one 16-byte entry per image: 6 + 16 × 6 = 102 bytes before the first image.
constexpr int kDirectoryBytes = 6 + 16 * static_cast<int>(kSizes.size());
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The renders, largest first, in the order they are packed.
QStringList renderPaths() { return QStringLiteral(MAINICON_PNG_PATHS).split(QLatin1Char('|')); }

// Little-endian readers built on one another; the bytes 0x01 0x02 read by u16 give 0x0201 = 513.
std::uint32_t u8(const QByteArray& data, int at) { return static_cast<unsigned char>(data.at(at)); }
std::uint32_t u16(const QByteArray& data, int at) { return u8(data, at) | u8(data, at + 1) << 8; }
std::uint32_t u32(const QByteArray& data, int at) { return u16(data, at) | u16(data, at + 2) << 16; }

struct Entry {
    std::uint32_t width, height, colours, reserved, planes, bitCount, bytes, offset;
};

// Entry i starts at byte 6 + 16 × i, so entry 2 is at 38. Width, height, colour count and reserved
// are one byte each, planes and bit count two each, size and offset four each.
Entry entryAt(const QByteArray& ico, int index) {
    const int at = 6 + 16 * index;
    return {u8(ico, at),      u8(ico, at + 1),  u8(ico, at + 2),  u8(ico, at + 3),
            u16(ico, at + 4), u16(ico, at + 6), u32(ico, at + 8), u32(ico, at + 12)};
}

class MainIcon : public ::testing::Test {
protected:
    void SetUp() override {
        ico = readFile(QStringLiteral(MAINICON_ICO_PATH));
        // A missing file reads as empty and fails here, and the size check keeps entryAt inside
        // the data.
        ASSERT_GE(ico.size(), kDirectoryBytes) << "missing or truncated: " << MAINICON_ICO_PATH;
        ASSERT_EQ(renderPaths().size(), static_cast<int>(kSizes.size()));
    }
    QByteArray ico;
};

TEST_F(MainIcon, DirectoryListsSixImagesLargestFirstPackedBackToBack) {
    EXPECT_EQ(u16(ico, 0), 0u);  // reserved
    EXPECT_EQ(u16(ico, 2), 1u);  // icon, not cursor
    ASSERT_EQ(u16(ico, 4), kSizes.size());

    // The first image must start right after the directory, and each next one where the one before
    // ended.
    std::uint32_t expectedOffset = kDirectoryBytes;
    for (size_t i = 0; i < kSizes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "image id " << i + 1 << ", " << kSizes[i] << " px");
        const Entry e = entryAt(ico, static_cast<int>(i));
        // The one-byte width and height fields store 256 as 0.
        const auto dimension = static_cast<std::uint32_t>(kSizes[i] == 256 ? 0 : kSizes[i]);
        EXPECT_EQ(e.width, dimension);
        EXPECT_EQ(e.height, dimension);
        EXPECT_EQ(e.colours, 0u);
        EXPECT_EQ(e.reserved, 0u);
        EXPECT_EQ(e.planes, 1u);
        EXPECT_EQ(e.bitCount, 32u);
        EXPECT_EQ(e.offset, expectedOffset);
        // A zero size would let two entries share one offset and still pass the offset check.
        EXPECT_GT(e.bytes, 0u);
        expectedOffset = e.offset + e.bytes;
    }
    // Together with the offsets above this rules out overlaps, gaps and
    // trailing bytes that a reader would silently ignore.
    EXPECT_EQ(expectedOffset, static_cast<std::uint32_t>(ico.size()));
}

TEST_F(MainIcon, EveryImageMatchesItsRenderAndIsNotBlank) {
    const QStringList renders = renderPaths();
    for (size_t i = 0; i < kSizes.size(); ++i) {
        const int size = kSizes[i];
        SCOPED_TRACE(testing::Message() << size << " px from " << qPrintable(renders[int(i)]));
        const Entry e = entryAt(ico, static_cast<int>(i));
        // Summed in 64 bits so that a large offset plus size cannot wrap past the file size.
        ASSERT_LE(std::uint64_t(e.offset) + e.bytes, std::uint64_t(ico.size()));
        const QByteArray data = ico.mid(static_cast<int>(e.offset), static_cast<int>(e.bytes));
        // Converted to ARGB32 so that pixel() gives the same layout that the stored pixels are
        // rebuilt into below.
        const QImage render = QImage(renders[int(i)]).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(render.size(), QSize(size, size));

        int opaque = 0;
        int transparent = 0;
        if (size == 256) {
            ASSERT_TRUE(data.startsWith(kPngSignature));
            EXPECT_EQ(data, readFile(renders[int(i)])) << "the PNG must be stored unchanged";
            const QImage decoded = QImage::fromData(data, "PNG").convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(decoded.size(), QSize(size, size));
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const int alpha = qAlpha(decoded.pixel(x, y));
                    opaque += alpha == 255;
                    transparent += alpha == 0;
                }
            }
        } else {
            // Mask rows hold one bit per pixel, padded to whole 32-bit words: 16 px gives (16 +
            // 31) / 32 × 4 = 4 bytes, and 48 px gives 8 bytes.
            const int maskStride = (size + 31) / 32 * 4;
            const int colourStart = 40;
            // For 16 px the mask starts at 40 + 16 × 16 × 4 = 1064, so the image must be 1064 + 4
            // × 16 = 1128 bytes.
            const int maskStart = colourStart + size * size * 4;
            ASSERT_EQ(data.size(), maskStart + maskStride * size);
            EXPECT_EQ(u32(data, 0), 40u);  // BITMAPINFOHEADER
            EXPECT_EQ(u32(data, 4), std::uint32_t(size));
            EXPECT_EQ(u32(data, 8), std::uint32_t(2 * size));  // colour rows plus mask rows
            EXPECT_EQ(u16(data, 12), 1u);
            EXPECT_EQ(u16(data, 14), 32u);
            EXPECT_EQ(u32(data, 16), 0u);  // BI_RGB

            // Rows are stored bottom-up, so stored row r is image row size-1-r.
            int mismatches = 0;
            for (int r = 0; r < size; ++r) {
                const int y = size - 1 - r;
                for (int x = 0; x < size; ++x) {
                    const QRgb expected = render.pixel(x, y);
                    const int at = colourStart + (r * size + x) * 4;
                    // Each pixel is stored as blue, green, red, alpha, so the bytes are reordered
                    // into a QRgb.
                    const QRgb stored = qRgba(int(u8(data, at + 2)), int(u8(data, at + 1)),
                                              int(u8(data, at)), int(u8(data, at + 3)));
                    // Bits run from the high end of each byte: for x = 9 it is byte 1, bit 0x40. A
                    // set bit must mark exactly the pixels whose render alpha is 0.
                    const bool masked = u8(data, maskStart + r * maskStride + x / 8) & (0x80u >> (x % 8));
                    // Every mismatch is counted, but the post-increment reports only the first
                    // one.
                    if ((stored != expected || masked != (qAlpha(expected) == 0)) && mismatches++ == 0) {
                        ADD_FAILURE() << "first mismatch at (" << x << "," << y << "): stored "
                                      << std::hex << stored << " masked " << masked
                                      << ", render " << expected;
                    }
                    opaque += qAlpha(stored) == 255;
                    transparent += qAlpha(stored) == 0;
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
        // More than a tenth of the pixels, which for 16 px means more than 25.
        EXPECT_GT(opaque, size * size / 10) << "the artwork should cover much of the icon";
        EXPECT_GT(transparent, size * size / 10) << "the background should be transparent";
    }
}

}  // namespace

/*
 * Draws small pictures in memory and returns them as encoded bytes, and turns bytes into a SHA-256
 * text. Both pictures follow one path: a QImage is filled, drawText() sets blocks of pixels from
 * the glyph table, and encode() compresses the result through a memory buffer. The functions share
 * only constant tables, so no order of calls is needed.
 */
#include "stills.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <cstdint>

namespace corvane::devserver {

namespace {

// A 5x7 pixel font drawn as blocks, so the cards need no font machinery (QPainter text needs a
// GUI application and is not meant for gRPC threads).
struct Glyph {
    char c;
    // One byte for each row from the top, with 0x10 as the leftmost of five columns and 0x01 as
    // the rightmost.
    std::array<std::uint8_t, 7> rows;
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
};

const Glyph *glyph(char c)
{
    // Lower-case letters use the upper-case shapes. The cast to unsigned char is needed because
    // std::toupper is undefined for most negative values.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto &g : kGlyphs)
        if (g.c == upper)
            return &g;
    return nullptr; // blank
}

// A character takes six columns, five for its shape and one as a gap, and the gap after the last
// one is taken off: "DEMO" at scale 5 is 4 * 6 * 5 - 5 = 115 pixels wide.
int textWidth(const std::string &text, int scale)
{
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

void drawText(QImage &image, const std::string &text, int x, int y, int scale, QRgb colour)
{
    for (char c : text) {
        if (const Glyph *g = glyph(c)) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row] & (0x10 >> col))
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx) {
                                const int px = x + col * scale + dx, py = y + row * scale + dy;
                                // setPixel() needs a position inside the image, so text that runs
                                // over an edge is cut there.
                                if (px >= 0 && py >= 0 && px < image.width() && py < image.height())
                                    image.setPixel(px, py, colour);
                            }
        }
        // Moves on for a character without a glyph too, which leaves a blank and keeps textWidth()
        // right.
        x += 6 * scale;
    }
}

// 32-bit FNV-1a, where the unsigned product wraps by design. Unlike std::hash it does not depend
// on the standard library, so a channel keeps its colour.
std::uint32_t hash(const std::string &text)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

std::string encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

std::string stillJpeg(const corvane::care::v1::Channel &channel)
{
    constexpr int width = 320, height = 180;
    // The hue is 0 to 359, from the id alone. The still version, counted from 0, then picks one of
    // five brightness factors from 90 to 114: version 7 gives 90 + 2 * 6 = 102, slightly lighter,
    // and versions five apart look the same.
    QColor base = QColor::fromHsv(static_cast<int>(hash(channel.id()) % 360), 150, 170);
    if (channel.health() == corvane::care::v1::HEALTH_OFF_AIR)
        base = QColor(70, 70, 74);
    // Each new still of a channel is a little lighter or darker, so a refresh is visible.
    base = base.lighter(90 + static_cast<int>(channel.still_version() % 5) * 6);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(base);

    // The app lays its own caption over the bottom and its chips over the top: keep both clear.
    const std::string number = std::to_string(channel.number());
    const int big = 8;
    // A three-digit number is 3 * 48 - 8 = 136 pixels wide and starts at x = 92; its 56 rows from
    // y = 34 stop short of the name at 102.
    drawText(image, number, (width - textWidth(number, big)) / 2, 34, big, qRgb(255, 255, 255));
    std::string name = channel.name();
    // At scale 2, 24 characters take 24 * 12 - 2 = 286 of the 320 pixels, so the name fits on one
    // line.
    if (name.size() > 24)
        name.resize(24);
    const int small = 2;
    drawText(image, name, (width - textWidth(name, small)) / 2, 102, small, qRgb(240, 240, 240));
    return encode(image, "JPG", 80);
}

std::string logoPng(unsigned rgb)
{
    QImage image(160, 90, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QColor colour = QColor::fromRgb(rgb);
    // Leaves a transparent border of 10 pixels on each side. fromRgb() ignores alpha, so the plate
    // is opaque whatever the top byte of rgb holds.
    for (int y = 10; y < 80; ++y)
        for (int x = 10; x < 150; ++x)
            image.setPixel(x, y, colour.rgba());
    drawText(image, "DEMO", (160 - textWidth("DEMO", 5)) / 2, 28, 5, qRgb(255, 255, 255));
    return encode(image, "PNG", -1);
}

std::string sha256Hex(const std::string &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0x3f becomes "3f"; the 32 bytes of a SHA-256 digest give 64
        // lower-case digits.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xf];
    }
    return out;
}

} // namespace corvane::devserver

// Draws every image the window's style sheets and layout buttons refer to.
//
//   make_images OUTPUT_DIR
//   make_images --app-icon OUTPUT_DIR   (the application icon, qx7316_tool_N.png)
//
// The output is byte-for-byte repeatable: nothing here depends on system
// fonts or a window system. Lettering uses the small bitmap glyphs below,
// antialiased shapes are rendered only as a coverage mask and then given
// one exact colour, so the committed images can be checked against a fresh
// run.

#include "layout_geometry.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

// ---------------------------------------------------------------- glyphs

// 5 x 7 cell glyphs, '#' set. Only the characters the images need.
using Glyph = std::array<const char *, 7>;

const Glyph *glyphFor(char c)
{
    static const Glyph one{"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."};
    static const Glyph two{".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"};
    static const Glyph three{".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."};
    static const Glyph four{"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."};
    static const Glyph q{".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"};
    static const Glyph u{"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
    static const Glyph a{".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    static const Glyph d{"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."};
    static const Glyph s{".####", "#....", "#....", ".###.", "....#", "....#", "####."};
    static const Glyph p{"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."};
    static const Glyph l{"#....", "#....", "#....", "#....", "#....", "#....", "#####"};
    static const Glyph i{".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."};
    static const Glyph t{"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."};
    switch (c) {
    case '1': return &one;
    case '2': return &two;
    case '3': return &three;
    case '4': return &four;
    case 'Q': return &q;
    case 'U': return &u;
    case 'A': return &a;
    case 'D': return &d;
    case 'S': return &s;
    case 'P': return &p;
    case 'L': return &l;
    case 'I': return &i;
    case 'T': return &t;
    default: return nullptr; // blank
    }
}

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;

// Each set cell becomes a block of `dot` pixels at a pitch of `cell`.
void drawGlyph(QPainter &p, char c, QPoint topLeft, int cell, int dot, const QColor &colour)
{
    const Glyph *g = glyphFor(c);
    if (!g)
        return;
    for (int row = 0; row < GlyphHeight; ++row)
        for (int col = 0; col < GlyphWidth; ++col)
            if ((*g)[row][col] == '#')
                p.fillRect(topLeft.x() + col * cell, topLeft.y() + row * cell, dot, dot, colour);
}

// ---------------------------------------------------------------- layout icons

constexpr QSize IconSize(48, 36);

struct IconPalette {
    QColor ground;  // frame area not covered by a window
    QColor fill;    // window face
    QColor outline; // window edge
    QColor digit;   // input number
};

const IconPalette offPalette{QColor(34, 34, 34), QColor(88, 88, 88), QColor(150, 150, 150),
                             QColor(225, 225, 225)};
const IconPalette onPalette{QColor(12, 44, 20), QColor(28, 122, 50), QColor(96, 228, 120),
                            QColor(236, 255, 236)};

// The input a window shows: modes 16 to 19 put input 3 or 4 full screen in
// window 1 and input 1 or 2 in the inset, window 2.
int inputShown(int mode, int window)
{
    if (mode >= 16 && mode <= 19) {
        static const int big[4] = {3, 3, 4, 4};
        static const int inset[4] = {1, 2, 1, 2};
        if (window == 0)
            return big[mode - 16];
        if (window == 1)
            return inset[mode - 16];
    }
    return window + 1;
}

// Frame coordinates to icon pixels; the 16:9 frame is stretched to 4:3.
QRect toIcon(const QRect &r)
{
    const QSize f = LayoutGeometry::FrameSize;
    auto sx = [&](int x) { return (x * IconSize.width() * 2 + f.width()) / (f.width() * 2); };
    auto sy = [&](int y) { return (y * IconSize.height() * 2 + f.height()) / (f.height() * 2); };
    const int left = sx(r.left());
    const int top = sy(r.top());
    const int right = sx(r.left() + r.width());
    const int bottom = sy(r.top() + r.height());
    return QRect(left, top, right - left, bottom - top);
}

QImage layoutIcon(int mode, const IconPalette &pal)
{
    QImage img(IconSize, QImage::Format_RGB32);
    img.fill(pal.ground);
    QPainter p(&img);
    const LayoutGeometry::Arrangement places = LayoutGeometry::arrangement(mode);
    // Window order 1 to 4 so that the insets end up on top, as on the device.
    for (int w = 0; w < LayoutGeometry::InputCount; ++w) {
        if (!places[w].shown)
            continue;
        const QRect r = toIcon(places[w].rect);
        p.fillRect(r, pal.outline);
        p.fillRect(r.adjusted(1, 1, -1, -1), pal.fill);

        // Big digits where there is room, the plain 5 x 7 in the small insets.
        const int scale = r.width() >= 32 ? 2 : 1;
        const int gw = GlyphWidth * scale;
        const int gh = GlyphHeight * scale;
        const QPoint at(r.left() + (r.width() - gw) / 2, r.top() + (r.height() - gh) / 2);
        drawGlyph(p, char('0' + inputShown(mode, w)), at, scale, scale, pal.digit);
    }
    p.end();
    return img.convertToFormat(QImage::Format_RGB888);
}

// ---------------------------------------------------------------- flat shapes

// Renders `draw` (in opaque white) with antialiasing, then gives every
// touched pixel the one colour and the coverage as alpha. Edge pixels thus
// keep the exact colour instead of a premultiplied approximation.
QImage tintedShape(QSize size, QRgb colour, const std::function<void(QPainter &)> &draw)
{
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        draw(p);
    }
    QImage out(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        const QRgb *src = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        QRgb *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int a = qAlpha(src[x]);
            dst[x] = a ? qRgba(qRed(colour), qGreen(colour), qBlue(colour), a) : 0u;
        }
    }
    return out;
}

const QRgb LightGrey = qRgb(0xCD, 0xCD, 0xCD);
const QRgb ArrowBlue = qRgb(0x8E, 0xC7, 0xFF);

QImage closeImage()
{
    return tintedShape(QSize(128, 128), LightGrey, [](QPainter &p) {
        // Two bars of 12 px, rotated about the centre.
        const QRectF bar(-46, -6, 92, 12);
        for (int angle : {45, -45}) {
            p.save();
            p.translate(64, 64);
            p.rotate(angle);
            p.drawRect(bar);
            p.restore();
        }
    });
}

QImage minImage()
{
    return tintedShape(QSize(128, 128), LightGrey,
                       [](QPainter &p) { p.drawRect(QRect(18, 58, 92, 12)); });
}

QImage maxImage()
{
    return tintedShape(QSize(72, 64), LightGrey, [](QPainter &p) {
        const int edge = 5;
        QPainterPath back;
        back.setFillRule(Qt::OddEvenFill);
        back.addRect(QRect(26, 4, 40, 40));
        back.addRect(QRect(26 + edge, 4 + edge, 40 - 2 * edge, 40 - 2 * edge));
        QPainterPath front;
        front.setFillRule(Qt::OddEvenFill);
        front.addRect(QRect(6, 20, 40, 40));
        front.addRect(QRect(6 + edge, 20 + edge, 40 - 2 * edge, 40 - 2 * edge));
        // The back square disappears behind the front one.
        QPainterPath frontArea;
        frontArea.addRect(QRect(6, 20, 40, 40));
        p.drawPath(back.subtracted(frontArea));
        p.drawPath(front);
    });
}

QImage arrowDownImage()
{
    return tintedShape(QSize(108, 86), ArrowBlue, [](QPainter &p) {
        const QPointF tri[3] = {QPointF(14, 21), QPointF(94, 21), QPointF(54, 65)};
        p.drawPolygon(tri, 3);
    });
}

// ---------------------------------------------------------------- divider

constexpr QSize DividerSize(552, 10);

// A light line that swells to full brightness a little left of centre and
// dies away into the window grey at both ends.
QImage dividerImage()
{
    const int ground = 58;
    const int peak = 182;
    const int w = DividerSize.width();
    const int peakAt = 248; // left of centre, so the mirrored divider differs

    QImage img(DividerSize, QImage::Format_ARGB32);
    img.fill(qRgb(ground, ground, ground));
    for (int x = 0; x < w; ++x) {
        const double t = x <= peakAt ? double(x) / peakAt : double(w - 1 - x) / (w - 1 - peakAt);
        const double ease = t * t * (3.0 - 2.0 * t); // smooth start and end
        const int line = ground + int(std::lround((peak - ground) * ease));
        const int halo = ground + int(std::lround((peak - ground) * ease * 0.4));
        img.setPixel(x, 3, qRgb(halo, halo, halo));
        img.setPixel(x, 4, qRgb(line, line, line));
        img.setPixel(x, 5, qRgb(line, line, line));
        img.setPixel(x, 6, qRgb(halo, halo, halo));
    }
    return img;
}

// ---------------------------------------------------------------- logo

QImage logoImage()
{
    QImage img(1714, 227, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);

    // A 2 x 2 window symbol, then the name in the dot-matrix glyphs.
    const QColor green(1, 190, 37);
    const QColor grey(0xCD, 0xCD, 0xCD);
    const int cell = 24;
    const int dot = 22;
    const int textHeight = GlyphHeight * cell - (cell - dot);
    const int top = (img.height() - textHeight) / 2;
    const int square = (textHeight - 12) / 2;
    const QString name = QStringLiteral("QUAD SPLIT");
    const int textWidth = name.size() * (GlyphWidth + 1) * cell - cell - (cell - dot);
    const int symbolWidth = 2 * square + 12;
    const int gap = 60;
    int x = (img.width() - (symbolWidth + gap + textWidth)) / 2;

    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            p.fillRect(x + c * (square + 12), top + r * (square + 12), square, square, green);
    x += symbolWidth + gap;
    for (QChar ch : name) {
        drawGlyph(p, ch.toLatin1(), QPoint(x, top), cell, dot, grey);
        x += (GlyphWidth + 1) * cell;
    }
    p.end();
    return img;
}

// ---------------------------------------------------------------- application icon

// The logo's 2 x 2 window symbol on a dark rounded tile, one per size, each
// drawn at its own size so that no size is a blurred copy of another.
constexpr int AppIconSizes[] = {48, 128, 256};

QImage appIcon(int size)
{
    const double unit = size / 48.0;
    const QImage tile = tintedShape(QSize(size, size), qRgb(34, 34, 34), [unit, size](QPainter &p) {
        p.drawRoundedRect(QRectF(unit, unit, size - 2 * unit, size - 2 * unit), 7 * unit, 7 * unit);
    });
    QImage img = tile.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    const QColor green(1, 190, 37);
    const int margin = int(std::lround(9 * unit));
    const int gap = std::max(2, int(std::lround(3 * unit)));
    const int square = (size - 2 * margin - gap) / 2;
    const int start = (size - (2 * square + gap)) / 2;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            p.fillRect(start + c * (square + gap), start + r * (square + gap), square, square, green);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------- output

bool save(const QImage &img, const QDir &dir, const QString &name, const char *format)
{
    // Highest PNG compression: these files are committed.
    const int quality = qstrcmp(format, "PNG") == 0 ? 0 : -1;
    if (img.save(dir.filePath(name), format, quality))
        return true;
    QTextStream(stderr) << "make_images: cannot write " << dir.filePath(name) << '\n';
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool iconOnly = args.size() == 3 && args.at(1) == QLatin1String("--app-icon");
    if (iconOnly)
        args.removeAt(1);
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: make_images [--app-icon] OUTPUT_DIR\n";
        return 2;
    }
    QDir dir(args.at(1));
    if (!dir.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "make_images: cannot create " << args.at(1) << '\n';
        return 1;
    }

    bool ok = true;
    if (iconOnly) {
        for (int size : AppIconSizes)
            ok &= save(appIcon(size), dir, QStringLiteral("qx7316_tool_%1.png").arg(size), "PNG");
        return ok ? 0 : 1;
    }
    for (int mode = 0; mode < LayoutGeometry::ModeCount; ++mode) {
        const QString stem = QString::number(mode + 1);
        ok &= save(layoutIcon(mode, onPalette), dir, stem + QStringLiteral("_on.bmp"), "BMP");
        ok &= save(layoutIcon(mode, offPalette), dir, stem + QStringLiteral("_off.bmp"), "BMP");
    }
    const QImage down = arrowDownImage();
    const QImage divider = dividerImage();
    ok &= save(closeImage(), dir, QStringLiteral("close.png"), "PNG");
    ok &= save(minImage(), dir, QStringLiteral("min.png"), "PNG");
    ok &= save(maxImage(), dir, QStringLiteral("max.png"), "PNG");
    ok &= save(down, dir, QStringLiteral("combox2.png"), "PNG");
    ok &= save(down.mirrored(false, true), dir, QStringLiteral("combox1.png"), "PNG");
    ok &= save(divider, dir, QStringLiteral("limit.png"), "PNG");
    ok &= save(divider.mirrored(true, false), dir, QStringLiteral("limit2.png"), "PNG");
    ok &= save(logoImage(), dir, QStringLiteral("devlog.png"), "PNG");
    return ok ? 0 : 1;
}

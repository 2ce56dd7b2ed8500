/*
 * Paints all window-chrome bitmaps in code. A catalogue pairs each bitmap name with a lambda that
 * draws a QImage with QPainter; skin::bitmap runs a lambda only on the first request for its name,
 * turns the image into a QPixmap and caches it under the lower-cased name for the rest of the run.
 * Each title glyph and the text button come in three looks (normal, hovered "Move", pressed
 * "Down"), and the frame pieces share one palette and two fixed band heights. The catalogue itself
 * is built once, on the first call to arts().
 */
#include "ui/skinart.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

const QColor kAccent(0x3a, 0xa7, 0xa3);       // calm teal
const QColor kAccentDeep(0x2a, 0x7f, 0x7c);   // the same teal, pressed
const QColor kBandTop(0x3a, 0x44, 0x53);
const QColor kBandBottom(0x25, 0x2c, 0x37);
const QColor kEdge(0x17, 0x1c, 0x23);         // outer outline of the frame
const QColor kSheen(0x4d, 0x59, 0x6a);        // one light line along the top
const QColor kGlyph(0xd3, 0xda, 0xe3);

// Every Top* piece is this tall, and every Bottom* piece is kBottomHeight tall.
constexpr int kTopHeight = 35;
constexpr int kBottomHeight = 22;

QImage blank(int w, int h)
{
    // Premultiplied ARGB filled with transparent, so pixels that are never painted, such as the
    // rounded corners of buttons, stay see-through.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// ---- frame strips ------------------------------------------------------

enum Edge { NoEdge = 0, LeftEdge = 1, RightEdge = 2 };

QImage titleBand(int w, int edges)
{
    QImage img = blank(w, kTopHeight);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, kTopHeight);
    g.setColorAt(0, kBandTop);
    g.setColorAt(1, kBandBottom);
    p.fillRect(img.rect(), g);
    // Painted over the gradient in this order: the sheen on row 1, the outline on row 0, and then
    // the accent on the last two rows (33 and 34).
    p.fillRect(0, 1, w, 1, kSheen);
    p.fillRect(0, 0, w, 1, kEdge);
    // The accent line that closes the band towards the client area.
    p.fillRect(0, kTopHeight - 2, w, 2, kAccent);
    // Only the outer pieces TopL and TopR get a vertical outline, so TopC has no edge columns of
    // its own.
    if (edges & LeftEdge)
        p.fillRect(0, 0, 1, kTopHeight, kEdge);
    if (edges & RightEdge)
        p.fillRect(w - 1, 0, 1, kTopHeight, kEdge);
    return img;
}

QImage bottomBand(int w, int edges)
{
    QImage img = blank(w, kBottomHeight);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, kBottomHeight);
    g.setColorAt(0, kBandBottom);
    // darker(115) makes the bottom of the gradient a little darker than the band colour at its
    // top.
    g.setColorAt(1, kBandBottom.darker(115));
    p.fillRect(img.rect(), g);
    p.fillRect(0, 0, w, 1, kEdge);
    p.fillRect(0, kBottomHeight - 1, w, 1, kEdge);
    if (edges & LeftEdge)
        p.fillRect(0, 0, 1, kBottomHeight, kEdge);
    if (edges & RightEdge)
        p.fillRect(w - 1, 0, 1, kBottomHeight, kEdge);
    return img;
}

QImage sideStrip(bool left)
{
    const int w = 6, h = 16;
    QImage img = blank(w, h);
    QPainter p(&img);
    p.fillRect(img.rect(), kBandBottom);
    // Outline on the outside, a dark seam against the client area.
    p.fillRect(left ? 0 : w - 1, 0, 1, h, kEdge);
    // Worked columns: for the left strip x = 0 is the outline and x = 5 the seam; the right strip
    // mirrors them.
    p.fillRect(left ? w - 1 : 0, 0, 1, h, kEdge);
    return img;
}

// ---- title-button glyphs (13 x 13) ----------------------------------------

enum class Look { Normal, Hover, Down };

void glyphMax(QPainter &p)
{
    // Half-pixel coordinates with a 1-pixel pen and antialiasing off put each line on whole
    // pixels; the extra line lies just under the top edge and doubles it.
    p.drawRect(QRectF(3.5, 3.5, 6, 6));
    p.drawLine(QPointF(3.5, 4.5), QPointF(9.5, 4.5));
}

void glyphNormal(QPainter &p, const QColor &fill)
{
    p.drawRect(QRectF(5.5, 2.5, 5, 5));
    // The front window hides the back one where they overlap.
    if (fill.alpha() == 0) {
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(QRectF(2.5, 5.5, 5, 5), Qt::black);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        p.fillRect(QRectF(2.5, 5.5, 5, 5), fill);
    }
    p.drawRect(QRectF(2.5, 5.5, 5, 5));
    p.drawLine(QPointF(2.5, 6.5), QPointF(7.5, 6.5));
}

void glyphClose(QPainter &p)
{
    p.drawLine(QPointF(3.5, 3.5), QPointF(9.5, 9.5));
    p.drawLine(QPointF(9.5, 3.5), QPointF(3.5, 9.5));
}

void glyphHelp(QPainter &p)
{
    QPainterPath q;
    q.moveTo(4.2, 4.8);
    q.cubicTo(4.2, 2.6, 8.8, 2.6, 8.8, 4.8);
    q.cubicTo(8.8, 6.3, 6.5, 6.3, 6.5, 8.0);
    // The caller's brush is kept for the dot while the curve is stroked unfilled; the pen is then
    // switched off so the dot is a plain filled disc.
    const QBrush dot = p.brush();
    p.setBrush(Qt::NoBrush);
    p.drawPath(q);
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QPointF(6.5, 10.2), 0.95, 0.95);
}

QImage titleButton(const QString &glyph, Look look)
{
    QImage img = blank(13, 13);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Stays transparent in the Normal look and is passed to glyphNormal as the colour that hides
    // the overlap.
    QColor back = Qt::transparent;
    QColor ink = kGlyph;
    if (look != Look::Normal) {
        back = look == Look::Hover ? kAccent : kAccentDeep;
        ink = Qt::white;
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(QRectF(0, 0, 13, 13), 2.5, 2.5);
    }
    // The rounded background is already drawn, so only the glyph moves 1 pixel down when pressed.
    if (look == Look::Down)
        p.translate(0, 1);
    // Close gets the heavier 1.6 stroke; round caps soften the diagonal ends.
    QPen pen(ink, glyph == QLatin1String("Close") ? 1.6 : 1.3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (glyph == QLatin1String("Min")) {
        // A filled bar from x 3 to 9 on rows 9 and 10, unaffected by the pen.
        p.fillRect(3, 9, 7, 2, ink);
    } else if (glyph == QLatin1String("Max")) {
        // Max and Normal turn antialiasing off and use a 1-pixel square-capped pen for crisp
        // square outlines.
        pen.setCapStyle(Qt::SquareCap);
        pen.setWidthF(1.0);
        p.setPen(pen);
        p.setRenderHint(QPainter::Antialiasing, false);
        glyphMax(p);
    } else if (glyph == QLatin1String("Normal")) {
        pen.setCapStyle(Qt::SquareCap);
        pen.setWidthF(1.0);
        p.setPen(pen);
        p.setRenderHint(QPainter::Antialiasing, false);
        glyphNormal(p, back);
    } else if (glyph == QLatin1String("Close")) {
        glyphClose(p);
    } else if (glyph == QLatin1String("Help")) {
        p.setBrush(ink);
        glyphHelp(p);
    }
    return img;
}

// ---- the skinned text button (265 x 34) ------------------------------------

QImage textButton(Look look)
{
    const int w = 265, h = 34;
    QImage img = blank(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    QColor border;
    switch (look) {
    case Look::Normal:
        g.setColorAt(0, QColor(0xfb, 0xfc, 0xfd));
        g.setColorAt(1, QColor(0xe2, 0xe6, 0xeb));
        border = QColor(0xa7, 0xb0, 0xbb);
        break;
    case Look::Hover:
        g.setColorAt(0, QColor(0xff, 0xff, 0xff));
        g.setColorAt(1, QColor(0xe3, 0xf1, 0xf0));
        border = kAccent;
        break;
    case Look::Down:
        g.setColorAt(0, QColor(0xcf, 0xe3, 0xe2));
        g.setColorAt(1, QColor(0xe6, 0xf0, 0xef));
        border = kAccentDeep;
        break;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    // The half-pixel offset and w - 1 keep the 1-pixel border fully inside the 265 x 34 image.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
    return img;
}

// A bitmap name with its drawer, run only when skin::bitmap first needs that name.
struct Art {
    QString name;
    std::function<QImage()> draw;
};

QList<Art> catalogue()
{
    QList<Art> all;
    const char *glyphs[] = {"Min", "Max", "Normal", "Close", "Help"};
    for (const char *g : glyphs) {
        const QString base = QLatin1String(g);
        // Each glyph yields three names, such as fbMin, fbMinMove and fbMinDown: 15 title-button
        // entries in all. base is captured by value, so each lambda keeps its own glyph.
        all.append({QStringLiteral("fb") + base, [base] { return titleButton(base, Look::Normal); }});
        all.append({QStringLiteral("fb") + base + QStringLiteral("Move"),
                    [base] { return titleButton(base, Look::Hover); }});
        all.append({QStringLiteral("fb") + base + QStringLiteral("Down"),
                    [base] { return titleButton(base, Look::Down); }});
    }
    all.append({QStringLiteral("btnUp"), [] { return textButton(Look::Normal); }});
    all.append({QStringLiteral("btnMove"), [] { return textButton(Look::Hover); }});
    all.append({QStringLiteral("btnDown"), [] { return textButton(Look::Down); }});

    // Only the end pieces, L and R, carry the vertical outline; the widths are fixed per piece.
    all.append({QStringLiteral("TopL"), [] { return titleBand(9, LeftEdge); }});
    all.append({QStringLiteral("TopC"), [] { return titleBand(16, NoEdge); }});
    all.append({QStringLiteral("TopR"), [] { return titleBand(52, RightEdge); }});
    all.append({QStringLiteral("BottomL"), [] { return bottomBand(6, LeftEdge); }});
    all.append({QStringLiteral("BottomC"), [] { return bottomBand(16, NoEdge); }});
    all.append({QStringLiteral("BottomR"), [] { return bottomBand(15, RightEdge); }});
    all.append({QStringLiteral("SideL"), [] { return sideStrip(true); }});
    all.append({QStringLiteral("SideR"), [] { return sideStrip(false); }});
    return all;
}

const QList<Art> &arts()
{
    // A function-local static: the catalogue is built on the first call and shared afterwards.
    static const QList<Art> all = catalogue();
    return all;
}

}  // namespace

namespace skin {

QPixmap bitmap(const QString &name)
{
    // Only names that were found are cached; an unknown name scans the whole catalogue on every
    // call and returns a null pixmap.
    static QHash<QString, QPixmap> drawn;
    const QString key = name.toLower();
    auto it = drawn.constFind(key);
    if (it != drawn.constEnd())
        return *it;
    for (const Art &a : arts()) {
        if (a.name.toLower() == key) {
            QPixmap pix = QPixmap::fromImage(a.draw());
            drawn.insert(key, pix);
            return pix;
        }
    }
    return QPixmap();
}

QStringList names()
{
    QStringList out;
    // Catalogue order, with each name spelled as in the catalogue rather than lower-cased.
    for (const Art &a : arts())
        out << a.name;
    return out;
}

QColor accent() { return kAccent; }
QColor bandDark() { return kBandBottom; }
QColor captionText() { return Qt::white; }

}  // namespace skin

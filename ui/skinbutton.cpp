/*
 * Implements TSkinButton and the pure helpers it uses: skinButtonBitmapNames maps a style to its
 * three bitmap names, skinButtonGeometry places a text button's slices, picture and caption, and
 * roundHalfEven rounds the centring. The widget loads its bitmaps through skin::bitmap when its
 * style is set, tracks hover and press from mouse events, and paints either one whole title-button
 * bitmap or three slices with a picture and caption. The pressed bitmap is painted over the normal
 * or hovered face, not in place of it.
 */
#include "ui/skinbutton.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>

#include "ui/skinart.h"

SkinButtonBitmapNames skinButtonBitmapNames(TSkinButtonStyle style)
{
    switch (style) {
    case sbsMin:
        return {QStringLiteral("fbMin"), QStringLiteral("fbMinMove"), QStringLiteral("fbMinDown")};
    case sbsMax:
        return {QStringLiteral("fbMax"), QStringLiteral("fbMaxMove"), QStringLiteral("fbMaxDown")};
    case sbsNormal:
        return {QStringLiteral("fbNormal"), QStringLiteral("fbNormalMove"),
                QStringLiteral("fbNormalDown")};
    case sbsClose:
        return {QStringLiteral("fbClose"), QStringLiteral("fbCloseMove"),
                QStringLiteral("fbCloseDown")};
    case sbsHelp:
        return {QStringLiteral("fbHelp"), QStringLiteral("fbHelpMove"), QStringLiteral("fbHelpDown")};
    case sbsBtn:
        break;
    }
    // sbsBtn and any value not listed fall through to the text-button bitmaps.
    return {QStringLiteral("btnUp"), QStringLiteral("btnMove"), QStringLiteral("btnDown")};
}

int roundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction < 0.5)
        return int(lower);
    if (fraction > 0.5)
        return int(lower) + 1;
    // Exact halves go to the even neighbour: 2.5 has lower 2, even, giving 2; 3.5 has lower 3,
    // odd, giving 4; -1.5 has lower -2, where fmod gives 0, giving -2.
    return std::fmod(lower, 2.0) == 0.0 ? int(lower) : int(lower) + 1;
}

namespace {
// A rectangle given by its edges, right and bottom exclusive.
QRect edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}
}  // namespace

SkinButtonGeometry skinButtonGeometry(QSize button, QSize bitmap, QSize text, QSize picture,
                                      Qt::Alignment alignment)
{
    const int W = button.width(), H = button.height();
    const int bw = bitmap.width(), bh = bitmap.height();
    SkinButtonGeometry g;
    // Ten-pixel end caps. Worked example for a 120 x 34 button on the 265 x 34 bitmap: left 0..10,
    // middle target 10..110, right target 110..120 taken from bitmap columns 255..265.
    g.leftSource = edges(0, 0, 10, bh);
    g.leftTarget = edges(0, 0, 10, H);
    // The middle comes from the bitmap at its own scale, starting at x = 10.
    g.middleSource = edges(10, 0, W - 10, bh);
    // The middle's source and target have the same width, so it is stretched only vertically, from
    // bh to H.
    g.middleTarget = edges(10, 0, W - 10, H);
    g.rightSource = edges(bw - 10, 0, bw, bh);
    g.rightTarget = edges(W - 10, 0, W, bh);

    const int tw = text.width(), th = text.height();
    if (picture.isValid()) {
        const int pw = picture.width(), ph = picture.height();
        // Worked example with W = 265, a 60-pixel caption and a 16 x 16 picture: (265 - 60 - 16 -
        // 10) / 2 = 89.5, which rounds to 90. The picture then spans x 90..106 and y 4..20, and
        // the caption starts at 16 + 90 + 10 = 116.
        const int half = roundHalfEven((W - tw - pw - 10) / 2.0);
        g.picture = edges(half, 4, half + pw, ph + 4);
        g.text.setX(pw + half + 10);
    } else if (alignment & Qt::AlignLeft) {
        g.text.setX(25);
    } else {
        g.text.setX(roundHalfEven((W - tw) / 2.0));
    }
    // With H = 34 and a 17-pixel-high font: 8.5 rounds to 8.
    g.text.setY(roundHalfEven((H - th) / 2.0));
    return g;
}

TSkinButton::TSkinButton(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    // The title buttons leave the keyboard focus where the cashier has it.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // m_style starts as sbsMin with null bitmaps, so this first call loads the Close bitmaps and
    // sizes the button from them.
    SetSkinButtonStyle(sbsClose);
}

void TSkinButton::loadBitmaps()
{
    const SkinButtonBitmapNames n = skinButtonBitmapNames(m_style);
    m_up = skin::bitmap(n.up);
    m_move = skin::bitmap(n.move);
    m_down = skin::bitmap(n.down);
}

void TSkinButton::SetSkinButtonStyle(TSkinButtonStyle value)
{
    // A null m_move forces the first load even when the style is unchanged.
    if (value != m_style || m_move.isNull()) {
        m_style = value;
        loadBitmaps();
    }
    // sbsBtn keeps its current width and takes only the bitmap's height.
    const int w = m_style == sbsBtn ? width() : m_move.width();
    resize(w, m_move.height());
    update();
}

void TSkinButton::SetDownIn(bool value)
{
    if (value == m_downIn)
        return;
    m_downIn = value;
    update();
}

void TSkinButton::SetPicture(const QPixmap &value)
{
    m_picture = value;
    m_maskedPicture = QPixmap();
    if (!value.isNull()) {
        m_maskedPicture = value;
        // Magenta pixels become transparent in the drawn copy; the unmasked picture stays in
        // m_picture, which Picture() returns and whose size drives the geometry.
        m_maskedPicture.setMask(value.createMaskFromColor(QColor(0xFF, 0x00, 0xFF), Qt::MaskInColor));
    }
    update();
}

void TSkinButton::SetHavePicture(bool value)
{
    if (value == m_havePicture)
        return;
    m_havePicture = value;
    update();
}

void TSkinButton::SetAlignment(Qt::Alignment value)
{
    if (value == m_alignment)
        return;
    m_alignment = value;
    update();
}

void TSkinButton::SetCaption(const QString &value)
{
    if (value == m_caption)
        return;
    m_caption = value;
    update();
}

SkinButtonGeometry TSkinButton::currentGeometry() const
{
    const QFontMetrics fm(font());
    const QSize text(fm.horizontalAdvance(m_caption), fm.height());
    // The picture counts only when HavePicture is on and a picture is set; otherwise the invalid
    // size makes the caption follow the alignment.
    const QSize picture = m_havePicture && !m_picture.isNull() ? m_picture.size() : QSize();
    return skinButtonGeometry(size(), m_move.size(), text, picture, m_alignment);
}

void TSkinButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPixmap &face = m_hover ? m_move : m_up;
    // Pressing and then dragging off the button shows the normal face until the mouse comes back.
    const bool drawDown = m_pressed && m_hover;
    if (m_style != sbsBtn) {
        const QRect whole(QPoint(0, 0), m_move.size());
        // Draws the bitmap at its own size from the top-left corner, whatever size the widget has.
        p.drawPixmap(whole, face, whole);
        if (drawDown)
            p.drawPixmap(whole, m_down, whole);
        return;
    }

    const SkinButtonGeometry g = currentGeometry();
    auto slices = [&](const QPixmap &bmp) {
        p.drawPixmap(g.leftTarget, bmp, g.leftSource);
        // The middle is skipped when the button is 20 or fewer pixels wide.
        if (g.middleTarget.width() > 0)
            p.drawPixmap(g.middleTarget, bmp, g.middleSource);
        p.drawPixmap(g.rightTarget, bmp, g.rightSource);
    };
    slices(face);
    // DownIn is honoured only by text buttons; title buttons return before this point.
    if (drawDown || m_downIn)
        slices(m_down);

    if (!g.picture.isNull())
        p.drawPixmap(g.picture, m_maskedPicture);
    p.setPen(isEnabled() ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
    p.setFont(font());
    const QFontMetrics fm(font());
    // drawText takes a baseline, so the ascent is added to the caption's top.
    p.drawText(g.text.x(), g.text.y() + fm.ascent(), m_caption);
}

void TSkinButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    update();
}

void TSkinButton::mouseMoveEvent(QMouseEvent *event)
{
    // While the left button is held the moves keep coming after the mouse
    // left the button: it is hovered only while it is under the mouse.
    const bool over = rect().contains(event->position().toPoint());
    if (over != m_hover) {
        m_hover = over;
        update();
    }
    // Emitted for every move, inside or outside the button, in the button's own coordinates.
    emit OnMouseMove(event->position().toPoint());
}

void TSkinButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release with no left press on this button is ignored.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    const bool clicked = rect().contains(event->position().toPoint());
    // The OnClick handler may delete this button; the guard stops any member from being touched
    // afterwards.
    QPointer<TSkinButton> alive(this);
    if (clicked) {
        // The constructor sets NoFocus, so this runs only if the focus policy has been changed.
        if (focusPolicy() & Qt::ClickFocus)
            setFocus(Qt::MouseFocusReason);
        emit OnClick();
        if (!alive)
            return;
        // After the click: the maximise button becomes the restore button
        // and back. A release away from the button clicked nothing and
        // changes nothing.
        if (m_style == sbsMax)
            SetSkinButtonStyle(sbsNormal);
        else if (m_style == sbsNormal)
            SetSkinButtonStyle(sbsMax);
    }
    // Repaints to drop the pressed look, also after a release away from the button.
    update();
}

void TSkinButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Clears hover when the mouse leaves, since move events stop arriving once it is outside with
    // no button held.
    if (m_hover) {
        m_hover = false;
        update();
    }
}

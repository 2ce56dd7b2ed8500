/*
 * Draws and drives balloon hints. One THintWin filters every event of the application: when the
 * mouse enters a widget that has a toolTip, ActivateHint may attach a fresh THintBalloon as that
 * widget's child, and showBalloon pops it up near the cursor or under the widget, hiding any other
 * balloon already shown. Leaving, clicking, wheeling over or hiding the target hides the balloon,
 * and each balloon also hides itself after kStayMs. One path of a rounded body and a stem serves
 * as both the balloon's window mask and its painted outline.
 */
#include "ui/hintwin.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/skinart.h"

namespace {

constexpr int kStem = 10;          // height of the stem
constexpr int kStemHalf = 8;       // half its width at the body
constexpr int kRadius = 7;         // corners of the body
constexpr int kStayMs = 10000;     // a balloon nobody moves away from goes after this
const QColor kBack(0xf9, 0xfb, 0xfc);
const QColor kBorder(0x7b, 0x86, 0x93);

// An 18 x 18 icon drawn at run time: an accent-coloured disc with a white dot and bar.
QPixmap infoIcon()
{
    QPixmap pix(18, 18);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(skin::accent());
    p.drawEllipse(QRectF(0.5, 0.5, 17, 17));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(9, 5.2), 1.4, 1.4);
    p.drawRoundedRect(QRectF(7.8, 7.6, 2.4, 6.6), 1, 1);
    return pix;
}

// A QPointer, so it reads null once the application deletes the filter.
QPointer<THintWin> g_hintWin;

}  // namespace

// ---- THintBalloon ----------------------------------------------------------

THintBalloon::THintBalloon(QWidget *target, const QString &hint)
    : QWidget(target, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput
                          | Qt::WindowDoesNotAcceptFocus),
      m_target(target)
{
    // The window flags make the balloon a tooltip-type window that takes no focus or input. As the
    // target's child it dies with the target and balloonOf can find it.
    setObjectName(QStringLiteral("THintBalloon"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *lay = new QVBoxLayout(this);
    lay->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    auto *icon = new QLabel(this);
    icon->setPixmap(infoIcon());
    m_title = new QLabel(THintWin::title(), this);
    m_title->setObjectName(QStringLiteral("labTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    head->addWidget(icon);
    head->addWidget(m_title, 1);
    m_text = new QLabel(hint, this);
    m_text->setObjectName(QStringLiteral("labText"));
    // AutoText shows the hint as rich text when it looks like markup.
    m_text->setTextFormat(Qt::AutoText);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0x22, 0x29, 0x33));
    setPalette(pal);
    lay->addLayout(head);
    lay->addWidget(m_text);

    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    // One timer per balloon, restarted by every popup, so the balloon hides kStayMs after it was
    // last shown.
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

QString THintBalloon::title() const { return m_title->text(); }
QString THintBalloon::text() const { return m_text->text(); }

void THintBalloon::popup(const QString &text, QPoint tip)
{
    m_text->setText(text);
    QRect avail;
    if (QScreen *s = QGuiApplication::screenAt(tip))
        avail = s->availableGeometry();
    else if (QScreen *s = QGuiApplication::primaryScreen())
        avail = s->availableGeometry();

    // Measure the body with the stem below first; the margins only move.
    layout()->setContentsMargins(12, 9, 12, 10 + kStem);
    layout()->activate();
    const QSize size = layout()->totalSizeHint();
    const int w = size.width(), h = size.height();

    // The stem points up, with the balloon below the tip, when the whole balloon fits above the
    // screen's bottom or no screen is known. Example: with tip.y 1000, h 80 and a bottom of 1039,
    // 1080 does not fit, so the balloon goes above at y 920.
    m_stemUp = avail.isNull() || tip.y() + h <= avail.bottom();
    // The stem sits 24 px from the balloon's left edge unless the screen edge pushes the balloon
    // over. qMax keeps the bound valid when the balloon is wider than the screen.
    int x = tip.x() - 24;
    if (!avail.isNull())
        x = qBound(avail.left(), x, qMax(avail.left(), avail.right() - w));
    // The stem stays 15 px clear of each end, so it never cuts a rounded corner. Example: tip.x
    // 1910, w 200 and a right edge of 1919 give x 1719, and 191 is clamped to 185.
    m_stemX = qBound(kRadius + kStemHalf, tip.x() - x, w - kRadius - kStemHalf);
    const int y = m_stemUp ? tip.y() : tip.y() - h;
    if (m_stemUp)
        layout()->setContentsMargins(12, 9 + kStem, 12, 10);
    setGeometry(x, y, w, h);
    // The mask depends on the size and the stem, so it is rebuilt after setGeometry.
    reshape();
    show();
    raise();
    m_hideTimer->start(kStayMs);
}

namespace {
QPainterPath balloonPath(QSize size, bool stemUp, int stemX)
{
    const int w = size.width(), h = size.height();
    // The body is the balloon less kStem on the stem's side.
    const QRectF body = stemUp ? QRectF(0, kStem, w, h - kStem) : QRectF(0, 0, w, h - kStem);
    QPainterPath box;
    box.addRoundedRect(body, kRadius, kRadius);
    QPainterPath stem;
    if (stemUp) {
        // The stem's base reaches one pixel into the body, so the united path has no seam. The
        // point is set 4 px left of the middle of the base, so the stem leans. With stemX 24
        // pointing up, the base runs from 16 to 32 at y 11 and the point is at (20, 0).
        stem.moveTo(stemX - kStemHalf, kStem + 1);
        stem.lineTo(stemX - kStemHalf / 2.0, 0);
        stem.lineTo(stemX + kStemHalf, kStem + 1);
    } else {
        stem.moveTo(stemX - kStemHalf, h - kStem - 1);
        stem.lineTo(stemX - kStemHalf / 2.0, h);
        stem.lineTo(stemX + kStemHalf, h - kStem - 1);
    }
    stem.closeSubpath();
    return box.united(stem);
}
}  // namespace

void THintBalloon::reshape()
{
    const QPainterPath path = balloonPath(size(), m_stemUp, m_stemX);
    // The path is flattened to integer points, so the mask clips to whole pixels.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void THintBalloon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The full fill first covers the pixels the anti-aliased outline leaves partly painted.
    p.fillRect(rect(), kBack);
    // The outline is drawn one pixel smaller and shifted half a pixel, so its 1 px pen falls on
    // pixel centres inside the mask.
    QPainterPath path = balloonPath(size() - QSize(1, 1), m_stemUp, m_stemX);
    p.setPen(QPen(kBorder, 1));
    p.setBrush(kBack);
    p.drawPath(path.translated(0.5, 0.5));
}

// ---- THintWin --------------------------------------------------------------

THintWin::THintWin(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("THintWin")); }

void THintWin::install()
{
    // Later calls, and calls made before an application exists, do nothing.
    if (g_hintWin || !qApp)
        return;
    g_hintWin = new THintWin(qApp);
    // A filter on qApp sees the events of every object in the program.
    qApp->installEventFilter(g_hintWin);
}

THintWin *THintWin::instance() { return g_hintWin; }

THintBalloon *THintWin::balloonOf(QWidget *widget)
{
    if (!widget)
        return nullptr;
    // Only direct children are searched; a widget holds at most one balloon, because attaching
    // deletes the old one first.
    return widget->findChild<THintBalloon *>(QString(), Qt::FindDirectChildrenOnly);
}

void THintWin::ActivateHint(QWidget *target, const QString &hint)
{
    if (!target)
        return;
    // A widget hinted twice in a row keeps its balloon.
    if (target != m_lastHintTarget)
        AttachBalloonTip(target, hint);
    m_lastHintTarget = target;
}

void THintWin::AttachBalloonTip(QWidget *target, const QString &hint)
{
    // One balloon per widget: a fresh one takes the place of the old.
    if (THintBalloon *old = balloonOf(target))
        delete old;
    new THintBalloon(target, hint);
    // The count and the signal follow every attachment, including replacements.
    ++m_attachments;
    emit attached(target);
}

void THintWin::showBalloon(QWidget *target)
{
    THintBalloon *b = balloonOf(target);
    if (!b)
        return;
    if (m_shown && m_shown != b)
        m_shown->hide();
    QPoint tip = QCursor::pos();
    // With the cursor over the target, the tip goes 20 px below the cursor; otherwise it goes to
    // the bottom centre of the widget.
    if (target->rect().contains(target->mapFromGlobal(tip)))
        tip += QPoint(0, 20);  // clear of the mouse pointer
    else
        tip = target->mapToGlobal(QPoint(target->width() / 2, target->height()));
    // The text is read from the target's toolTip at each showing, so a tooltip changed since the
    // attach shows its new text.
    b->popup(target->toolTip(), tip);
    m_shown = b;
}

void THintWin::hideBalloon()
{
    if (m_shown)
        m_shown->hide();
    m_shown = nullptr;
}

bool THintWin::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter: {
        if (!watched->isWidgetType())
            break;
        auto *w = static_cast<QWidget *>(watched);
        // Balloons themselves are skipped, and so are widgets with an empty toolTip.
        if (qobject_cast<THintBalloon *>(w) || w->toolTip().isEmpty())
            break;
        ActivateHint(w, w->toolTip());
        showBalloon(w);
        break;
    }
    case QEvent::ToolTip:
        // Widgets with a hint have their balloon; only item tooltips and
        // the like go on to Qt.
        if (watched->isWidgetType() && !static_cast<QWidget *>(watched)->toolTip().isEmpty())
            return true;
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Hide:
        // Only events on the target of the shown balloon hide it.
        if (m_shown && watched == m_shown->target())
            hideBalloon();
        break;
    default:
        break;
    }
    // Apart from swallowed ToolTip events, every event goes on to its receiver.
    return false;
}

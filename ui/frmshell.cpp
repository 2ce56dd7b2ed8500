/*
 * Builds the skinned frame that the main window and every dialog share. SkinFrame lays three
 * strips of skin pictures around panClient, places the caption and the title buttons on the top
 * band by hand, and filters the window's, band's and title images' events to re-clip, re-place and
 * drag. Each shell creates one SkinFrame as its own child and copies the frame's widget pointers
 * into same-named public fields through adopt, so derived windows reach the parts directly.
 * Title-button clicks go back to the frame, and TFrmMidShell also positions itself on each
 * showing.
 */
#include "ui/frmshell.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/skinart.h"
#include "ui/skinbutton.h"

QRegion roundedFrameRegion(QSize size)
{
    QPainterPath path;
    // Both radii are 5.5, so the corners follow an 11 x 11 ellipse. The path is flattened to a
    // polygon with integer points, so the mask edge steps pixel by pixel; a new region is built
    // for every size.
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), 5.5, 5.5);
    return QRegion(path.toFillPolygon().toPolygon());
}

// On a band 640 wide, close sits at 616, maximise at 599, minimise at 582 and help at 565. The
// last three are 17 px apart, while close is 24 px from the edge.
int titleButtonLeft(TitleButton which, int width)
{
    switch (which) {
    case TitleButton::Close:
        return width - 24;
    case TitleButton::Min:
        return width - 58;
    case TitleButton::Max:
        return width - 41;
    // Help, and any value outside the enum, leaves the switch and gets the leftmost slot.
    case TitleButton::Help:
        break;
    }
    return width - 75;
}

// The frame of one window: builds the strips, the caption and the title
// buttons on it, and keeps them right through resizes, state changes and
// drags of the title band.
class SkinFrame : public QObject {
public:
    // ALLBUTTONS adds minimise, help and maximise; without it only the close button exists.
    SkinFrame(QWidget *window, bool allButtons);

    void TitleButtonClick(TSkinButton *button);

    QWidget *window;
    // These are children of the window, created here; the shells copy the pointers and do not own
    // them separately.
    QWidget *panTop, *Panel2, *Panel3, *panClient;
    QLabel *imaTopL, *imaTopC, *imaTopR, *Image4, *Image5, *Image6, *Image7, *Image8;
    QLabel *labCaption;
    // The buttons other than CloseButton stay null when the frame was built without all buttons,
    // so every use checks them.
    TSkinButton *CloseButton = nullptr, *MinButton = nullptr, *HelpButton = nullptr,
                *MaxButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *image(QWidget *parent, const char *name, const char *art, Qt::Orientation stretch = {});
    TSkinButton *titleButton(const char *name, TSkinButtonStyle style);
    void clip();
    void placeTitleBand();
    void FormResize();
    void syncMaxButton();
    void imaTopCMouseDown(QMouseEvent *event);

    // Set only when the window system will not run the move itself; a mouse release clears it.
    bool m_dragging = false;
    // The cursor's global position minus the window's position at the press.
    QPoint m_dragOffset;
};

// Parented to the window, the frame is deleted with it. The minimum size gives every framed window
// its 640 x 480 floor.
SkinFrame::SkinFrame(QWidget *w, bool allButtons) : QObject(w), window(w)
{
    setObjectName(QStringLiteral("SkinFrame"));
    window->setMinimumSize(kFrameMinimumSize);

    // The layout has no margins and no spacing, so the strips touch the window edges that the mask
    // rounds off.
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    panTop = new QWidget(window);
    panTop->setObjectName(QStringLiteral("panTop"));
    panTop->setFixedHeight(35);
    auto *top = new QHBoxLayout(panTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    imaTopL = image(panTop, "imaTopL", "TopL");
    imaTopC = image(panTop, "imaTopC", "TopC", Qt::Horizontal);
    imaTopR = image(panTop, "imaTopR", "TopR");
    top->addWidget(imaTopL);
    // The stretch factor gives the centre picture all the width the two corners leave.
    top->addWidget(imaTopC, 1);
    top->addWidget(imaTopR);

    // The caption is a child of the band but is not in its layout; placeTitleBand sets its
    // geometry.
    labCaption = new QLabel(panTop);
    labCaption->setObjectName(QStringLiteral("labCaption"));
    // Presses on the caption pass to the title image beneath it, so dragging by the caption text
    // still moves the window.
    labCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    labCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont f = labCaption->font();
    f.setBold(true);
    f.setPixelSize(14);
    labCaption->setFont(f);
    QPalette pal = labCaption->palette();
    pal.setColor(QPalette::WindowText, skin::captionText());
    labCaption->setPalette(pal);

    Panel3 = new QWidget(window);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *mid = new QHBoxLayout(Panel3);
    mid->setContentsMargins(0, 0, 0, 0);
    mid->setSpacing(0);
    // The side pictures stretch down the middle strip, whatever its height.
    Image7 = image(Panel3, "Image7", "SideL", Qt::Vertical);
    Image8 = image(Panel3, "Image8", "SideR", Qt::Vertical);
    panClient = new QWidget(Panel3);
    panClient->setObjectName(QStringLiteral("panClient"));
    mid->addWidget(Image7);
    mid->addWidget(panClient, 1);
    mid->addWidget(Image8);

    Panel2 = new QWidget(window);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(22);
    auto *bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    Image4 = image(Panel2, "Image4", "BottomL");
    Image6 = image(Panel2, "Image6", "BottomC", Qt::Horizontal);
    Image5 = image(Panel2, "Image5", "BottomR");
    bottom->addWidget(Image4);
    bottom->addWidget(Image6, 1);
    bottom->addWidget(Image5);

    outer->addWidget(panTop);
    outer->addWidget(Panel3, 1);
    outer->addWidget(Panel2);

    // Sets the mask for the window's size at construction; later resizes redo it through
    // FormResize.
    clip();
    // Created in this order: close, minimise, help, maximise.
    CloseButton = titleButton("CloseButton", sbsClose);
    if (allButtons) {
        MinButton = titleButton("MinButton", sbsMin);
        HelpButton = titleButton("HelpButton", sbsHelp);
        // A window that is already maximised gets the restore style, so the button's first click
        // undoes the maximise.
        MaxButton = titleButton("MaxButton",
                                window->windowState() & Qt::WindowMaximized ? sbsNormal : sbsMax);
    }
    clip();
    placeTitleBand();

    // One filter covers all five objects; eventFilter tells them apart by the watched pointer.
    window->installEventFilter(this);
    panTop->installEventFilter(this);
    for (QLabel *l : {imaTopL, imaTopC, imaTopR})
        l->installEventFilter(this);
}

// A strip of the frame: sized to its picture, or with STRETCH the picture
// stretched along that direction and the strip's other side fixed.
QLabel *SkinFrame::image(QWidget *parent, const char *name, const char *art, Qt::Orientation stretch)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    const QPixmap pix = skin::bitmap(QLatin1String(art));
    l->setPixmap(pix);
    // Qt::Orientation{} is neither Horizontal nor Vertical and means no stretch; only stretched
    // strips scale their picture.
    l->setScaledContents(stretch != Qt::Orientation{});
    if (stretch == Qt::Horizontal) {
        // Ignored lets the layout give the strip any width, so the picture's own width never
        // raises the window's minimum width.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        l->setFixedHeight(pix.height());
    } else if (stretch == Qt::Vertical) {
        l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        l->setFixedWidth(pix.width());
    } else {
        // Corner pieces keep exactly the picture's size.
        l->setFixedSize(pix.size());
    }
    return l;
}

TSkinButton *SkinFrame::titleButton(const char *name, TSkinButtonStyle style)
{
    auto *b = new TSkinButton(panTop);
    b->setObjectName(QLatin1String(name));
    b->SetSkinButtonStyle(style);
    // The lambda passes the button itself, so the action follows the button's current style rather
    // than the button's identity.
    QObject::connect(b, &TSkinButton::OnClick, this, [this, b] { TitleButtonClick(b); });
    return b;
}

void SkinFrame::clip() { window->setMask(roundedFrameRegion(window->size())); }

// The caption and the title buttons have no layout: they sit on the title
// images at places counted from the band's right edge.
void SkinFrame::placeTitleBand()
{
    // Positions count from the band's current width, which follows the window's width.
    const int w = panTop->width();
    if (CloseButton)
        CloseButton->move(titleButtonLeft(TitleButton::Close, w), kTitleButtonTop);
    if (MinButton)
        MinButton->move(titleButtonLeft(TitleButton::Min, w), kTitleButtonTop);
    if (MaxButton)
        MaxButton->move(titleButtonLeft(TitleButton::Max, w), kTitleButtonTop);
    if (HelpButton)
        HelpButton->move(titleButtonLeft(TitleButton::Help, w), kTitleButtonTop);
    // The caption ends 8 px before the leftmost button. At a width of 640 with all buttons it is
    // 565 - 24 = 541 wide, and 592 wide with only close. qMax keeps the width at zero or more on
    // very narrow bands.
    const int buttonsLeft = titleButtonLeft(HelpButton ? TitleButton::Help : TitleButton::Close, w);
    labCaption->setGeometry(16, 0, qMax(0, buttonsLeft - 16 - 8), panTop->height() - 2);
    // The caption is raised before the buttons, so the buttons end up above both it and the title
    // pictures.
    labCaption->raise();
    for (TSkinButton *b : {CloseButton, MinButton, HelpButton, MaxButton})
        if (b)
            b->raise();
}

void SkinFrame::FormResize()
{
    clip();
    placeTitleBand();
    const QSize s = window->size();
    // A window under the minimum grows back, for example from 500 x 600 to 640 x 600. That resize
    // fires a second Resize event, where the size already fits, so the check stops there.
    const QSize grown = s.expandedTo(kFrameMinimumSize);
    if (grown != s)
        window->resize(grown);
}

void SkinFrame::syncMaxButton()
{
    if (!MaxButton)
        return;
    const Qt::WindowStates st = window->windowState();
    // While the window is minimised the button keeps its last style.
    if (st & Qt::WindowMinimized)
        return;
    MaxButton->SetSkinButtonStyle(st & Qt::WindowMaximized ? sbsNormal : sbsMax);
}

void SkinFrame::TitleButtonClick(TSkinButton *button)
{
    // The switch goes by style, so the maximise button maximises or restores according to what
    // syncMaxButton last set.
    switch (button->SkinButtonStyle()) {
    case sbsMin: {
        // The whole program goes to the task bar, not only this window.
        const QList<QWidget *> tops = QApplication::topLevelWidgets();
        for (QWidget *w : tops) {
            const Qt::WindowType type = w->windowType();
            // Only visible ordinary windows and dialogs are minimised. Tooltip-type windows such
            // as hint balloons, and popups, are skipped.
            if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog))
                w->showMinimized();
        }
        break;
    }
    case sbsMax:
        window->showMaximized();
        break;
    case sbsNormal:
        window->showNormal();
        break;
    case sbsClose:
        window->close();
        break;
    // The help and plain styles have no action here.
    case sbsHelp:
    case sbsBtn:
        break;
    }
}

void SkinFrame::imaTopCMouseDown(QMouseEvent *event)
{
    // A maximised or full-screen window is not dragged.
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    QWindow *handle = window->windowHandle();
    // startSystemMove hands the move to the window system and returns false where that is not
    // supported. In that case the mouse moves below drive the window instead.
    if (handle && handle->startSystemMove())
        return;
    // The window system runs no move loop for us: follow the mouse ourselves.
    m_dragging = true;
    // Example: with the cursor at (500, 300) and the window at (400, 250), the offset is (100,
    // 50). A move of the cursor to (520, 310) then puts the window at (420, 260).
    m_dragOffset = event->globalPosition().toPoint() - window->pos();
}

bool SkinFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window) {
        if (event->type() == QEvent::Resize) {
            FormResize();
        } else if (event->type() == QEvent::WindowStateChange) {
            // After the button's own toggle has run, make the maximise
            // button match the window, whoever changed its state.
            QMetaObject::invokeMethod(this, [this] { syncMaxButton(); }, Qt::QueuedConnection);
        }
        // The filter never consumes the window's events, so the window still handles them itself.
        return false;
    }
    if (watched == panTop) {
        if (event->type() == QEvent::Resize)
            placeTitleBand();
        return false;
    }
    // One of the three title images.
    switch (event->type()) {
    // Only a left press starts a drag.
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton)
            imaTopCMouseDown(me);
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto *me = static_cast<QMouseEvent *>(event);
            // Only a drag that the code runs itself moves the window here; a system move never set
            // m_dragging.
            window->move(me->globalPosition().toPoint() - m_dragOffset);
        }
        break;
    case QEvent::MouseButtonRelease:
        // The pressed label keeps Qt's implicit mouse grab, so the release arrives here even when
        // the cursor has left it.
        m_dragging = false;
        break;
    default:
        break;
    }
    return false;
}

namespace {
// Works for both shells because they declare fields of the same names. Only CloseButton is copied
// among the buttons, since it is the one button every frame has.
template <class W>
void adopt(W *w, SkinFrame *f)
{
    w->panClient = f->panClient;
    w->labCaption = f->labCaption;
    w->panTop = f->panTop;
    w->Panel2 = f->Panel2;
    w->Panel3 = f->Panel3;
    w->imaTopL = f->imaTopL;
    w->imaTopC = f->imaTopC;
    w->imaTopR = f->imaTopR;
    w->Image4 = f->Image4;
    w->Image5 = f->Image5;
    w->Image6 = f->Image6;
    w->Image7 = f->Image7;
    w->Image8 = f->Image8;
    w->CloseButton = f->CloseButton;
}
}  // namespace

// A frameless top-level window with all four title buttons.
TFrmShell::TFrmShell(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    m_frame = new SkinFrame(this, true);
    adopt(this, m_frame);
    // The three extra buttons exist only in this shell, so they are copied here rather than in
    // adopt.
    MinButton = m_frame->MinButton;
    HelpButton = m_frame->HelpButton;
    MaxButton = m_frame->MaxButton;
}

void TFrmShell::setCaption(const QString &text)
{
    labCaption->setText(text);
    // The native title is set too, so the task bar and window lists show the same text as the
    // drawn caption.
    setWindowTitle(text);
}

QString TFrmShell::caption() const { return labCaption->text(); }

void TFrmShell::TitleButtonClick(TSkinButton *Sender) { m_frame->TitleButtonClick(Sender); }

// A frameless modal dialog whose frame has only the close button.
TFrmMidShell::TFrmMidShell(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(true);
    m_frame = new SkinFrame(this, false);
    adopt(this, m_frame);
}

void TFrmMidShell::setCaption(const QString &text)
{
    labCaption->setText(text);
    setWindowTitle(text);
}

QString TFrmMidShell::caption() const { return labCaption->text(); }

void TFrmMidShell::TitleButtonClick(TSkinButton *Sender) { m_frame->TitleButtonClick(Sender); }

QPoint TFrmMidShell::placement() const
{
    // The owner is the top-level window of the parent, and it is ignored while hidden.
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && !owner->isVisible())
        owner = nullptr;
    // The screen is found in turn from the owner, the dialog itself and the primary screen; with
    // none of them a fixed 1024 x 768 area at the origin stands in.
    QScreen *screen = owner ? owner->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A dialog that has not been laid out yet counts at least its minimum size, which is 640 x 480
    // through the frame.
    const QSize size = this->size().expandedTo(minimumSize());
    const QRect over = owner ? owner->frameGeometry() : area;
    // QRect::center rounds down, and the added (1, 1) evens out the margins. For example, over (0,
    // 0, 1024, 768) the centre is (511, 383), so a 640 x 480 dialog goes to (192, 144), leaving
    // 192 px on each side.
    QPoint topLeft = over.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1);
    // Kept on the screen, its title band first.
    topLeft.setX(qBound(area.left(), topLeft.x(), qMax(area.left(), area.right() - size.width() + 1)));
    // qMax keeps the upper bound at least the lower one. A dialog taller than the area is pinned
    // to the area's top, so its title band stays reachable; for example, 800 high in 700 puts y at
    // area.top().
    topLeft.setY(qBound(area.top(), topLeft.y(), qMax(area.top(), area.bottom() - size.height() + 1)));
    return topLeft;
}

void TFrmMidShell::setVisible(bool visible)
{
    // Only a hidden dialog that is about to show, and is not maximised or full screen, is moved.
    // The move comes before QDialog::setVisible, so the window first appears in its place.
    if (visible && !isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        move(placement());
    QDialog::setVisible(visible);
}

/*
 * Runs the front desk's main window, with a women's half and a men's half. Each half has an icon
 * list of its section's open visits, an entry field that switches between 录入 and 报账, and a settle
 * field, with an account query box and a navigation bar around them. A 3-second timer reloads both
 * lists through OpenVisits and rebuilds a list only when its rows changed. A submitted entry goes
 * to EnterItems or ReportService, and each EntryResult becomes a message box. Function keys reach
 * HookKey through an application-wide HotKeyHook, whichever widget has the focus. The builders
 * fill the per-section members through the SectionSide that side() returns, so each builder needs
 * its parent splitter or panel to exist already.
 */
#include "frontdesk/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "data/database.h"
#include "data/dberror.h"
#include "data/format.h"
#include "data/procedures.h"
#include "frontdesk/entry_ops.h"
#include "frontdesk/lookup_ops.h"
#include "ui/application.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

// The function keys seen by the whole program: an application-wide filter
// that acts once per key press (auto-repeats included) and lets every key
// go on to the window that has the focus.
class HotKeyHook : public QObject {
public:
    // Parented to the window but installed on the whole application, so it sees key presses bound
    // for any widget in any window; the destructor takes it off the application again.
    explicit HotKeyHook(TFrmMain *owner) : QObject(owner), m_owner(owner) { qApp->installEventFilter(this); }
    ~HotKeyHook() override { qApp->removeEventFilter(this); }

    // Always returns false: the hook only watches, and the press still reaches the focus widget,
    // so an F-key typed into a field also arrives there.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // One key press passes the filter once for each receiver: the
        // window, the focus widget and the parents it propagates to. Only
        // its first delivery counts. A press the hook acted on may open a
        // window whose own key presses come and go before the first one
        // goes on to the parents, so every press acted on is remembered
        // with where its delivery has got to, not only the last one.
        for (Delivery &d : m_acted) {
            // This is the same press moving on to the parent of the receiver it last reached, or
            // from a platform window to the widget inside it. The entry is advanced to the new
            // receiver and nothing is acted on.
            if (d.event == event && d.receiver && continuesDelivery(d.receiver, watched)) {
                d.receiver = watched;
                return false;
            }
        }
        // A modal window blocks the main window: its fields are not ours
        // to move the focus into, and F10 must not close it from behind.
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return false;
        // An event at the address of one acted on before is a later press.
        m_acted.removeIf([event](const Delivery &d) { return d.event == event || !d.receiver; });
        // At most 16 presses are remembered, and the oldest is dropped first. A dropped press that
        // later reaches a parent is no longer recognised and is treated as a new press.
        if (m_acted.size() >= 16)
            m_acted.removeFirst();
        m_acted.append({event, watched});
        // Acts at the press's first delivery, before the focus widget has seen it.
        m_owner->HookKey(static_cast<QKeyEvent *>(event)->key());
        return false;
    }

private:
    struct Delivery {
        const QEvent *event;
        // The QPointer turns null when the receiver is destroyed. Such an entry never matches
        // again and is removed at the next new press.
        QPointer<QObject> receiver;  // the last receiver it reached
    };

    // True only when WATCHED is a widget. If the last receiver was a widget, WATCHED must be its
    // parent widget. If it was a platform window, WATCHED must sit in the top-level widget that
    // owns that window. Any other pairing means a different delivery.
    static bool continuesDelivery(const QObject *last, QObject *watched)
    {
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (last->isWidgetType())
            return static_cast<const QWidget *>(last)->parentWidget() == w;
        // From the platform window on to the widget inside it.
        return last->isWindowType() && w->window()->windowHandle() == last;
    }

    TFrmMain *m_owner;
    QList<Delivery> m_acted;
};

namespace {

// Caption of the informational and warning boxes; hard failures use their own captions.
const QString kSystemTip = QStringLiteral("系统提示");

// What differs between the two sections on this window.
struct SectionLook {
    // the section's half of the lists
    const char *panel, *head, *image, *title, *list;
    QString titleText;
    QColor titleColour, dark, light, sign;
    // its entry field
    QString entryCaption;
    // Object names given to the widgets the builders create, so the section's widgets can be found
    // by name.
    const char *entryBox, *entryEdit, *inputRadio, *reportRadio, *entryButton;
    Qt::Key inputKey, reportKey;  // hot keys: focus the field in that mode
    // its settle field
    QString settleCaption;
    const char *settleBox, *settleEdit, *settleButton;
    Qt::Key settleKey;
    QColor settleColour;
};

// Two static looks, built on first use. Men use F2 for 录入, F4 for 报账 and F6 to settle; women use
// F1, F3 and F5. Any section other than Men gets the women's look.
const SectionLook &look(Section section)
{
    static const SectionLook men{
        "Panel7", "panManHead", "Image2", "Label3", "LVman",
        QStringLiteral(" 男   部"), QColor(0x00, 0xff, 0x00), QColor(0x0b, 0x6e, 0x1e), QColor(0x39, 0xc4, 0x4a),
        QColor(0x00, 0xff, 0x00),
        QStringLiteral(" 男部数据录入"), "GroupBox4", "Edit4", "rbtnminput", "rbtnmup", "Button5",
        Qt::Key_F2, Qt::Key_F4,
        QStringLiteral("  男 部 结  算  "), "GroupBox1", "Edit1", "Button3", Qt::Key_F6,
        QColor(0x00, 0x80, 0x00)};
    static const SectionLook women{
        "Panel6", "panWomenHead", "Image1", "Label2", "LVwomen",
        QStringLiteral(" 女   部"), QColor(0xff, 0x00, 0x00), QColor(0xa3, 0x10, 0x2c), QColor(0xf0, 0x4a, 0x68),
        QColor(0xff, 0x30, 0x30),
        QStringLiteral(" 女部数据录入"), "GroupBox3", "Edit3", "rbtnwinput", "rbtnwup", "Button2",
        Qt::Key_F1, Qt::Key_F3,
        QStringLiteral("  女 部 结  算  "), "GroupBox2", "Edit2", "Button4", Qt::Key_F5,
        QColor(0xd0, 0x00, 0x00)};
    return section == Section::Men ? men : women;
}

// The highest plate the entry accepts; every plate up to it has a picture.
constexpr int kLastPlate = 200;

// Plate N as a numbered key tag in the section's colours.
QPixmap platePicture(Section section, int n)
{
    // The picture is 48×48 logical pixels, backed by device-pixel-ratio times as many real pixels,
    // so it stays sharp on high-DPI screens.
    const qreal dpr = qApp->devicePixelRatio();
    QPixmap pm(QSize(48, 48) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tag(4.5, 3.5, 39, 41);
    QLinearGradient fill(tag.topLeft(), tag.bottomLeft());
    fill.setColorAt(0, look(section).light);
    fill.setColorAt(1, look(section).dark);
    p.setPen(QPen(look(section).dark.darker(130), 1));
    p.setBrush(fill);
    p.drawRoundedRect(tag, 8, 8);
    // the hole of the tag's ring
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 10), 3, 3);
    QFont f = qApp->font();
    f.setBold(true);
    // Three-digit plates (100 to 200) get 16 px digits so they fit the 40 px text box; shorter
    // numbers get 21 px.
    f.setPixelSize(n >= 100 ? 16 : 21);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 14, 40, 30), Qt::AlignCenter, QString::number(n));
    return pm;
}

const QList<QIcon> &plateIcons(Section section)
{
    // One icon list per section, built on the first call and kept for the program's life. It holds
    // 201 icons, one for each plate 0 to 200, and the icon at index N shows plate N.
    static QList<QIcon> lists[2];
    QList<QIcon> &icons = lists[sexCode(section)];
    if (icons.isEmpty())
        for (int n = 0; n <= kLastPlate; ++n)
            icons << QIcon(platePicture(section, n));
    return icons;
}

// The section's sign beside its heading.
QPixmap sectionPicture(Section section)
{
    const qreal dpr = qApp->devicePixelRatio();
    QPixmap pm(QSize(32, 32) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look(section).sign, 2.5));
    p.setBrush(Qt::NoBrush);
    if (section == Section::Men) {  // ♂
        p.drawEllipse(QPointF(13, 19), 8, 8);
        p.drawLine(QPointF(19, 13), QPointF(27, 5));
        p.drawLine(QPointF(20, 5), QPointF(27, 5));
        p.drawLine(QPointF(27, 5), QPointF(27, 12));
    } else {  // ♀
        p.drawEllipse(QPointF(16, 12), 8, 8);
        p.drawLine(QPointF(16, 20), QPointF(16, 30));
        p.drawLine(QPointF(11, 25), QPointF(21, 25));
    }
    return pm;
}

QLabel *hintLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // The object name carries the text, e.g. "labHintF2". A disabled label is drawn greyed out, as
    // a hint.
    l->setObjectName(QStringLiteral("labHint") + text);
    l->setEnabled(false);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// "F2" for Qt::Key_F2.
QString keyName(Qt::Key key) { return QKeySequence(key).toString(QKeySequence::PortableText); }

QListWidget *iconList(const char *name, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(48, 48));
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setWordWrap(false);
    list->setSpacing(4);
    const QFontMetrics fm(list->font());
    // Each cell is at least 84 px wide, or wider if needed to fit "￥8888.88 元" plus 12 px. Its
    // height holds the 48 px icon, one line of text and 16 px of room.
    list->setGridSize(QSize(qMax(84, fm.horizontalAdvance(QStringLiteral("￥8888.88 元")) + 12),
                            48 + fm.height() + 16));
    // A right click emits customContextMenuRequested, which the constructor sends on to
    // showListMenu.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

}  // namespace

TFrmMain::TFrmMain(QWidget *parent) : TFrmShell(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    setCaption(QStringLiteral("CalderisV1.1"));
    Label4 = labCaption;
    // ImageList1 holds the men's plate pictures and ImageList2 the women's. side() hands them out
    // as the section's pictures.
    ImageList1 = plateIcons(Section::Men);
    ImageList2 = plateIcons(Section::Women);

    auto *root = new QVBoxLayout(panClient);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildNavigation(panClient);
    root->addWidget(Panel8);

    Splitter1 = new QSplitter(Qt::Vertical, panClient);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    root->addWidget(Splitter1, 1);

    Splitter2 = new QSplitter(Qt::Horizontal, Splitter1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    // buildSection parents its panel to Splitter2, so the splitter has to exist first. The women's
    // half is added first and goes on the left.
    Panel6 = buildSection(Section::Women);
    Panel7 = buildSection(Section::Men);
    Splitter2->addWidget(Panel6);
    Splitter2->addWidget(Panel7);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 1);

    Panel4 = new QFrame(Splitter1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFrameShape(QFrame::StyledPanel);
    auto *band = new QHBoxLayout(Panel4);
    band->setContentsMargins(6, 4, 6, 6);
    band->setSpacing(8);
    // The entry and settle builders parent their boxes to Panel4, which must therefore exist
    // first. The band runs women's entry, women's settle, query, men's entry, men's settle, with
    // width weights 3:2:2:3:2.
    GroupBox3 = buildEntryBox(Section::Women);
    GroupBox2 = buildSettleBox(Section::Women);
    GroupBox5 = buildQueryBox();
    GroupBox4 = buildEntryBox(Section::Men);
    GroupBox1 = buildSettleBox(Section::Men);
    band->addWidget(GroupBox3, 3);
    band->addWidget(GroupBox2, 2);
    band->addWidget(GroupBox5, 2);
    band->addWidget(GroupBox4, 3);
    band->addWidget(GroupBox1, 2);
    // The band can grow by at most 40 px beyond its natural height.
    Panel4->setMaximumHeight(Panel4->sizeHint().height() + 40);

    Splitter1->addWidget(Splitter2);
    Splitter1->addWidget(Panel4);
    Splitter1->setStretchFactor(0, 1);
    // The band's stretch is 0, so extra height goes to the lists.
    Splitter1->setStretchFactor(1, 0);

    // Popup menus of the lists (their actions are connected by the list
    // actions); the 挂账 entries exist but are never offered.
    PopupMenuWomen = new QMenu(this);
    PopupMenuWomen->setObjectName(QStringLiteral("PopupMenuWomen"));
    N1 = PopupMenuWomen->addAction(QStringLiteral("挂账"));
    N2 = PopupMenuWomen->addAction(QStringLiteral("合帐"));
    N5 = PopupMenuWomen->addAction(QStringLiteral("换号"));
    PopupMenuMan = new QMenu(this);
    PopupMenuMan->setObjectName(QStringLiteral("PopupMenuMan"));
    N3 = PopupMenuMan->addAction(QStringLiteral("挂账"));
    N4 = PopupMenuMan->addAction(QStringLiteral("合帐"));
    N6 = PopupMenuMan->addAction(QStringLiteral("换号"));
    const QList<std::pair<QAction *, const char *>> actions = {
        {N1, "N1"}, {N2, "N2"}, {N5, "N5"}, {N3, "N3"}, {N4, "N4"}, {N6, "N6"}};
    for (const auto &[a, name] : actions)
        a->setObjectName(QLatin1String(name));
    N1->setVisible(false);
    N3->setVisible(false);

    // A selection change decides whether the list offers its popup menu (menuFollowsSelection).
    connectHandler(LVman, &QListWidget::itemSelectionChanged, this, &TFrmMain::LVmanClick);
    connectHandler(LVwomen, &QListWidget::itemSelectionChanged, this, &TFrmMain::LVwomenClick);
    for (QListWidget *list : {LVman, LVwomen})
        connectHandler(list, &QListWidget::customContextMenuRequested, this,
                [this, list](const QPoint &pos) { showListMenu(list, pos); });

    // Key presses and releases in the four fields pass through this window's eventFilter first.
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
        e->installEventFilter(this);
    // Tab runs from the women's entry to the women's settle field, then to the men's entry and the
    // men's settle field.
    setTabOrder(Edit3, Edit2);
    setTabOrder(Edit2, Edit4);
    setTabOrder(Edit4, Edit1);

    // Nothing here touches the database: the connection is opened after
    // the main window exists. The lists first fill at the first tick.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The lists are refreshed every 3000 ms while the database is open.
    Timer1->setInterval(3000);
    connectHandler(Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);
    Timer1->start();

    wireBillActions();
    m_hook = new HotKeyHook(this);
    resize(1024, 740);
}

TFrmMain::~TFrmMain()
{
    // Deleting the hook here takes it off the application as destruction begins, before Qt deletes
    // the window's children.
    delete m_hook;
    m_hook = nullptr;
}

void TFrmMain::buildNavigation(QWidget *host)
{
    Panel8 = new QFrame(host);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    auto *bar = new QHBoxLayout(Panel8);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(2);
    // Makes one navigation button and connects it to its handler.
    const auto make = [&](QToolButton *&b, const char *name, const QString &text, void (TFrmMain::*slot)()) {
        b = new QToolButton(Panel8);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setAutoRaise(true);
        // The buttons never take the focus, so clicking one leaves the cursor in the entry field.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        connectHandler(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
    };
    make(SpeedButton3, "SpeedButton3", QStringLiteral("【系统参数设置】"), &TFrmMain::SpeedButton3Click);
    make(SpeedButton2, "SpeedButton2", QStringLiteral("【技师信息维护】"), &TFrmMain::SpeedButton2Click);
    make(SpeedButton6, "SpeedButton6", QStringLiteral("【技师数据查询】"), &TFrmMain::SpeedButton6Click);
    make(SpeedButton4, "SpeedButton4", QStringLiteral("【统计数据查询】"), &TFrmMain::SpeedButton4Click);
    make(SpeedButton9, "SpeedButton9", QStringLiteral("【会员卡管理】"), &TFrmMain::SpeedButton9Click);
    make(SpeedButton10, "SpeedButton10", QStringLiteral("【出库查询】"), &TFrmMain::SpeedButton10Click);
    make(SpeedButton11, "SpeedButton11", QStringLiteral("【交班】"), &TFrmMain::SpeedButton11Click);
    make(SpeedButton5, "SpeedButton5", QStringLiteral("【关于系统】"), &TFrmMain::SpeedButton5Click);
    make(SpeedButton1, "SpeedButton1", QStringLiteral("【退出系统】"), &TFrmMain::SpeedButton1Click);
    bar->addStretch(1);
    // Two blank places at the right end, found only by clicking them.
    make(SpeedButton8, "SpeedButton8", QString(), &TFrmMain::SpeedButton8Click);
    make(SpeedButton7, "SpeedButton7", QString(), &TFrmMain::SpeedButton7Click);
    SpeedButton8->setFixedWidth(25);
    SpeedButton7->setFixedWidth(15);
    SpeedButton8->setCursor(Qt::ArrowCursor);
    SpeedButton7->setCursor(Qt::ArrowCursor);
}

// Gathers one section's widgets, menus, remembered popup visit and plate pictures. Any section
// other than Men gets the women's members.
TFrmMain::SectionSide TFrmMain::side(Section section)
{
    if (section == Section::Men)
        return {LVman, Edit4, rbtnminput, rbtnmup, Button5, Edit1, Button3, Image2, Label3,
                PopupMenuMan, LVmanPopup, popupVisitMan, ImageList1};
    return {LVwomen, Edit3, rbtnwinput, rbtnwup, Button2, Edit2, Button4, Image1, Label2,
            PopupMenuWomen, LVwomenPopup, popupVisitWomen, ImageList2};
}

// Any list other than LVman is treated as the women's list.
Section TFrmMain::sectionOf(const QListWidget *list) const { return list == LVman ? Section::Men : Section::Women; }

QFrame *TFrmMain::buildSection(Section section)
{
    const SectionLook &l = look(section);
    SectionSide my = side(section);
    auto *panel = new QFrame(Splitter2);
    panel->setObjectName(QLatin1String(l.panel));
    auto *lay = new QVBoxLayout(panel);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(0);

    auto *head = new QFrame(panel);
    head->setObjectName(QLatin1String(l.head));
    head->setAutoFillBackground(true);
    QPalette pal = head->palette();
    pal.setColor(QPalette::Window, QColor(0x1e, 0x2a, 0x33));
    head->setPalette(pal);
    auto *headLay = new QHBoxLayout(head);
    headLay->setContentsMargins(8, 2, 8, 2);
    // The heading's sign and title are stored into the section's image and title members through
    // MY.
    my.image = new QLabel(head);
    my.image->setObjectName(QLatin1String(l.image));
    my.image->setPixmap(sectionPicture(section));
    my.title = new QLabel(l.titleText, head);
    my.title->setObjectName(QLatin1String(l.title));
    QFont f = my.title->font();
    f.setPixelSize(27);
    f.setBold(true);
    my.title->setFont(f);
    QPalette tp = my.title->palette();
    tp.setColor(QPalette::WindowText, l.titleColour);
    my.title->setPalette(tp);
    headLay->addWidget(my.image);
    headLay->addWidget(my.title);
    headLay->addStretch(1);
    lay->addWidget(head);

    // The list is stored into the section's list member; the constructor connects it under the
    // name LVman or LVwomen only after this has run.
    my.list = iconList(l.list, panel);
    lay->addWidget(my.list, 1);
    return panel;
}

QGroupBox *TFrmMain::buildEntryBox(Section section)
{
    const SectionLook &l = look(section);
    SectionSide my = side(section);
    auto *box = new QGroupBox(l.entryCaption, Panel4);
    box->setObjectName(QLatin1String(l.entryBox));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    my.entry = new QLineEdit(box);
    my.entry->setObjectName(QLatin1String(l.entryEdit));
    QFont ef = my.entry->font();
    // The entry text is 1.4 times the default size and bold.
    ef.setPointSizeF(ef.pointSizeF() * 1.4);
    ef.setBold(true);
    my.entry->setFont(ef);
    my.input = new QRadioButton(QStringLiteral("录入"), box);
    my.report = new QRadioButton(QStringLiteral("报账"), box);
    my.input->setObjectName(QLatin1String(l.inputRadio));
    my.report->setObjectName(QLatin1String(l.reportRadio));
    // 录入 is the starting mode. The radios and the button never take the focus, so the typed line
    // stays where it is.
    my.input->setChecked(true);
    my.input->setFocusPolicy(Qt::NoFocus);
    my.report->setFocusPolicy(Qt::NoFocus);
    my.submit = new QPushButton(QStringLiteral("录  入"), box);
    my.submit->setObjectName(QLatin1String(l.entryButton));
    my.submit->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(my.entry, 0, 0, 1, 3);
    grid->addWidget(my.input, 1, 0);
    grid->addWidget(my.report, 1, 1);
    grid->addWidget(my.submit, 1, 2, 2, 1);
    grid->addWidget(hintLabel(keyName(l.inputKey), box), 2, 0);
    grid->addWidget(hintLabel(keyName(l.reportKey), box), 2, 1);
    grid->setColumnStretch(2, 1);
    // Clicking the button submits the field as the Return key does.
    connectHandler(my.submit, &QPushButton::clicked, this,
            section == Section::Men ? &TFrmMain::Button5Click : &TFrmMain::Button2Click);
    return box;
}

QGroupBox *TFrmMain::buildSettleBox(Section section)
{
    const SectionLook &l = look(section);
    SectionSide my = side(section);
    auto *box = new QGroupBox(l.settleCaption, Panel4);
    box->setObjectName(QLatin1String(l.settleBox));
    QPalette pal = box->palette();
    pal.setColor(QPalette::WindowText, l.settleColour);
    box->setPalette(pal);
    QFont bf = box->font();
    bf.setBold(true);
    box->setFont(bf);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    auto *label = new QLabel(QStringLiteral("号码牌"), box);
    my.settle = new QLineEdit(box);
    my.settle->setObjectName(QLatin1String(l.settleEdit));
    // Three characters are enough for plates up to 200. The field is at least four zeros plus 12
    // px wide.
    my.settle->setMaxLength(3);
    QFont ef = my.settle->font();
    ef.setPointSizeF(ef.pointSizeF() * 1.4);
    my.settle->setFont(ef);
    my.settle->setMinimumWidth(QFontMetrics(ef).horizontalAdvance(QStringLiteral("0000")) + 12);
    my.settleButton = new QPushButton(QStringLiteral("结  算"), box);
    my.settleButton->setObjectName(QLatin1String(l.settleButton));
    my.settleButton->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(label, 0, 0);
    grid->addWidget(my.settle, 0, 1);
    grid->addWidget(my.settleButton, 1, 0, 1, 2);
    grid->addWidget(hintLabel(keyName(l.settleKey), box), 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return box;
}

QGroupBox *TFrmMain::buildQueryBox()
{
    auto *box = new QGroupBox(Panel4);
    box->setObjectName(QStringLiteral("GroupBox5"));
    auto *lay = new QVBoxLayout(box);
    lay->setContentsMargins(8, 4, 8, 4);
    lay->setSpacing(2);
    auto *label = new QLabel(QStringLiteral("已经账目查询"), box);
    label->setEnabled(false);
    label->setAlignment(Qt::AlignCenter);
    Button6 = new QPushButton(QStringLiteral("帐 目 查 询"), box);
    Button6->setObjectName(QStringLiteral("Button6"));
    Button6->setFocusPolicy(Qt::NoFocus);
    connectHandler(Button6, &QPushButton::clicked, this, &TFrmMain::Button6Click);
    lay->addWidget(label);
    lay->addWidget(Button6);
    lay->addWidget(hintLabel(QStringLiteral("F8"), box));
    return box;
}

// ---------------------------------------------------------------------------
// Occupancy lists

TFrmMain::Visit TFrmMain::visitOf(const QListWidgetItem *item)
{
    // A null item gives an empty Visit, whose id is an empty text.
    if (!item)
        return {};
    const QStringList sub = item->data(SubItemsRole).toStringList();
    // The Visit takes the item's shown text, then the total, id and plate stored with it in
    // SubItemsRole.
    return {item->text(), sub.value(0), sub.value(1), sub.value(2)};
}

TFrmMain::Visit TFrmMain::selectedVisit(const QListWidget *list)
{
    const QList<QListWidgetItem *> sel = list->selectedItems();
    // The lists allow a single selection, so the first selected item is the only one.
    return sel.isEmpty() ? Visit() : visitOf(sel.first());
}

void TFrmMain::LoadMenList() { loadList(Section::Men); }
void TFrmMain::LoadWomenList() { loadList(Section::Women); }

void TFrmMain::loadList(Section section)
{
    SectionSide my = side(section);
    QListWidget *list = my.list;
    QList<QStringList> rows;
    // Each row is the formatted total, the visit id and the plate. This is exactly what each item
    // stores, so the rows can be compared directly.
    for (const OpenVisit &v : OpenVisits(section))
        rows << QStringList{fmt::general(v.total), QString::number(v.id), v.plate};
    // Unchanged visits leave the list alone: selection, scrolling and an
    // open tooltip survive the tick.
    if (rows.size() == list->count()) {
        // A list with the same number of rows whose rows are all equal, in order, is left
        // untouched.
        bool same = true;
        for (int i = 0; same && i < rows.size(); ++i)
            same = list->item(i)->data(SubItemsRole).toStringList() == rows.at(i);
        if (same)
            return;
    }
    // The selection is remembered by visit id, not by position, so it follows its visit when
    // earlier visits close.
    const QString keep = selectedVisit(list).id;
    const int scroll = list->verticalScrollBar()->value();
    const QList<QIcon> &pictures = my.pictures;

    list->setUpdatesEnabled(false);
    // Blocks itemSelectionChanged while clear() and setCurrentItem() run. The popup menu is then
    // brought up to date once, at the end of the reload.
    const QSignalBlocker quiet(list);
    list->clear();
    QListWidgetItem *selected = nullptr;
    for (const QStringList &row : rows) {
        bool whole = false;
        // A plate that is not a whole number, or lies outside 0..200, gets no picture.
        const int n = row.at(2).toInt(&whole);
        auto *item = new QListWidgetItem(QStringLiteral("￥") + row.at(0) + QStringLiteral(" 元"), list);
        item->setData(SubItemsRole, row);
        // Every plate the entry accepts has its picture.
        if (whole && n >= 0 && n < pictures.size())
            item->setIcon(pictures.at(n));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        if (!keep.isEmpty() && row.at(1) == keep)
            selected = item;
    }
    if (selected)
        list->setCurrentItem(selected);
    // The layout must be done before the old scroll position can be set again; otherwise the
    // scroll range is still empty.
    list->doItemsLayout();
    list->verticalScrollBar()->setValue(scroll);
    list->setUpdatesEnabled(true);
    // The menu follows the selection, which may have gone with its visit.
    menuFollowsSelection(section);
}

void TFrmMain::showEvent(QShowEvent *event)
{
    TFrmShell::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // On the first show only, the men's field gets the focus in 录入 mode, as if F2 had been
    // pressed.
    HookKey(look(Section::Men).inputKey);
}

void TFrmMain::refresh()
{
    LoadWomenList();
    LoadMenList();
}

void TFrmMain::Timer1Timer()
{
    // A failed refresh says so once; the ticks behind its box wait.
    if (m_tickBusy || !db::isOpen())
        return;
    // The message box runs its own event loop, in which ticks keep firing. The flag makes those
    // ticks return until the box is closed.
    m_tickBusy = true;
    try {
        refresh();
        // Idle after writes: what was committed goes from the -wal into
        // tepa.dll, so that a copy of the file alone misses nothing.
        db::checkpointIfWritten();
    } catch (const DbError &e) {
        Msg::box(e.text(), CalderisApp::title(), Msg::Stop);
    }
    m_tickBusy = false;
}

void TFrmMain::menuFollowsSelection(Section section)
{
    SectionSide my = side(section);
    // The popup is offered only while an item is selected. With no selection, showListMenu does
    // nothing.
    my.popup = my.list->selectedItems().isEmpty() ? nullptr : my.menu;
}

void TFrmMain::LVmanClick() { menuFollowsSelection(Section::Men); }
void TFrmMain::LVwomenClick() { menuFollowsSelection(Section::Women); }

void TFrmMain::showListMenu(QListWidget *list, const QPoint &pos)
{
    SectionSide my = side(sectionOf(list));
    if (!my.popup)
        return;
    // The visit under the menu is kept in popupVisit for the menu's actions, even if the list
    // reloads while the menu is open.
    my.popupVisit = selectedVisit(list);
    my.popup->popup(list->viewport()->mapToGlobal(pos));
}

// ---------------------------------------------------------------------------
// Entry

void TFrmMain::SubmitEntry(Section section)
{
    SectionSide my = side(section);
    QLineEdit *edit = my.entry;
    const QString text = edit->text();
    // An empty field does nothing: no message, and the field keeps the focus it had.
    if (text.isEmpty())
        return;
    bool failed = false;
    bool notStored = false;  // the database could not write the file
    bool lost = false;       // the server could not be reached
    try {
        EntryResult r = EntryResult::Done;
        if (my.input->isChecked())
            r = EnterItems(section, text);
        else if (my.report->isChecked())
            r = ReportService(section, text);
        switch (r) {
        case EntryResult::Done:
            break;
        case EntryResult::MissingItem:
            Msg::box(QStringLiteral("请进行对应的参数设置！"), kSystemTip, Msg::Warning);
            break;
        case EntryResult::IllegalReport:
            Msg::box(QStringLiteral("非法报账！"), kSystemTip, Msg::Stop);
            break;
        case EntryResult::UnknownTechnician:
            Msg::box(QStringLiteral("技师【%1】不存在!").arg(ReportedTechnician(text)), kSystemTip, Msg::Warning);
            break;
        case EntryResult::PlateInUse:
            Msg::box(PlateInUseText(text), kSystemTip, Msg::Warning);
            break;
        // A malformed 报账 or entry line gets the same general failure box as a refused write.
        case EntryResult::BadReport:
            failed = true;
            break;
        case EntryResult::BadEntry:
            failed = true;
            break;
        }
        // The section is reloaded after every result that was not a failure, warnings included,
        // since a warning may follow a write.
        if (!failed)
            reloadSection(section);
    } catch (const DbError &e) {
        failed = true;
        // The error's kind picks the extra sentence: a file that cannot be written, or a lost
        // server connection.
        notStored = e.isStorageFailure();
        lost = e.isConnectionLost();
    }
    if (failed)
        Msg::box(QStringLiteral("提交数据失败，请检查数据的合法性！") +
                     (notStored ? QStringLiteral("\n\n磁盘已满或无法写入数据库，本次录入没有保存。")
                      : lost    ? QStringLiteral("\n\n与数据库服务器的连接已断开，本次录入没有保存。")
                                : QString()),
                 QStringLiteral("系统警告"), Msg::Stop);
    // Whatever the outcome, the field is emptied and takes the focus back for the next plate.
    edit->clear();
    edit->setFocus();
}

void TFrmMain::Button2Click() { SubmitEntry(Section::Women); }
void TFrmMain::Button5Click() { SubmitEntry(Section::Men); }

void TFrmMain::Edit3KeyDown(int key)
{
    // Return on the main keyboard and Enter on the keypad both submit.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        SubmitEntry(Section::Women);
}

void TFrmMain::Edit4KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        SubmitEntry(Section::Men);
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses in the four fields go to their KeyDown handlers and are not consumed.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == Edit3)
            Edit3KeyDown(key);
        else if (watched == Edit4)
            Edit4KeyDown(key);
        else if (watched == Edit1)
            Edit1KeyDown(key);
        else if (watched == Edit2)
            Edit2KeyDown(key);
    } else if (event->type() == QEvent::KeyRelease) {
        // The keypad's "*" empties the field it was typed into.
        const auto *ke = static_cast<QKeyEvent *>(event);
        // On release, after the press has already typed the asterisk, the keypad "*" empties the
        // whole field, the asterisk included.
        if (ke->key() == Qt::Key_Asterisk && (ke->modifiers() & Qt::KeypadModifier))
            for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
                if (watched == e)
                    e->clear();
    }
    // A tooltip over a list's viewport is answered by showVisitTooltip, whose result decides
    // whether the event stops here.
    for (QListWidget *list : {LVman, LVwomen})
        if (event->type() == QEvent::ToolTip && watched == list->viewport())
            return showVisitTooltip(list, static_cast<QHelpEvent *>(event));
    return TFrmShell::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Hot keys

void TFrmMain::HookKey(int key)
{
    // Each section's keys are checked in turn. F3, for example, checks the women's 报账 radio and
    // focuses Edit3; F6 focuses the men's settle field. The first matching key returns.
    for (Section section : AllSections) {
        const SectionLook &l = look(section);
        SectionSide my = side(section);
        if (key == l.inputKey || key == l.reportKey) {
            (key == l.inputKey ? my.input : my.report)->setChecked(true);
            my.entry->setFocus();
            return;
        }
        if (key == l.settleKey) {
            my.settle->setFocus();
            return;
        }
    }
    // F8 opens the account query, F9 runs SpeedButton11Click (交班) and F10 asks to quit. Any other
    // key is ignored.
    switch (key) {
    case Qt::Key_F8:
        Button6Click();
        break;
    case Qt::Key_F9:
        SpeedButton11Click();
        break;
    case Qt::Key_F10:
        SpeedButton1Click();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Navigation bar and the account query


void TFrmMain::SpeedButton1Click()
{
    // The window closes only after Yes.
    if (Msg::box(QStringLiteral("确定要退出系统吗？"), QStringLiteral("系统退出提示"), Msg::Question) == Msg::Yes)
        close();
}

QString TFrmMain::ReadQueryPassword() { return ::ReadQueryPassword(); }

void TFrmMain::SpeedButton7Click()
{
    const QString typed = Msg::input(QStringLiteral("系统查询权限确认"), QStringLiteral("KeyCode "), QString(), true);
    // A wrong code returns without a word. Only the matching code leads to the confirmation box.
    if (typed != ReadQueryPassword())
        return;
    if (Msg::box(QStringLiteral("系统将进行初始化，所有数据将删除，确定吗？"), kSystemTip, Msg::Question) != Msg::Yes)
        return;
    // Runs the stored procedure that the box above warns deletes all data, then reloads both lists
    // to show the result.
    procedures::call(QStringLiteral("sp_qrtepa_setlibini;1"));
    LoadWomenList();
    LoadMenList();
    Msg::box(QStringLiteral("系统初始化完毕！"), kSystemTip, Msg::Information);
}

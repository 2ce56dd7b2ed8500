/*
 * Shows the card list in one shared window, built on CardListModel, a chunked model over a
 * cards::ListReader. Rows are read in chunks: the tree view may not fetch on its own, and
 * scrolling to the end asks the model for more. While payments are shown, a zero-interval timer
 * also reads ahead one slice at a time. FormShow fills the header from the public AllCards and
 * text fields the opener sets, then loads without payments. The two flat buttons reload with or
 * without payments, and hiding the window drops the reader.
 */
#include "cards/frmsearchcard.h"

#include "ui/csvsave.h"
#include "ui/handler.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The shared window: set by the constructor, cleared by the destructor, returned by instance().
TFrmSearchCard *g_resident = nullptr;

const QColor kLime(0, 255, 0);
const QColor kMaroon(128, 0, 0);

// Builds a named label whose optional colour and bold weight go into one style sheet; with
// neither, no style sheet is set.
QLabel *label(const QString &name, const QString &text, QWidget *parent, const QColor &color = QColor(),
              bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QString css;
    if (color.isValid())
        css += QStringLiteral("color: %1;").arg(color.name());
    if (bold)
        css += QStringLiteral("font-weight: bold;");
    if (!css.isEmpty())
        l->setStyleSheet(css);
    return l;
}

// A flat, text-only tool button in gray, used for the expand and collapse buttons.
QToolButton *flatButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setStyleSheet(QStringLiteral("QToolButton { color: #606060; }"));
    return b;
}

}  // namespace

// ---------------------------------------------------------------- the model

CardListModel::CardListModel(QObject *parent)
    : ChunkedModel<cards::ListEntry>({QStringLiteral("编号"), QStringLiteral("贵宾卡号"), QStringLiteral("贵宾姓名"),
                                      QStringLiteral("贵宾手机号码"), QStringLiteral("余额"), QStringLiteral("标识")},
                                     parent),
      m_ahead(new QTimer(this))
{
    // Interval 0 makes the timeout fire once pending events are handled, so reading ahead runs
    // between user events.
    m_ahead->setInterval(0);
    // Each tick reads one kAheadSlice and starts the timer again only while readAhead returns
    // true; without a reader it stops.
    connectHandler(m_ahead, &QTimer::timeout, this, [this] {
        m_ahead->stop();  // a slice that fails is not tried again
        if (m_reader && m_reader->readAhead(kAheadSlice))
            m_ahead->start();
    });
}

CardListModel::~CardListModel() = default;

// Stops reading ahead and destroys the reader; readRow then returns false, and fetching ends.
void CardListModel::release()
{
    m_ahead->stop();
    m_reader.reset();
}

// True only while the timer runs, a reader exists and its read-ahead is not finished.
bool CardListModel::readingAhead() const { return m_ahead->isActive() && m_reader && !m_reader->readAheadDone(); }

QVariant CardListModel::cell(const cards::ListEntry &r, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return cards::cellText(r, column);
    case Qt::ForegroundRole:
        // ListView1CustomDrawItem: payment rows (marker "1") in white, card
        // rows keep the list's lime.
        return QColor(r.payment ? QColor(Qt::white) : kLime);
    default:
        // Other roles get an empty QVariant, so the view's defaults apply.
        return QVariant();
    }
}

bool CardListModel::readRow(cards::ListEntry *out)
{
    // The first false return, whether the reader ran out or was already gone, releases the reader,
    // so later fetches stop at once.
    if (m_reader && m_reader->next(out))
        return true;
    release();
    return false;
}

void CardListModel::load(bool allCards, const QString &cardNo, bool withPayments)
{
    // The old rows go before the new reader starts. If the first fetch throws, the rows read so
    // far are cleared again and the exception goes on to the caller.
    clear();
    m_reader = std::make_unique<cards::ListReader>(allCards, cardNo, withPayments);
    try {
        fetchMore(QModelIndex());
    } catch (...) {
        clear();
        throw;
    }
    // Read-ahead starts only for lists with payments, and only if the first fetch did not already
    // use up and release the reader.
    if (withPayments && m_reader)
        m_ahead->start();
}

// --------------------------------------------------------------- the window

TFrmSearchCard::TFrmSearchCard(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("TFrmSearchCard"));
    setCaption(QStringLiteral("卡清单查询"));

    Label2 = label(QStringLiteral("Label2"), QStringLiteral("所有开卡信息"), panClient, QColor(), true);
    Label3 = label(QStringLiteral("Label3"), QString(), panClient, QColor(Qt::blue));
    Label4 = label(QStringLiteral("Label4"), QStringLiteral("姓名"), panClient, QColor(), true);
    Label5 = label(QStringLiteral("Label5"), QString(), panClient, kMaroon);
    Label6 = label(QStringLiteral("Label6"), QStringLiteral("手机号"), panClient, QColor(), true);
    Label7 = label(QStringLiteral("Label7"), QString(), panClient, kMaroon);
    Label8 = label(QStringLiteral("Label8"), QString(), panClient, QColor(Qt::red), true);
    SpeedButton1 = flatButton(QStringLiteral("SpeedButton1"), QStringLiteral("+ 展开明细"), panClient);
    SpeedButton2 = flatButton(QStringLiteral("SpeedButton2"), QStringLiteral("- 关闭明细"), panClient);
    Button1 = new QPushButton(QStringLiteral("退出"), panClient);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("导出"), panClient);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);

    m_model = new CardListModel(this);
    ListView1 = new QTreeView(panClient);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(m_model);
    // More rows are read when the list is scrolled to its end, and only
    // then (a tree view left to itself reads them all as it lays out).
    m_model->setViewsMayFetch(false);
    // Only a scroll-bar value change that reaches the maximum asks for the next chunk.
    connectHandler(ListView1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == ListView1->verticalScrollBar()->maximum())
            m_model->fetchMore(QModelIndex());
    });
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setStyleSheet(QStringLiteral("QTreeView { background-color: black; color: lime; }"));
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionsMovable(false);
    // 编号 and 标识 are columns of zero width: kept, never seen.
    ListView1->setColumnHidden(cards::ColId, true);
    ListView1->setColumnHidden(cards::ColMarker, true);
    ListView1->setColumnWidth(cards::ColCardNo, 80);
    ListView1->setColumnWidth(cards::ColName, 150);
    ListView1->setColumnWidth(cards::ColMobile, 180);
    ListView1->setColumnWidth(cards::ColMoney, 150);

    auto *head = new QHBoxLayout;
    head->addWidget(Label2);
    head->addSpacing(8);
    head->addWidget(Label3);
    head->addSpacing(16);
    head->addWidget(Label4);
    head->addWidget(Label5);
    head->addSpacing(16);
    head->addWidget(Label6);
    head->addWidget(Label7);
    head->addStretch(1);
    head->addWidget(Label8);

    auto *tools = new QHBoxLayout;
    tools->addWidget(SpeedButton1);
    tools->addWidget(SpeedButton2);
    tools->addStretch(1);
    tools->addWidget(Button2);
    tools->addWidget(Button1);

    auto *lay = new QVBoxLayout(panClient);
    lay->addLayout(head);
    lay->addLayout(tools);
    lay->addWidget(ListView1, 1);

    resize(720, 520);

    connectHandler(SpeedButton1, &QToolButton::clicked, this, &TFrmSearchCard::SpeedButton1Click);
    connectHandler(SpeedButton2, &QToolButton::clicked, this, &TFrmSearchCard::SpeedButton2Click);
    connectHandler(Button1, &QPushButton::clicked, this, &TFrmSearchCard::Button1Click);
    connectHandler(Button2, &QPushButton::clicked, this, &TFrmSearchCard::Button2Click);

    // Registers the newest window as the one instance() returns.
    g_resident = this;
}

TFrmSearchCard::~TFrmSearchCard()
{
    // Clears the registration only when it still points at this window.
    if (g_resident == this)
        g_resident = nullptr;
}

TFrmSearchCard *TFrmSearchCard::instance()
{
    // The window is created on first use with no parent.
    if (!g_resident)
        new TFrmSearchCard;  // registers itself; lives until the program ends
    return g_resident;
}

int TFrmSearchCard::CountCards() { return cards::count(); }

void TFrmSearchCard::load(bool withPayments)
{
    // A load that fails on a balance that is not a number leaves no rows of
    // an earlier showing behind.
    m_withPayments = withPayments;
    // m_withPayments is kept so the export in Button2Click matches the list on screen.
    m_model->load(AllCards, CardNoText, withPayments);
}

void TFrmSearchCard::LoadCardList() { load(false); }

void TFrmSearchCard::LoadCardListWithPayments() { load(true); }

void TFrmSearchCard::FormShow()
{
    // The card-detail labels show only for a single card. The all-cards view shows the count from
    // CountCards, the single-card view the balance from MoneyText.
    const bool one = !AllCards;
    for (QLabel *l : {Label3, Label4, Label5, Label6, Label7})
        l->setVisible(one);
    if (AllCards) {
        Label2->setText(QStringLiteral("所有开卡信息"));
        Label8->setText(QStringLiteral("共开会员卡：") + QString::number(CountCards()) + QStringLiteral(" 张"));
    } else {
        Label2->setText(QStringLiteral("贵宾卡"));
        Label8->setText(QStringLiteral("余额：￥") + MoneyText);
        Label3->setText(CardNoText);
        Label5->setText(NameText);
        Label7->setText(MobileText);
    }
    Label2->setVisible(true);
    // Every showing loads again without payments, whatever was expanded before.
    LoadCardList();
}

void TFrmSearchCard::SpeedButton1Click() { LoadCardListWithPayments(); }

void TFrmSearchCard::SpeedButton2Click() { LoadCardList(); }

void TFrmSearchCard::Button1Click() { close(); }

void TFrmSearchCard::Button2Click()
{
    // The export request repeats what the list shows, the same card selection and payments flag,
    // and CsvSave::run handles the file.
    exports::Request r;
    r.report = exports::Report::Cards;
    r.allCards = AllCards;
    r.cardNo = CardNoText;
    r.withPayments = m_withPayments;
    CsvSave::run(this, r);
}

void TFrmSearchCard::showEvent(QShowEvent *e)
{
    TFrmMidShell::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TFrmSearchCard::hideEvent(QHideEvent *e)
{
    // Hiding stops reading ahead and drops the reader before the base handler runs; rows already
    // read stay in the model.
    m_model->release();
    TFrmMidShell::hideEvent(e);
}

/*
 * Settlement dialog for one open visit: the plate, the bill total, the visit's lines, and an
 * optional card to pay with. The caller fills visit and the labels, then shows the dialog;
 * FormShow loads the lines and resets the card field. Typing in the card field is limited to
 * digits by an event filter. When the card reaches the station's card-number length, its balance
 * is shown. "结  账" settles in cash when the field is empty and by card otherwise, and the dialog
 * is always accepted afterwards.
 */
#include "billing/frmdogowomen.h"


#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "billing/linelist.h"
#include "billing/receiptprinter.h"
#include "billing/settlement_ops.h"
#include "data/dberror.h"
#include "data/format.h"
#include "data/settings.h"
#include "ui/fields.h"
#include "ui/handler.h"
#include "ui/msgbox.h"
#include "ui/named.h"

namespace {

const QString kTitle = QStringLiteral("系统提示");

// Used both before the payment is asked for and when the payment itself reports LostCard.
void refuseLostCard()
{
    Msg::beep();
    Msg::box(QStringLiteral("此卡已挂失或锁卡！"), kTitle, Msg::Stop);
}

// A bill of nothing, or less, is not paid by card.
void refuseNothingToPay(Money total)
{
    Msg::box(QStringLiteral("账单合计为￥%1，不能刷卡结账！").arg(total.toString()), kTitle, Msg::Warning);
}

}  // namespace

TFrmdoGoWomen::TFrmdoGoWomen(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("TFrmdoGoWomen"));
    setCaption(QStringLiteral("费 用 统 计"));
    // The caption label of the shell is reused as Label2.
    Label2 = labCaption;

    Label3 = named(new QLabel(panClient), "Label3");
    QFont blue = Label3->font();
    blue.setBold(true);
    blue.setPointSize(blue.pointSize() + 4);
    Label3->setFont(blue);
    Label3->setStyleSheet(QStringLiteral("color: #0000ff;"));

    Label1 = named(new QLabel(panClient), "Label1");
    QFont big = Label1->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 10);
    Label1->setFont(big);
    Label1->setStyleSheet(QStringLiteral("color: #ff0000;"));

    Label4 = named(new QLabel(QStringLiteral("消费明细"), panClient), "Label4");

    ListView1 = named(new QTreeWidget(panClient), "ListView1");
    linelist::setup(ListView1, {{QStringLiteral("流水号"), 0},
                                {QStringLiteral("号  牌"), 80},
                                {QStringLiteral("消费项目"), 120},
                                {QStringLiteral("消费金额"), 80},
                                {QStringLiteral("技师"), -1},
                                {QStringLiteral("时间"), 220}});

    Label5 = named(new QLabel(QStringLiteral("注：红色数据表示账目合并明细"), panClient), "Label5");
    Label5->setStyleSheet(QStringLiteral("color: #ff0000;"));

    Label6 = named(new QLabel(QStringLiteral("贵宾卡"), panClient), "Label6");
    Edit4 = named(new QLineEdit(panClient), "Edit4");
    // qMax keeps the maximum length at 1 or more when CardNoLength is zero or negative.
    Edit4->setMaxLength(qMax(1, station().CardNoLength));
    // Two filters act on this field: the event filter below for key presses, and digitsOnly.
    Edit4->installEventFilter(this);
    digitsOnly(Edit4);
    Label7 = named(new QLabel(QStringLiteral("贵宾刷卡"), panClient), "Label7");
    Label7->setEnabled(false);
    Label8 = named(new QLabel(panClient), "Label8");
    QFont money = Label8->font();
    money.setBold(true);
    Label8->setFont(money);
    Label8->setStyleSheet(QStringLiteral("color: #ff0000;"));

    BitBtn1 = named(new QPushButton(QStringLiteral("结  账"), panClient), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("取  消"), panClient), "BitBtn2");
    BitBtn1->setDefault(true);
    BitBtn2->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(Label3);
    top->addStretch(1);
    top->addWidget(Label1);

    auto *card = new QHBoxLayout;
    card->addWidget(Label6);
    card->addWidget(Edit4);
    card->addWidget(Label7);
    card->addSpacing(12);
    card->addWidget(Label8, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto *lay = new QVBoxLayout(panClient);
    lay->addLayout(top);
    lay->addWidget(Label4);
    lay->addWidget(ListView1, 1);
    lay->addWidget(Label5);
    lay->addLayout(card);
    lay->addLayout(buttons);

    connectHandler(Edit4, &QLineEdit::textChanged, this, [this] { Edit4Change(); });
    // "结  账" ends the dialog whatever its handler did, also after a refusal
    // or an error.
    connectHandler(BitBtn1, &QPushButton::clicked, this, [this] {
        // The guard accepts when the lambda leaves, whether BitBtn1Click returns early or throws.
        auto done = qScopeGuard([this] { accept(); });
        BitBtn1Click();
    });
    connectHandler(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // From 结  账 the next stop is the card field.
    setTabOrder(BitBtn1, Edit4);
    setTabOrder(Edit4, BitBtn2);
    resize(720, 520);
}

void TFrmdoGoWomen::showEvent(QShowEvent *e)
{
    TFrmMidShell::showEvent(e);
    // Window-system show events, such as a restore, do not reload the lines; only the dialog's own
    // show does.
    if (!e->spontaneous())
        FormShow();
}

void TFrmdoGoWomen::FormShow()
{
    // The card length is read again on each showing, so the setting in force at that moment
    // applies.
    Edit4->setMaxLength(qMax(1, station().CardNoLength));
    Edit4->clear();
    // Lines are loaded by both plate and visit id, from the visit the caller set.
    linelist::fill(ListView1, LoadVisitLines(visit.plate, visit.id),
                   &TFrmdoGoWomen::ListView1CustomDrawItem);
    BitBtn1->setFocus();
    Label8->clear();
}

void TFrmdoGoWomen::ListView1CustomDrawItem(QTreeWidgetItem *item) { linelist::drawMerged(item); }

bool TFrmdoGoWomen::Edit4KeyPress(const QString &text, int key)
{
    // Returning false lets the key through; true swallows it. Backspace and a single digit pass,
    // so "a" or "-" is dropped.
    if (key == Qt::Key_Backspace)
        return false;
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9')
        return false;
    return true;
}

bool TFrmdoGoWomen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit4 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Moving about the field is no typing; everything else is filtered.
        switch (k->key()) {
        // Moving and leaving keys bypass the digit check; Delete still edits.
        case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home: case Qt::Key_End:
        case Qt::Key_Delete: case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Escape:
            return false;
        default:
            break;
        }
        return Edit4KeyPress(k->text(), k->key());
    }
    return TFrmMidShell::eventFilter(watched, event);
}

void TFrmdoGoWomen::Edit4Change()
{
    const QString card = Edit4->text().trimmed();
    // Nothing is looked up until the trimmed text has exactly CardNoLength characters, so every
    // shorter keystroke is silent.
    if (card.size() != station().CardNoLength)
        return;
    if (CardState(card) == 1) {
        refuseLostCard();
        return;
    }
    const auto balance = CardBalance(card);
    // A card with no balance hides the label instead of showing zero.
    if (balance) {
        Label8->setText(QStringLiteral("余额：￥") + fmt::general(*balance));
        Label8->setVisible(true);
    } else {
        Label8->setVisible(false);
    }
}

void TFrmdoGoWomen::BitBtn1Click()
{
    const QString card = Edit4->text().trimmed();
    // An empty card field means settling without a card. When CloseVisit fails and the visit id is
    // 0, nothing is said.
    if (card.isEmpty()) {
        if (CloseVisit(visit))
            receipts::printAfterSettlement(visit.id);
        else if (visit.id != 0)
            Msg::box(VisitNotOpenText(visit), kTitle, Msg::Stop);
        return;
    }
    // A card of the wrong length does nothing here, yet the guard in the constructor still closes
    // the dialog.
    if (card.size() != station().CardNoLength)
        return;
    settleByCard(card);
}

void TFrmdoGoWomen::settleByCard(const QString &card)
{
    // A plate without an open visit in this section has nothing to pay.
    const auto amount = OpenBillAmount(visit.section, visit.plate);
    if (!amount)
        return;
    if (CardState(card) == 1) {
        refuseLostCard();
        return;
    }
    // A total of zero or less is refused before the question is asked.
    if (*amount <= Money()) {
        refuseNothingToPay(*amount);
        return;
    }
    if (Msg::box(QStringLiteral("确定要刷卡消费吗？"), kTitle, Msg::Question) != Msg::Yes)
        return;
    // The payment checks the card and the bill again as it debits.
    CardPayment paid = CardPayment::NothingToPay;
    // A database error is shown as its text and nothing is printed.
    try {
        paid = PayByCard(visit, card);
    } catch (const DbError &e) {
        Msg::box(e.text(), kTitle, Msg::Stop);
        return;
    }
    switch (paid) {
    case CardPayment::Done:
        receipts::printAfterSettlement(visit.id, card);
        Msg::box(QStringLiteral("结账成功!"), kTitle, Msg::Information);
        break;
    case CardPayment::UnknownCard:
        Msg::box(QStringLiteral("卡非法，请购买正版VIP贵宾卡!"), kTitle, Msg::Stop);
        break;
    case CardPayment::LostCard:
        refuseLostCard();
        break;
    case CardPayment::ShortBalance:
        Msg::box(QStringLiteral("卡余额不足！"), kTitle, Msg::Stop);
        break;
    case CardPayment::NotOpen:
        Msg::box(VisitNotOpenText(visit), kTitle, Msg::Stop);
        break;
    case CardPayment::NothingToPay:
        // The amount is read again for the message and shows 0 when the visit has gone meanwhile.
        refuseNothingToPay(OpenBillAmount(visit.section, visit.plate).value_or(Money()));
        break;
    }
}

void TFrmdoGoWomen::BitBtn2Click() { reject(); }

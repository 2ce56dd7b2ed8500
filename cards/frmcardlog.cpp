/*
 * Shows the card ledger: a card-number field, a period of two dates, a list of ledger rows and
 * three totals. BitBtn1Click does all the reading, through cardlog::rows and cardlog::totals with
 * the same card number and dates. It runs from the 查询 button, from Enter in the card field and on
 * each non-spontaneous show, so an opener sets Edit1 before showing the window. Amounts are
 * written as ￥ plus Money::toString, and a missing balance stays blank.
 */
#include "cards/frmcardlog.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "cards/cardlog_ops.h"
#include "data/clock.h"
#include "data/settings.h"
#include "reports/reportlook.h"
#include "ui/fields.h"
#include "ui/handler.h"

using namespace reportlook;

namespace {

// Amounts as the lists show them: "￥" + "0.00"; a NULL balance as nothing.
QString amountText(Money m) { return QStringLiteral("￥") + m.toString(); }
QString balanceText(const std::optional<Money> &m) { return m ? amountText(*m) : QString(); }

}  // namespace

TFrmCardLog::TFrmCardLog(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("TFrmCardLog"));
    setCaption(QStringLiteral("会员卡流水"));

    // Both pickers start on today, from 00:00:00 to 23:59:59, but only their dates reach the
    // queries.
    const QDate today = Clock::today();
    Edit1 = new QLineEdit(panClient);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The card field takes digits only, and no more of them than the station's card-number length.
    Edit1->setMaxLength(station().CardNoLength);
    Edit1->setMaximumWidth(110);
    digitsOnly(Edit1);
    DateTimePicker1 = datePicker(panClient, "DateTimePicker1", QDateTime(today, QTime(0, 0, 0)));
    DateTimePicker2 = datePicker(panClient, "DateTimePicker2", QDateTime(today, QTime(23, 59, 59)));
    BitBtn1 = button(panClient, QStringLiteral("查询"), "BitBtn1");
    Button1 = button(panClient, QStringLiteral("退出"), "Button1");

    // Captions and widths follow the order of the Column enum, which the row-filling code uses as
    // column indexes.
    ListView1 = reportList(panClient, "ListView1",
                           {{QStringLiteral("时间"), 150},
                            {QStringLiteral("卡号"), 80},
                            {QStringLiteral("类型"), 50},
                            {QStringLiteral("金额"), 90},
                            {QStringLiteral("变动前余额"), 90},
                            {QStringLiteral("变动后余额"), 90},
                            {QStringLiteral("收银台"), 110},
                            {QStringLiteral("单号"), 70}},
                           Qt::black, QColor(0, 255, 0));
    // The numeric columns (amount, both balances, visit number) are right-aligned in the header
    // here and in every row in BitBtn1Click.
    for (int c : {ColAmount, ColBefore, ColAfter, ColVisit})
        ListView1->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);

    // The totals show ￥ with a default Money until the first query replaces them.
    Label5 = figure(panClient, "Label5", amountText(Money()), QColor(0, 0, 255));
    Label6 = figure(panClient, "Label6", amountText(Money()), QColor(0, 128, 0));
    Label7 = figure(panClient, "Label7", amountText(Money()), QColor(255, 0, 0));

    auto *inputs = new QHBoxLayout;
    inputs->addWidget(label(panClient, QStringLiteral("卡号")));
    inputs->addWidget(Edit1);
    inputs->addWidget(label(panClient, QStringLiteral("(空为全部)")));
    inputs->addSpacing(10);
    inputs->addWidget(label(panClient, QStringLiteral("开始日期")));
    inputs->addWidget(DateTimePicker1);
    inputs->addWidget(label(panClient, QStringLiteral("结束日期")));
    inputs->addWidget(DateTimePicker2);
    inputs->addSpacing(10);
    inputs->addWidget(BitBtn1);
    inputs->addStretch(1);

    auto *totals = new QHBoxLayout;
    totals->addWidget(label(panClient, QStringLiteral("充值合计：")));
    totals->addWidget(Label5);
    totals->addSpacing(20);
    totals->addWidget(label(panClient, QStringLiteral("充值增加余额：")));
    totals->addWidget(Label6);
    totals->addSpacing(20);
    totals->addWidget(label(panClient, QStringLiteral("消费合计：")));
    totals->addWidget(Label7);
    totals->addStretch(1);
    totals->addWidget(Button1);

    auto *lay = new QVBoxLayout(panClient);
    lay->addLayout(inputs);
    lay->addWidget(ListView1, 1);
    lay->addLayout(totals);

    resize(900, 560);

    connectHandler(BitBtn1, &QPushButton::clicked, this, &TFrmCardLog::BitBtn1Click);
    // Enter in the card field runs the same query as the button.
    connectHandler(Edit1, &QLineEdit::returnPressed, this, &TFrmCardLog::BitBtn1Click);
    connectHandler(Button1, &QPushButton::clicked, this, &TFrmCardLog::Button1Click);
}

void TFrmCardLog::showEvent(QShowEvent *e)
{
    TFrmMidShell::showEvent(e);
    // Every show made by the program queries at once, so a card number set by the opener is used
    // straight away.
    if (!e->spontaneous())
        BitBtn1Click();
}

void TFrmCardLog::BitBtn1Click()
{
    const QString no = Edit1->text().trimmed();
    const QDate from = DateTimePicker1->date();
    const QDate to = DateTimePicker2->date();
    // The list is emptied first, so a query with no rows leaves it empty while the totals still
    // refresh.
    ListView1->clear();
    for (const cardlog::Entry &e : cardlog::rows(no, from, to)) {
        auto *item = new QTreeWidgetItem(ListView1);
        item->setText(ColTime, e.time);
        item->setText(ColCardNo, e.cardNo);
        item->setText(ColKind, e.kind);
        item->setText(ColAmount, amountText(e.amount));
        item->setText(ColBefore, balanceText(e.before));
        item->setText(ColAfter, balanceText(e.after));
        item->setText(ColStation, e.station);
        // A visit number of 0 shows as an empty cell.
        item->setText(ColVisit, e.visit != 0 ? QString::number(e.visit) : QString());
        for (int c : {ColAmount, ColBefore, ColAfter, ColVisit})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The totals come from a second query with the same card and dates, not from the rows just
    // listed.
    const cardlog::Totals t = cardlog::totals(no, from, to);
    Label5->setText(amountText(t.topUps));
    Label6->setText(amountText(t.topUpIncrease));
    Label7->setText(amountText(t.debits));
}

void TFrmCardLog::Button1Click() { close(); }

/*
 * Shows a cash station's shift figures: either the open shift as it stands or a recorded handover.
 * They cover guests entered, payments, top-ups, deletions, open bills and the cash the drawer
 * should hold. The combo lists the open shift under id 0, followed by the handovers; a choice goes
 * through cbshiftChange to display(), which stores the figures shown in m_shown. A handover can be
 * made only while the open shift is shown. It records the shift, selects the new record in the
 * combo and shows it read-only.
 */
#include "reports/frmshift.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "data/settings.h"
#include "reports/reportlook.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

using namespace reportlook;

namespace {

// Used as the window caption and as the title of every message box.
const QString kTitle = QStringLiteral("交班");

QString amountText(Money m) { return QStringLiteral("￥") + m.toString(); }
QString countAndSum(int n, const QString &unit, Money m)
{
    return QStringLiteral("%1 %2　%3").arg(n).arg(unit, amountText(m));
}

QString sectionText(const std::optional<Section> &s)
{
    if (!s)
        return QString();
    // Any section other than Men shows as 女部; no section leaves the cell empty.
    return *s == Section::Men ? QStringLiteral("男部") : QStringLiteral("女部");
}

}  // namespace

TFrmShift::TFrmShift(QWidget *parent) : TFrmMidShell(parent)
{
    setObjectName(QStringLiteral("TFrmShift"));
    setCaption(kTitle);

    // Starts with this station's name; display() replaces it with the station of the figures
    // shown.
    lblstation = figure(panClient, "lblstation", station().StationName, QColor(0, 0, 128));
    cbshift = new QComboBox(panClient);
    cbshift->setObjectName(QStringLiteral("cbshift"));
    cbshift->setMinimumWidth(420);
    lblperiod = figure(panClient, "lblperiod", QString(), QColor(0, 0, 0), false);

    const QColor blue(0, 0, 255), green(0, 128, 0), red(255, 0, 0), black(0, 0, 0);
    lblmenin = figure(panClient, "lblmenin", QString(), black);
    lblwomenin = figure(panClient, "lblwomenin", QString(), black);
    lblcash = figure(panClient, "lblcash", QString(), blue);
    lblcard = figure(panClient, "lblcard", QString(), blue);
    lblaccount = figure(panClient, "lblaccount", QString(), black);
    lblmerge = figure(panClient, "lblmerge", QString(), black);
    lbldelete = figure(panClient, "lbldelete", QString(), red);
    lbltopup = figure(panClient, "lbltopup", QString(), green);
    lblexpected = figure(panClient, "lblexpected", QString(), red);
    QFont big = lblexpected->font();
    big.setPixelSize(22);
    lblexpected->setFont(big);
    lblopen = figure(panClient, "lblopen", QString(), black);

    LVdelete = reportList(panClient, "LVdelete",
                          {{QStringLiteral("时间"), 140},
                           {QStringLiteral("类别"), 60},
                           {QStringLiteral("部"), 40},
                           {QStringLiteral("号码牌"), 55},
                           {QStringLiteral("项目"), 170},
                           {QStringLiteral("金额"), 80},
                           {QStringLiteral("技师"), 50}},
                          Qt::black, QColor(0, 255, 0));
    // The amount header is right-aligned to match the cells that display() aligns.
    LVdelete->headerItem()->setTextAlignment(ColAmount, Qt::AlignRight | Qt::AlignVCenter);

    btnrefresh = button(panClient, QStringLiteral("刷新"), "btnrefresh");
    btnhandover = button(panClient, QStringLiteral("交班"), "btnhandover");
    btnclose = button(panClient, QStringLiteral("退出"), "btnclose");

    auto *top = new QHBoxLayout;
    top->addWidget(label(panClient, QStringLiteral("收银台：")));
    top->addWidget(lblstation);
    top->addSpacing(16);
    top->addWidget(label(panClient, QStringLiteral("班次：")));
    top->addWidget(cbshift, 1);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    int row = 0;
    // Each caption goes in grid column 2×column, right-aligned, and its value in the next; e.g.
    // column 1 lands in grid columns 2 and 3, and a span of 3 from column 0 covers grid columns 1
    // to 3.
    const auto line = [&](const QString &caption, QLabel *value, int column = 0, int span = 1) {
        grid->addWidget(label(panClient, caption), row, column * 2, Qt::AlignRight);
        grid->addWidget(value, row, column * 2 + 1, 1, span);
    };
    line(QStringLiteral("男部开单："), lblmenin);
    line(QStringLiteral("女部开单："), lblwomenin, 1);
    ++row;
    line(QStringLiteral("现金结账："), lblcash);
    line(QStringLiteral("刷卡结账："), lblcard, 1);
    ++row;
    line(QStringLiteral("挂账："), lblaccount);
    line(QStringLiteral("合帐："), lblmerge, 1);
    ++row;
    line(QStringLiteral("会员卡充值："), lbltopup, 0, 3);
    ++row;
    line(QStringLiteral("删除明细和单据："), lbldelete, 0, 3);
    ++row;
    line(QStringLiteral("当前未结账："), lblopen, 0, 3);
    ++row;
    line(QStringLiteral("应有现金："), lblexpected, 0, 3);
    ++row;
    // The note explaining the expected cash sits beneath its value, in the value columns.
    grid->addWidget(label(panClient, QStringLiteral("（现金结账 + 会员卡充值收款）")), row, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    // Only the value columns grow; the caption columns keep their width.
    grid->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnrefresh);
    buttons->addStretch(1);
    buttons->addWidget(btnhandover);
    buttons->addWidget(btnclose);

    auto *lay = new QVBoxLayout(panClient);
    lay->addLayout(top);
    lay->addWidget(lblperiod);
    lay->addLayout(grid);
    lay->addWidget(label(panClient, QStringLiteral("本班删除记录：")));
    lay->addWidget(LVdelete, 1);
    lay->addLayout(buttons);

    resize(720, 600);

    // activated fires only on a user's choice, not on setCurrentIndex, so showEvent and refresh
    // call cbshiftChange themselves.
    connectHandler(cbshift, &QComboBox::activated, this, &TFrmShift::cbshiftChange);
    connectHandler(btnrefresh, &QPushButton::clicked, this, &TFrmShift::btnrefreshClick);
    connectHandler(btnhandover, &QPushButton::clicked, this, &TFrmShift::btnhandoverClick);
    connectHandler(btnclose, &QPushButton::clicked, this, &TFrmShift::btncloseClick);
}

void TFrmShift::showEvent(QShowEvent *e)
{
    TFrmMidShell::showEvent(e);
    if (!e->spontaneous()) {
        // Each show the program asks for returns to the open shift.
        fillHandovers(0);
        cbshiftChange();
    }
}

void TFrmShift::fillHandovers(qint64 select)
{
    cbshift->clear();
    // Id 0 stands for the open shift; after clear() this first item is current, so it stays
    // selected when select matches no handover.
    cbshift->addItem(QStringLiteral("本班（未交班）"), QVariant(qint64(0)));
    for (const shift::Handover &h : shift::handovers()) {
        cbshift->addItem(QStringLiteral("%1 至 %2　%3　应有现金%4")
                             .arg(h.start, h.end, h.station, amountText(h.cashExpected)),
                         QVariant(h.id));
        // The handover asked for becomes current; refresh uses this to stay on the shift it was
        // showing.
        if (h.id == select)
            cbshift->setCurrentIndex(cbshift->count() - 1);
    }
}

void TFrmShift::cbshiftChange()
{
    const qint64 id = cbshift->currentData().toLongLong();
    if (id == 0) {
        display(shift::current(station().StationName));
        return;
    }
    // When the handover cannot be read, the figures on screen and m_shown stay as they were.
    if (const std::optional<shift::Figures> f = shift::recorded(id))
        display(*f);
}

void TFrmShift::btnrefreshClick()
{
    const qint64 id = cbshift->currentData().toLongLong();
    fillHandovers(id);
    cbshiftChange();
}

void TFrmShift::btnhandoverClick()
{
    // The handler checks as well as the button: figures already handed over cannot be handed over
    // again.
    if (m_shown.id != 0)
        return;
    if (Msg::box(QStringLiteral("确定要交班吗？交班后本班的数字不再改变，下一班从现在开始。"), kTitle, Msg::Question) !=
        Msg::Yes)
        return;
    const shift::Figures done = shift::handOver(station().StationName);
    // Selecting and showing the new record gives m_shown its nonzero id, so the button is disabled
    // afterwards.
    fillHandovers(done.id);
    display(done);
    Msg::box(QStringLiteral("交班完毕！本班应有现金%1。").arg(amountText(done.cashExpected)), kTitle, Msg::Information);
}

void TFrmShift::btncloseClick() { close(); }

void TFrmShift::display(const shift::Figures &f)
{
    // Kept so that btnhandoverClick can tell the open shift (id 0) from a recorded one.
    m_shown = f;
    const bool open = f.id == 0;
    lblstation->setText(f.station);
    lblperiod->setText(QStringLiteral("%1　至　%2%3")
                           .arg(f.start, open ? QStringLiteral("现在") : f.end,
                                open ? QString() : QStringLiteral("　（已交班，只读）")));
    lblmenin->setText(QStringLiteral("%1 人次").arg(f.menIn));
    lblwomenin->setText(QStringLiteral("%1 人次").arg(f.womenIn));
    lblcash->setText(countAndSum(f.cashCount, QStringLiteral("笔"), f.cashSum));
    lblcard->setText(countAndSum(f.cardCount, QStringLiteral("笔"), f.cardSum));
    lblaccount->setText(countAndSum(f.accountCount, QStringLiteral("笔"), f.accountSum));
    lblmerge->setText(countAndSum(f.mergeCount, QStringLiteral("张"), f.mergeSum));
    lbldelete->setText(countAndSum(f.deleteCount, QStringLiteral("笔"), f.deleteSum));
    lbltopup->setText(QStringLiteral("%1 笔　收款 %2　增加余额 %3")
                          .arg(f.topUpCount)
                          .arg(amountText(f.topUpSum), amountText(f.topUpIncrease)));
    lblexpected->setText(amountText(f.cashExpected));
    lblopen->setText(countAndSum(f.openCount, QStringLiteral("张"), f.openSum));

    LVdelete->clear();
    // The rows are rebuilt from scratch on each display; every amount is right-aligned like its
    // header.
    for (const shift::Deletion &d : f.deletions) {
        auto *item = new QTreeWidgetItem(LVdelete);
        item->setText(ColTime, d.time);
        item->setText(ColWhat, d.what);
        item->setText(ColSection, sectionText(d.section));
        item->setText(ColPlate, d.plate);
        item->setText(ColItem, d.item);
        item->setText(ColAmount, amountText(d.amount));
        item->setText(ColTechnician, d.technician);
        item->setTextAlignment(ColAmount, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Only the open shift can be handed over.
    btnhandover->setEnabled(open);
}

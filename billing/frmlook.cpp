/*
 * Shows today's settled bills in ListView1 from LoadSettledVisits. When a bill is selected, its
 * lines appear in ListView2 from LoadSettledLines, looked up by the row's plate and hidden id.
 * Women's bills are recoloured from lime to yellow, and merged lines from red to white. Print
 * reprints the receipt for the selected bill's id, and Export runs CsvSave for the History report
 * from SettledTodayStart to Clock::now(). Both lists are rebuilt on each show made from code.
 */
#include "billing/frmlook.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "billing/history_ops.h"
#include "billing/receiptprinter.h"
#include "data/clock.h"
#include "data/format.h"
#include "ui/csvsave.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

namespace {

// These colours serve both as row text and as the legend swatches, so the legend matches the rows.
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);

// Width 0 hides the column (it stays a column).
QTreeWidget *reportList(QWidget *parent, const char *name, const QColor &text, const QStringList &captions,
                        const QList<int> &widths)
{
    auto *lv = new QTreeWidget(parent);
    lv->setObjectName(QLatin1String(name));
    lv->setRootIsDecorated(false);
    lv->setUniformRowHeights(true);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setAllColumnsShowFocus(true);
    lv->setHeaderLabels(captions);
    for (int i = 0; i < widths.size(); ++i) {
        // A hidden column still holds text; both lists keep their id in hidden column 0 and read
        // it from there.
        if (widths.at(i) == 0)
            lv->setColumnHidden(i, true);
        else
            lv->setColumnWidth(i, widths.at(i));
    }
    QPalette pal = lv->palette();
    // The alternate base is also black, so any alternating rows stay black behind the coloured
    // text.
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::AlternateBase, Qt::black);
    pal.setColor(QPalette::Text, text);
    lv->setPalette(pal);
    return lv;
}

// A small coloured box with its caption.
QWidget *swatch(QWidget *parent, const QColor &colour, const QString &caption)
{
    auto *w = new QWidget(parent);
    auto *lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    auto *box = new QLabel(w);
    box->setFixedSize(14, 14);
    // QColor::name() gives "#rrggbb"; for kYellow that is "#ffff00".
    box->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #404040;").arg(colour.name()));
    lay->addWidget(box);
    lay->addWidget(new QLabel(caption, w));
    return w;
}

}  // namespace

TFrmLook::TFrmLook(QWidget *parent) : TFrmMidShell(parent)
{
    setCaption(QStringLiteral("已结帐目查询"));
    Label1 = labCaption;

    // The column order here must match the texts FormShow writes: 0 id, 1 plate, 2 amount, 3
    // opened, 4 section name.
    ListView1 = reportList(panClient, "ListView1", kLime, SettledVisitCaptions(), {0, 80, 150, 180, 135});
    Label2 = new QLabel(QStringLiteral("  消 费 明 细"), panClient);
    Label2->setObjectName(QStringLiteral("Label2"));
    ListView2 = reportList(panClient, "ListView2", kRed,
                           {QStringLiteral("流水号"), QStringLiteral("号 牌"), QStringLiteral("消费项目"),
                            QStringLiteral("消费金额"), QStringLiteral("技 师"), QStringLiteral("消费时间")},
                           {0, 80, 110, 100, 90, 165});
    Button1 = new QPushButton(QStringLiteral("退  出"), panClient);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("打印"), panClient);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    Button3 = new QPushButton(QStringLiteral("导出"), panClient);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setAutoDefault(false);

    auto *legend = new QHBoxLayout;
    legend->addWidget(Label2);
    legend->addStretch(1);
    legend->addWidget(swatch(panClient, kLime, QStringLiteral("男部数据")));
    legend->addSpacing(12);
    legend->addWidget(swatch(panClient, kYellow, QStringLiteral("女部数据")));
    legend->addSpacing(12);
    legend->addWidget(swatch(panClient, kWhite, QStringLiteral("合帐数据")));
    legend->addSpacing(12);
    legend->addWidget(swatch(panClient, kRed, QStringLiteral("明细数据")));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);

    auto *lay = new QVBoxLayout(panClient);
    // The bills list and the lines list share the height in a 3 to 2 ratio.
    lay->addWidget(ListView1, 3);
    lay->addLayout(legend);
    lay->addWidget(ListView2, 2);
    lay->addLayout(buttons);

    resize(720, 560);

    connectHandler(ListView1, &QTreeWidget::itemSelectionChanged, this, &TFrmLook::ListView1SelectItem);
    connectHandler(Button1, &QPushButton::clicked, this, &TFrmLook::Button1Click);
    connectHandler(Button2, &QPushButton::clicked, this, &TFrmLook::Button2Click);
    connectHandler(Button3, &QPushButton::clicked, this, &TFrmLook::Button3Click);
}

void TFrmLook::showEvent(QShowEvent *event)
{
    TFrmMidShell::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmLook::FormShow()
{
    // ListView2 is cleared first so no lines from an earlier selection remain. Clearing ListView1
    // leaves nothing selected, and ListView1SelectItem returns early on an empty selection.
    ListView2->clear();
    ListView1->clear();
    for (const SettledVisit &v : LoadSettledVisits()) {
        auto *item = new QTreeWidgetItem(ListView1);
        item->setText(0, QString::number(v.id));
        item->setText(1, v.plate);
        item->setText(2, QStringLiteral("￥") + fmt::money(v.amount));
        item->setText(3, v.opened);
        item->setText(4, sectionName(v.section));
        ListView1CustomDrawItem(item);
    }
}

void TFrmLook::ListView1CustomDrawItem(QTreeWidgetItem *item)
{
    // The match is on the shown text of column 4, so it depends on sectionName giving exactly "女部"
    // for the women's section.
    if (item->text(4) == QStringLiteral("女部"))
        for (int c = 0; c < item->columnCount(); ++c)
            item->setForeground(c, kYellow);
}

void TFrmLook::ListView2CustomDrawItem(QTreeWidgetItem *item)
{
    // The marker is read from column 0's user data, written by ListView1SelectItem.
    if (item->data(0, Qt::UserRole).toString() == QStringLiteral("是"))
        for (int c = 0; c < item->columnCount(); ++c)
            item->setForeground(c, kWhite);
}

void TFrmLook::ListView1SelectItem()
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    // With single selection, the first selected item is the only one.
    const QTreeWidgetItem *visit = selected.first();
    ListView2->clear();
    // The plate comes from column 1 and the bill id from hidden column 0, parsed as a 64-bit
    // number.
    for (const VisitLine &l : LoadSettledLines(visit->text(1), visit->text(0).toLongLong())) {
        auto *item = new QTreeWidgetItem(ListView2);
        item->setText(0, QString::number(l.id));
        item->setText(1, l.plate);
        item->setText(2, l.item);
        item->setText(3, QStringLiteral("￥") + fmt::money(l.amount));
        item->setText(4, l.technician);
        item->setText(5, l.time);
        // The marker is not shown: "否" own line, "是" merged line.
        item->setData(0, Qt::UserRole, l.merged ? QStringLiteral("是") : QStringLiteral("否"));
        ListView2CustomDrawItem(item);
    }
}

void TFrmLook::Button1Click() { close(); }

void TFrmLook::Button2Click()
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    if (selected.isEmpty()) {
        Msg::box(QStringLiteral("请先选择要打印的帐单！"), QStringLiteral("系统提示"), Msg::Information);
        return;
    }
    // The reprint is keyed by the id in hidden column 0.
    receipts::reprint(selected.first()->text(0).toLongLong());
}

void TFrmLook::Button3Click()
{
    exports::Request r;
    r.report = exports::Report::History;
    // The export covers from the start of today's settled period up to this moment.
    r.start = SettledTodayStart();
    r.end = Clock::now();
    CsvSave::run(this, r);
}

/*
 * Lists one stock item's issues over a period. 查询 opens a StockIssuesQuery kept in m_issues, adds
 * its first kFirstIssues rows and fills the totals. Scrolling to the bottom adds kMoreIssues more
 * rows. The query is dropped when it runs out, fails or the window hides; after that no rows are
 * added until the next 查询. Only the first row shows the item's stock and last count, and every
 * later row shows a ditto instead. That first row turns red when the stock is at or below the
 * warning level. 导出 hands the same item and period to the CSV export.
 */
#include "reports/frmoutput.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include "data/clock.h"
#include "data/settings.h"
#include "reports/reportlook.h"
#include "reports/stockout_ops.h"
#include "ui/csvsave.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

using namespace reportlook;

namespace {
// The ditto mark for the stock and count columns of every row after the first.
const QString kDitto = QStringLiteral("\"");
}

TFrmOutput::TFrmOutput(QWidget *parent) : TFrmMidShell(parent)
{
    setCaption(QStringLiteral("商品出库查询"));

    ComboBox1 = new QComboBox(panClient);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(110);
    Edit1 = new QLineEdit(panClient);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFrame(false);
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus);
    Edit1->setPlaceholderText(QStringLiteral("..商品名称"));
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { color: #000080; background: #c0c0c0; font-weight: bold; }"));
    const QDate today = Clock::today();
    // The period opens as yesterday to today; FormShow() resets it the same way on each show.
    dtpbegin = new QDateEdit(today.addDays(-1), panClient);
    dtpbegin->setObjectName(QStringLiteral("dtpbegin"));
    dtpend = new QDateEdit(today, panClient);
    dtpend->setObjectName(QStringLiteral("dtpend"));
    for (QDateEdit *d : {dtpbegin, dtpend}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    BitBtn1 = button(panClient, QStringLiteral("查询"), "BitBtn1");
    Button2 = button(panClient, QStringLiteral("导出"), "Button2");

    ListView1 = reportList(panClient, "ListView1", StockIssueCaptions(), {50, 100, 120, 100, 80, 200, 80},
                           QColor(0, 0, 64), QColor(0, 255, 0));

    Label4 = figure(panClient, "Label4", QStringLiteral("注：红色数据表示商品库存不足"), QColor(255, 0, 0), false);
    Label6 = figure(panClient, "Label6", QString(), QColor(0, 0, 255));
    Label7 = label(panClient, QString(), "Label7");
    Button1 = button(panClient, QStringLiteral("退  出"), "Button1");

    auto *inputs = new QHBoxLayout;
    inputs->addWidget(label(panClient, QStringLiteral("选择商品")));
    inputs->addWidget(ComboBox1);
    inputs->addWidget(Edit1, 1);
    inputs->addSpacing(10);
    inputs->addWidget(label(panClient, QStringLiteral("开始日期")));
    inputs->addWidget(dtpbegin);
    inputs->addWidget(label(panClient, QStringLiteral("结束日期")));
    inputs->addWidget(dtpend);
    inputs->addSpacing(10);
    inputs->addWidget(BitBtn1);
    inputs->addWidget(Button2);

    auto *totals = new QHBoxLayout;
    totals->addWidget(Label4);
    totals->addSpacing(30);
    totals->addWidget(label(panClient, QStringLiteral("合计出库：")));
    totals->addWidget(Label6);
    totals->addSpacing(30);
    totals->addWidget(Label7);
    totals->addStretch(1);
    totals->addWidget(Button1);

    auto *lay = new QVBoxLayout(panClient);
    lay->addLayout(inputs);
    lay->addWidget(ListView1, 1);
    lay->addLayout(totals);

    resize(860, 560);

    connectHandler(ComboBox1, &QComboBox::activated, this, &TFrmOutput::ComboBox1Change);
    connectHandler(BitBtn1, &QPushButton::clicked, this, &TFrmOutput::BitBtn1Click);
    connectHandler(Button1, &QPushButton::clicked, this, &TFrmOutput::Button1Click);
    connectHandler(Button2, &QPushButton::clicked, this, &TFrmOutput::Button2Click);
    // Reaching the bottom of the list reads the next rows; addIssues() does nothing once the query
    // is gone.
    connectHandler(ListView1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= ListView1->verticalScrollBar()->maximum())
            fetchMoreIssues();
    });
}

TFrmOutput::~TFrmOutput() = default;

void TFrmOutput::showEvent(QShowEvent *event)
{
    TFrmMidShell::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore from minimised, and leave
    // the inputs as they are.
    if (!event->spontaneous())
        FormShow();
}

void TFrmOutput::hideEvent(QHideEvent *event)
{
    // Drops the open query; the rows already listed stay.
    releaseIssues();
    TFrmMidShell::hideEvent(event);
}

void TFrmOutput::releaseIssues() { m_issues.reset(); }

void TFrmOutput::FormShow()
{
    const QDate today = Clock::today();
    dtpbegin->setDate(today.addDays(-1));
    dtpend->setDate(today);
    Edit1->clear();
    LoadStockItems();
    ComboBox1->setCurrentIndex(-1);
    Label6->clear();
    Label7->clear();
}

void TFrmOutput::LoadStockItems()
{
    ComboBox1->clear();
    // The scope operator calls the free function of that name, not this member.
    ComboBox1->addItems(::LoadStockItems());
    ComboBox1->setCurrentIndex(-1);
}

// Bound to activated, so only a choice made by the user fills Edit1 with the item's name.
void TFrmOutput::ComboBox1Change() { Edit1->setText(StockItemName(ComboBox1->currentText())); }

// The period runs from the start of the first day to the last second of the last, so both days
// count whole.
QDateTime TFrmOutput::periodStart() const { return QDateTime(dtpbegin->date(), QTime(0, 0, 0)); }
QDateTime TFrmOutput::periodEnd() const { return QDateTime(dtpend->date(), QTime(23, 59, 59)); }

void TFrmOutput::BitBtn1Click()
{
    const QString code = ComboBox1->currentText();
    const QDateTime start = periodStart();
    const QDateTime end = periodEnd();
    ListView1->clear();
    // The old query is dropped before the new one is made, so the two never exist at once.
    m_issues.reset();
    m_issues = StockIssuesQuery(code, start, end);
    // The first row of the new list carries the stock again.
    m_firstRow = true;
    addIssues(kFirstIssues);
    showFirstScreen(ListView1);  // before the totals
    // The totals come from their own statements over the whole period, not from the rows listed so
    // far.
    Label6->setText(IssuedTotal(StockItemId(code), start, end));
    Label7->setText(QStringLiteral("入库数量：") + ReceivedTotal(StockItemId(code), start, end));
}

void TFrmOutput::fetchMoreIssues() { addIssues(kMoreIssues); }

void TFrmOutput::fetchAllIssues()
{
    // The loop ends when addIssues() drops the query after its last row, or when it throws.
    while (m_issues)
        addIssues(kMoreIssues);
}

void TFrmOutput::addIssues(int count)
{
    if (!m_issues)
        return;
    QList<QTreeWidgetItem *> items;
    try {
        while (items.size() < count) {
            if (!m_issues->next()) {
                // At the end the query is dropped, so later calls return at once.
                m_issues.reset();
                break;
            }
            const StockIssue s = ReadStockIssue(*m_issues);
            auto *item = new QTreeWidgetItem;
            item->setText(0, s.id);
            item->setText(1, s.code);
            item->setText(2, s.name);
            item->setText(3, m_firstRow ? s.stock : kDitto);
            item->setText(4, s.issued);
            item->setText(5, s.time);
            item->setText(6, m_firstRow ? s.counted : kDitto);
            ListView1CustomDrawSubItem(item);
            m_firstRow = false;
            items.append(item);
        }
    } catch (...) {
        qDeleteAll(items);
        m_issues.reset();
        throw;
    }
    ListView1->addTopLevelItems(items);
}

void TFrmOutput::ListView1CustomDrawSubItem(QTreeWidgetItem *item)
{
    // Only the first row carries the stock; red at or below the warning level.
    const QString stock = item->text(3).trimmed();
    if (stock == kDitto)
        return;
    bool ok = false;
    const int value = stock.toInt(&ok);
    // A stock that is not a whole number is left uncoloured. With UpWarn 5, stocks of 3 and 5 turn
    // the row red, but 6 does not.
    if (ok && value <= station().UpWarn)
        for (int c = 0; c < item->columnCount(); ++c)
            item->setForeground(c, QColor(255, 0, 0));
}

void TFrmOutput::Button1Click() { close(); }

void TFrmOutput::Button2Click()
{
    exports::Request r;
    r.report = exports::Report::StockOut;
    r.item = ComboBox1->currentText();
    r.start = periodStart();
    r.end = periodEnd();
    // Nothing is exported unless an item has been chosen.
    if (r.item.isEmpty()) {
        Msg::box(QStringLiteral("请先选择商品！"), QStringLiteral("系统提示"), Msg::Information);
        return;
    }
    CsvSave::run(this, r);
}

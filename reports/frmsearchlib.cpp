/*
 * Lists every consumption line of a period through a model that reads its rows as needed, with the
 * turnover and the number of guests in the men's and women's sections. 查询 runs QueryConsumption,
 * which draws the first screen from the model's load callback before it fetches the turnover, then
 * QueryCustomerCounts. Management stations get a popup to delete a visit, change its plate or show
 * one bill's total. Deleting and editing release the model's statement first and afterwards reload
 * only the list and the turnover. The chart and export buttons use the pickers' period alone.
 */
#include "reports/frmsearchlib.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include "data/clock.h"
#include "data/format.h"
#include "data/settings.h"
#include "reports/frmchart.h"
#include "reports/platechange.h"
#include "reports/reportlook.h"
#include "ui/csvsave.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

using namespace reportlook;

namespace {

// Builds one legend entry: a 14×14 square filled with the colour, with a dark border, then the
// caption, with no margins so it lines up in the input row.
QWidget *swatch(QWidget *parent, const QColor &colour, const QString &caption)
{
    auto *w = new QWidget(parent);
    auto *lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    auto *box = new QLabel(w);
    box->setFixedSize(14, 14);
    // colour.name() gives the #rrggbb form that the style sheet accepts.
    box->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #404040;").arg(colour.name()));
    lay->addWidget(box);
    lay->addWidget(new QLabel(caption, w));
    return w;
}

}  // namespace

TFrmSearchLib::TFrmSearchLib(QWidget *parent) : TFrmMidShell(parent)
{
    setCaption(QStringLiteral("数 据 统 计"));

    const QDate today = Clock::today();
    // Today from 00:00:00 to 23:59:59; FormShow later moves the dates and keeps whatever times are
    // set.
    DateTimePicker1 = datePicker(panClient, "DateTimePicker1", QDateTime(today, QTime(0, 0, 0)));
    DateTimePicker2 = datePicker(panClient, "DateTimePicker2", QDateTime(today, QTime(23, 59, 59)));
    BitBtn1 = button(panClient, QStringLiteral("查询"), "BitBtn1");
    Button3 = button(panClient, QStringLiteral("导出"), "Button3");
    Button2 = button(panClient, QStringLiteral("图表"), "Button2");

    m_lines = new ConsumptionModel(this);
    ListView1 = new QTreeView(panClient);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(m_lines);
    readAtTheEnd(ListView1, m_lines);
    darkList(ListView1, QColor(0, 0, 64), QColor(0, 255, 0));
    setColumns(ListView1, {0, 80, 80, 120, 180, 80, 80, 1, 120});

    Label5 = figure(panClient, "Label5", QStringLiteral("0.00"), QColor(255, 0, 0));
    lb_man = figure(panClient, "lb_man", QStringLiteral("0 "), QColor(0, 128, 0), false);
    lb_women = figure(panClient, "lb_women", QStringLiteral("0 "), QColor(255, 0, 0), false);
    Button1 = button(panClient, QStringLiteral("退  出"), "Button1");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("删除"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("修改"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = PopupMenu1->addAction(QStringLiteral("单金额统计"));
    N3->setObjectName(QStringLiteral("N3"));

    auto *inputs = new QHBoxLayout;
    inputs->addWidget(label(panClient, QStringLiteral("开始日期")));
    inputs->addWidget(DateTimePicker1);
    inputs->addSpacing(10);
    inputs->addWidget(label(panClient, QStringLiteral("结束日期")));
    inputs->addWidget(DateTimePicker2);
    inputs->addSpacing(10);
    inputs->addWidget(BitBtn1);
    inputs->addWidget(Button3);
    inputs->addWidget(Button2);
    inputs->addStretch(1);
    // The legend comes after the stretch, so it sits at the right end of the input row.
    inputs->addWidget(swatch(panClient, QColor(0, 255, 0), QStringLiteral("男")));
    inputs->addSpacing(8);
    inputs->addWidget(swatch(panClient, QColor(255, 0, 0), QStringLiteral("女")));
    inputs->addSpacing(8);
    inputs->addWidget(swatch(panClient, QColor(255, 255, 0), QStringLiteral("女(挂账)")));
    inputs->addSpacing(8);
    inputs->addWidget(swatch(panClient, QColor(0, 255, 255), QStringLiteral("男(挂账)")));

    auto *totals = new QHBoxLayout;
    totals->addWidget(label(panClient, QStringLiteral("合计金额  ￥：")));
    totals->addWidget(Label5);
    totals->addSpacing(30);
    totals->addWidget(label(panClient, QStringLiteral("男部统计人数共：")));
    totals->addWidget(lb_man);
    totals->addWidget(label(panClient, QStringLiteral("人")));
    totals->addSpacing(20);
    totals->addWidget(label(panClient, QStringLiteral("女部统计人数共：")));
    totals->addWidget(lb_women);
    totals->addWidget(label(panClient, QStringLiteral("人")));
    totals->addStretch(1);
    totals->addWidget(Button1);

    auto *lay = new QVBoxLayout(panClient);
    lay->addLayout(inputs);
    lay->addWidget(ListView1, 1);
    lay->addLayout(totals);

    resize(900, 600);

    connectHandler(BitBtn1, &QPushButton::clicked, this, &TFrmSearchLib::BitBtn1Click);
    connectHandler(Button1, &QPushButton::clicked, this, &TFrmSearchLib::Button1Click);
    connectHandler(Button2, &QPushButton::clicked, this, &TFrmSearchLib::Button2Click);
    connectHandler(Button3, &QPushButton::clicked, this, &TFrmSearchLib::Button3Click);
    connectHandler(N1, &QAction::triggered, this, &TFrmSearchLib::N1Click);
    connectHandler(N2, &QAction::triggered, this, &TFrmSearchLib::N2Click);
    connectHandler(N3, &QAction::triggered, this, &TFrmSearchLib::N3Click);
    connectHandler(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos));
    });
    // Off until FormShow has checked the station; without CustomContextMenu the popup connected
    // above is never requested.
    ListView1->setContextMenuPolicy(Qt::NoContextMenu);
}

void TFrmSearchLib::showEvent(QShowEvent *event)
{
    TFrmMidShell::showEvent(event);
    // Only shows the program asks for move the period to today; a spontaneous show, such as
    // restoring a minimized window, leaves it as set.
    if (!event->spontaneous())
        FormShow();
}

void TFrmSearchLib::hideEvent(QHideEvent *event)
{
    m_lines->release();
    TFrmMidShell::hideEvent(event);
}

void TFrmSearchLib::FormShow()
{
    const QDate today = Clock::today();
    DateTimePicker1->setDateTime(QDateTime(today, DateTimePicker1->time()));
    DateTimePicker2->setDateTime(QDateTime(today, DateTimePicker2->time()));
    // The management popup only where the station allows it.
    ListView1->setContextMenuPolicy(station().IfManage != 0 ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void TFrmSearchLib::BitBtn1Click()
{
    QueryConsumption(DateTimePicker1->dateTime(), DateTimePicker2->dateTime());
    // Both queries read the pickers separately; the counts use only the dates.
    QueryCustomerCounts(DateTimePicker1->dateTime(), DateTimePicker2->dateTime());
}

void TFrmSearchLib::QueryConsumption(const QDateTime &start, const QDateTime &end)
{
    // The first rows are on screen before the rest of the statement's work
    // and the turnover.
    m_lines->load(start, end, [this] { showFirstScreen(ListView1); });
    Label5->setText(ConsumptionTurnover(start, end).toString() + QStringLiteral(" 元"));
}

void TFrmSearchLib::QueryCustomerCounts(const QDateTime &start, const QDateTime &end)
{
    // A period without counts shows 0, not the figures of the last query.
    const QString women = CustomerCount(Section::Women, start.date(), end.date());
    // CustomerCount receives dates only, so the pickers' times make no difference to the counts.
    lb_women->setText(women.isEmpty() ? QStringLiteral("0 ") : women);
    const QString men = CustomerCount(Section::Men, start.date(), end.date());
    lb_man->setText(men.isEmpty() ? QStringLiteral("0 ") : men);
}

int TFrmSearchLib::selectedRow() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    // -1 when nothing is selected; otherwise the first row in the selection model's list.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFrmSearchLib::N1Click()
{
    const int r = selectedRow();
    if (r < 0)
        return;
    // Copied before release(), so the id and key are still at hand when the statement is gone.
    const ConsumptionLine line = m_lines->row(r);
    const QString id = QString::number(line.id);
    if (Msg::box(QStringLiteral("确定要删除编号为【") + id + QStringLiteral("】的记录吗,\n此操作会将所有关联数据一并删除？"),
                 QStringLiteral("系统提示"), Msg::Question) != Msg::Yes)
        return;
    m_lines->release();  // nothing reads while the visit goes
    DeleteVisit(line.id, line.keyid);
    Msg::box(QStringLiteral("编号为【") + id + QStringLiteral("】成功删除？"), QStringLiteral("Quorrin-系统提示"),
             Msg::Information);
    // Only the list and the turnover are read again; the guest counts keep the figures of the last
    // 查询.
    QueryConsumption(DateTimePicker1->dateTime(), DateTimePicker2->dateTime());
}

void TFrmSearchLib::N2Click()
{
    const int r = selectedRow();
    if (r < 0)
        return;
    const auto dlg = PlateChangeFor(this, m_lines->row(r).keyid);
    if (!dlg)
        return;
    // Forwards the dialog's reloadList to this window's own signal, so the main window hears plate
    // changes through this form.
    connectHandler(dlg.get(), &TFrmEditLibDate::reloadList, this, &TFrmSearchLib::reloadList);
    m_lines->release();  // nothing reads while the dialog writes
    dlg->exec();
    // Reads the list and turnover again whether or not the dialog saved anything; the guest counts
    // are not refreshed.
    QueryConsumption(DateTimePicker1->dateTime(), DateTimePicker2->dateTime());
}

void TFrmSearchLib::N3Click()
{
    const int r = selectedRow();
    if (r < 0)
        return;
    // The sum as it reads (77.5, not 77.50); nothing when the visit has no line left.
    const std::optional<Money> total = BillTotal(m_lines->row(r).keyid);
    // With no total the brackets stay empty, giving 【】元.
    Msg::box(QStringLiteral("此单合计金额为【") + (total ? total->plain() : QString()) + QStringLiteral("】元"),
             QStringLiteral("系统提示"), Msg::Information);
}

void TFrmSearchLib::Button1Click() { close(); }

void TFrmSearchLib::Button2Click()
{
    // A modal chart built on the stack; it is destroyed once exec() returns.
    TFrmChart chart(this);
    chart.showPeriod(DateTimePicker1->dateTime(), DateTimePicker2->dateTime());
    chart.exec();
}

void TFrmSearchLib::Button3Click()
{
    // This report takes no technician, so the request goes out with no check.
    exports::Request r;
    r.report = exports::Report::Consumption;
    r.start = DateTimePicker1->dateTime();
    r.end = DateTimePicker2->dateTime();
    CsvSave::run(this, r);
}

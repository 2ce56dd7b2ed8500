/*
 * Shows one technician's service records for a period in a list read through a model, the pay
 * worked out from their turnover and a percentage, and a list of day totals with its own sum. A
 * query runs QueryTechnicianRecords, then QueryTechnicianDays, with the same number and period.
 * Only management stations get the popup to delete or edit a record, and each of those releases
 * the model's statement before anything writes. Every show the program asks for clears the number
 * and moves the pickers to today.
 */
#include "reports/frmsearchjs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include "data/clock.h"
#include "data/format.h"
#include "data/settings.h"
#include "reports/platechange.h"
#include "reports/reportlook.h"
#include "ui/csvsave.h"
#include "ui/handler.h"
#include "ui/msgbox.h"

using namespace reportlook;

TFrmSearchJS::TFrmSearchJS(QWidget *parent) : TFrmMidShell(parent)
{
    setCaption(QStringLiteral("技 师 薪 酬 统 计"));

    const QDate today = Clock::today();
    Edit2 = new QLineEdit(panClient);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaximumWidth(90);
    // The start picker begins at 00:00:00 and the end at 23:59:59 of today, so a fresh window
    // covers the whole day; FormShow keeps these times and moves only the dates.
    DateTimePicker1 = datePicker(panClient, "DateTimePicker1", QDateTime(today, QTime(0, 0, 0)));
    DateTimePicker2 = datePicker(panClient, "DateTimePicker2", QDateTime(today, QTime(23, 59, 59)));
    // Pay percentage, 60 until edited; percentage() reads it as a whole number.
    Edit1 = new QLineEdit(QStringLiteral("60"), panClient);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaximumWidth(50);
    BitBtn1 = button(panClient, QStringLiteral("查询"), "BitBtn1");
    Button2 = button(panClient, QStringLiteral("导出"), "Button2");

    m_records = new TechRecordModel(this);
    ListView1 = new QTreeView(panClient);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(m_records);
    readAtTheEnd(ListView1, m_records);
    darkList(ListView1, QColor(0, 0, 64), QColor(0, 255, 0));
    setColumns(ListView1, {0, 80, 80, 220, 80, 100, 0, 0});

    ListView2 = reportList(panClient, "ListView2", {{QStringLiteral("日期"), 150}, {QStringLiteral("金额"), 100}},
                           Qt::black, QColor(255, 255, 0));
    ListView2->setMinimumWidth(275);

    Label5 = figure(panClient, "Label5", QStringLiteral("0.00"), QColor(255, 0, 0));
    Label11 = figure(panClient, "Label11", QStringLiteral("0.00"), QColor(0, 128, 0));
    Button1 = button(panClient, QStringLiteral("退  出"), "Button1");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("删除"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("修改"));
    N2->setObjectName(QStringLiteral("N2"));

    auto *inputs = new QHBoxLayout;
    inputs->addWidget(label(panClient, QStringLiteral("技师编号")));
    inputs->addWidget(Edit2);
    inputs->addSpacing(10);
    inputs->addWidget(label(panClient, QStringLiteral("开始日期")));
    inputs->addWidget(DateTimePicker1);
    inputs->addWidget(label(panClient, QStringLiteral("结束日期")));
    inputs->addWidget(DateTimePicker2);
    inputs->addSpacing(10);
    inputs->addWidget(label(panClient, QStringLiteral("比例")));
    inputs->addWidget(Edit1);
    inputs->addWidget(label(panClient, QStringLiteral("%")));
    inputs->addSpacing(10);
    inputs->addWidget(BitBtn1);
    inputs->addWidget(Button2);
    inputs->addStretch(1);

    auto *days = new QVBoxLayout;
    days->addWidget(label(panClient, QStringLiteral("日统计记录")));
    days->addWidget(ListView2, 1);

    auto *lists = new QHBoxLayout;
    lists->addWidget(ListView1, 3);
    lists->addLayout(days, 1);

    auto *totals = new QHBoxLayout;
    totals->addWidget(label(panClient, QStringLiteral("合计金额  ￥：")));
    totals->addWidget(Label5);
    totals->addSpacing(30);
    totals->addWidget(label(panClient, QStringLiteral("日统计合计金额  Y:")));
    totals->addWidget(Label11);
    totals->addStretch(1);
    totals->addWidget(Button1);

    auto *lay = new QVBoxLayout(panClient);
    lay->addLayout(inputs);
    lay->addLayout(lists, 1);
    lay->addLayout(totals);

    resize(980, 600);

    connectHandler(BitBtn1, &QPushButton::clicked, this, &TFrmSearchJS::BitBtn1Click);
    connectHandler(Edit2, &QLineEdit::returnPressed, this, &TFrmSearchJS::Edit2KeyDown);
    connectHandler(Button1, &QPushButton::clicked, this, &TFrmSearchJS::Button1Click);
    connectHandler(Button2, &QPushButton::clicked, this, &TFrmSearchJS::Button2Click);
    connectHandler(N1, &QAction::triggered, this, &TFrmSearchJS::N1Click);
    connectHandler(N2, &QAction::triggered, this, &TFrmSearchJS::N2Click);
    connectHandler(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos));
    });
    // Off until FormShow has checked the station; with NoContextMenu the view never emits
    // customContextMenuRequested, so the popup connected above cannot open.
    ListView1->setContextMenuPolicy(Qt::NoContextMenu);
}

void TFrmSearchJS::showEvent(QShowEvent *event)
{
    TFrmMidShell::showEvent(event);
    // Only a show the program asks for resets the form; a spontaneous one, such as the window
    // system restoring a minimized window, keeps the typed number and dates.
    if (!event->spontaneous())
        FormShow();
}

void TFrmSearchJS::hideEvent(QHideEvent *event)
{
    m_records->release();
    TFrmMidShell::hideEvent(event);
}

void TFrmSearchJS::FormShow()
{
    Edit2->clear();
    Edit2->setFocus();
    const QDate today = Clock::today();
    DateTimePicker1->setDateTime(QDateTime(today, DateTimePicker1->time()));
    DateTimePicker2->setDateTime(QDateTime(today, DateTimePicker2->time()));
    // The management popup only where the station allows it.
    ListView1->setContextMenuPolicy(station().IfManage != 0 ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

bool TFrmSearchJS::percentage(int *value)
{
    bool ok = false;
    *value = Edit1->text().trimmed().toInt(&ok);
    if (!ok)
        Msg::box(QStringLiteral("比例【") + Edit1->text() + QStringLiteral("】不是有效的整数!"),
                 QStringLiteral("系统提示"), Msg::Warning);
    return ok;
}

void TFrmSearchJS::BitBtn1Click()
{
    int pct = 0;
    // A bad percentage stops both queries, so neither list changes.
    if (!percentage(&pct))
        return;
    QueryTechnicianRecords(pct, Edit2->text(), DateTimePicker1->dateTime(), DateTimePicker2->dateTime());
    // The percentage is passed here but not used; the day totals do not depend on it.
    QueryTechnicianDays(pct, Edit2->text(), DateTimePicker1->dateTime(), DateTimePicker2->dateTime());
}

void TFrmSearchJS::Edit2KeyDown()
{
    // Return in an empty box does nothing, though 查询 still queries with an empty number.
    if (!Edit2->text().isEmpty())
        BitBtn1Click();
}

void TFrmSearchJS::QueryTechnicianRecords(int percentage, const QString &jsno, const QDateTime &start,
                                          const QDateTime &end)
{
    m_records->load(jsno, start, end);
    showFirstScreen(ListView1);  // before the pay and the days
    // The pay is TechnicianPay of the period's turnover at the given percentage, worked out only
    // after the first screen of records is drawn.
    const Money pay = TechnicianPay(TechnicianTurnover(jsno, start, end), percentage);
    Label5->setText(pay.toString() + QStringLiteral(" 元"));
}

void TFrmSearchJS::QueryTechnicianDays(int, const QString &jsno, const QDateTime &start, const QDateTime &end)
{
    const QList<DayTotal> days = TechnicianDays(jsno, start, end);
    ListView2->clear();
    // Summed from the same day rows that are listed, so Label11 matches the list; with no days the
    // total stays a default-constructed Money.
    Money total;
    for (const DayTotal &d : days) {
        auto *item = new QTreeWidgetItem(ListView2);
        item->setText(0, fmt::day(d.day));
        item->setText(1, QStringLiteral("￥") + d.amount.toString());
        total += d.amount;
    }
    Label11->setText(total.toString() + QStringLiteral(" 元"));
}

int TFrmSearchJS::selectedRow() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    // -1 when nothing is selected; with several rows selected, the first one in the selection
    // model's list is used.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFrmSearchJS::N1Click()
{
    const int r = selectedRow();
    if (r < 0)
        return;
    // Copied before release(), so the id and key are still at hand when the statement is gone.
    const TechRecord rec = m_records->row(r);
    if (Msg::box(QStringLiteral("确定要删除编号为【") + rec.id + QStringLiteral("】的记录吗,\n此操作会将所有关联数据一并删除？"),
                 QStringLiteral("系统提示"), Msg::Question) != Msg::Yes)
        return;
    m_records->release();  // nothing reads while the procedure writes
    // Both keys are held as text; QString::toLongLong gives 0 for text that is not a number.
    DeleteTechRecord(rec.id.toLongLong(), rec.keyid.toLongLong());
    Msg::box(QStringLiteral("编号为【") + rec.id + QStringLiteral("】成功删除？"), QStringLiteral("系统提示"),
             Msg::Information);
    int pct = 0;
    // Only the records and the pay are read again; the day list keeps its rows. A percentage that
    // has since become invalid warns and skips the reload.
    if (percentage(&pct))
        QueryTechnicianRecords(pct, Edit2->text(), DateTimePicker1->dateTime(), DateTimePicker2->dateTime());
}

void TFrmSearchJS::N2Click()
{
    const int r = selectedRow();
    if (r < 0)
        return;
    const auto dlg = PlateChangeFor(this, m_records->row(r).keyid.toLongLong());
    if (!dlg)
        return;
    // Forwards the dialog's reloadList to this window's own signal, so the main window hears plate
    // changes through this form.
    connectHandler(dlg.get(), &TFrmEditLibDate::reloadList, this, &TFrmSearchJS::reloadList);
    m_records->release();  // nothing reads while the dialog writes
    dlg->exec();
    // Reruns the full query, both lists and the pay, whatever the dialog did; an invalid
    // percentage stops it with the warning.
    BitBtn1Click();
}

void TFrmSearchJS::Button1Click() { close(); }

void TFrmSearchJS::Button2Click()
{
    exports::Request r;
    r.report = exports::Report::Technician;
    r.technician = Edit2->text().trimmed();
    r.start = DateTimePicker1->dateTime();
    r.end = DateTimePicker2->dateTime();
    // Checked only after the request is filled; a blank or whitespace-only number puts focus back
    // in the box and saves no file.
    if (r.technician.isEmpty()) {
        Msg::box(QStringLiteral("请先输入技师编号！"), QStringLiteral("系统提示"), Msg::Information);
        Edit2->setFocus();
        return;
    }
    CsvSave::run(this, r);
}

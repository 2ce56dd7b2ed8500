/*
 * Builds and fills the line lists of the bill views. setup fixes the columns once and appends a
 * hidden marker column after the caller's columns. fill rebuilds every row from VisitLine values
 * and writes "是" or "否" into that marker. isMerged reads the marker back, which lets drawMerged,
 * passed to fill as the colouring callback, tell merged rows from own ones with no other state.
 */
#include "billing/linelist.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "data/format.h"

namespace linelist {

void setup(QTreeWidget *list, const QList<QPair<QString, int>> &columns)
{
    QStringList titles;
    for (const auto &c : columns)
        titles << c.first;
    // The marker lands at index columns.size(), so hiding column Marker (6) hides it only when the
    // caller passes the six columns Id to Time in enum order.
    titles << QStringLiteral("标记");
    list->setColumnCount(int(titles.size()));
    list->setHeaderLabels(titles);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    for (int i = 0; i < columns.size(); ++i) {
        const int w = columns.at(i).second;
        // A negative width such as -1 falls through both branches and keeps the view's default
        // width.
        if (w == 0)
            list->setColumnHidden(i, true);
        else if (w > 0)
            list->setColumnWidth(i, w);
    }
    list->setColumnHidden(Marker, true);

    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, QColor(0, 0, 0));
    pal.setColor(QPalette::AlternateBase, QColor(0, 0, 0));
    pal.setColor(QPalette::Text, QColor(0, 255, 0));
    list->setPalette(pal);
}

void fill(QTreeWidget *list, const QList<VisitLine> &lines, void (*draw)(QTreeWidgetItem *))
{
    list->clear();
    for (const VisitLine &l : lines) {
        auto *item = new QTreeWidgetItem(list);
        item->setText(Id, QString::number(l.id));
        item->setText(Plate, l.plate);
        item->setText(Item, l.item);
        item->setText(Amount, QStringLiteral("￥") + fmt::money(l.amount));
        item->setText(Technician, l.technician);
        item->setText(Time, l.time);
        // isMerged compares against this exact text, so the two must stay the same.
        item->setText(Marker, l.merged ? QStringLiteral("是") : QStringLiteral("否"));
        if (draw)
            draw(item);
    }
}

void drawMerged(QTreeWidgetItem *item)
{
    if (!isMerged(item))
        return;
    for (int c = 0; c < item->columnCount(); ++c)
        item->setForeground(c, QColor(255, 0, 0));
}

bool isMerged(const QTreeWidgetItem *item) { return item && item->text(Marker) == QStringLiteral("是"); }

}  // namespace linelist

#pragma once
// 数 据 统 计: every consumption line of a period, the turnover and the
// guests counted per section.

#include <QAction>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

#include "reports/consumptionmodel.h"
#include "data/section.h"
#include "ui/frmshell.h"

class TFrmSearchLib : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmSearchLib(QWidget *parent = nullptr);

    QDateTimeEdit *DateTimePicker1 = nullptr;  // start
    QDateTimeEdit *DateTimePicker2 = nullptr;  // end
    QPushButton *BitBtn1 = nullptr;            // 查询
    QPushButton *Button3 = nullptr;            // 导出: the period's lines as a CSV file
    QPushButton *Button2 = nullptr;            // 图表: the period's turnover chart
    QTreeView *ListView1 = nullptr;
    QLabel *Label5 = nullptr;                  // turnover
    QLabel *lb_man = nullptr;
    QLabel *lb_women = nullptr;
    QPushButton *Button1 = nullptr;            // 退  出
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr;                     // 删除
    QAction *N2 = nullptr;                     // 修改
    QAction *N3 = nullptr;                     // 单金额统计

    ConsumptionModel *lines() const { return m_lines; }

    void FormShow();
    void BitBtn1Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    void QueryConsumption(const QDateTime &start, const QDateTime &end);
    void QueryCustomerCounts(const QDateTime &start, const QDateTime &end);

signals:
    // A plate change asks the main window to reload a section's list.
    void reloadList(Section section);

protected:
    void showEvent(QShowEvent *event) override;
    // A closed window keeps no statement open on the connection.
    void hideEvent(QHideEvent *event) override;

private:
    int selectedRow() const;

    ConsumptionModel *m_lines = nullptr;
};

#pragma once
// 技 师 薪 酬 统 计: one technician's service records of a period, the pay,
// and the turnover day by day.

#include <QAction>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include "reports/techrecordmodel.h"
#include "data/section.h"
#include "ui/frmshell.h"

class TFrmSearchJS : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmSearchJS(QWidget *parent = nullptr);

    QLineEdit *Edit2 = nullptr;                 // technician number
    QDateTimeEdit *DateTimePicker1 = nullptr;   // start
    QDateTimeEdit *DateTimePicker2 = nullptr;   // end
    QLineEdit *Edit1 = nullptr;                 // pay percentage
    QPushButton *BitBtn1 = nullptr;             // 查询
    QPushButton *Button2 = nullptr;             // 导出: the records as a CSV file
    QTreeView *ListView1 = nullptr;             // records
    QTreeWidget *ListView2 = nullptr;           // days
    QLabel *Label5 = nullptr;                   // pay
    QLabel *Label11 = nullptr;                  // daily total
    QPushButton *Button1 = nullptr;             // 退  出
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr;                      // 删除
    QAction *N2 = nullptr;                      // 修改

    TechRecordModel *records() const { return m_records; }

    void FormShow();
    void BitBtn1Click();
    void Edit2KeyDown();
    void N1Click();
    void N2Click();
    void Button1Click();
    void Button2Click();

    // The record list and the pay for PERCENTAGE; the daily list.
    void QueryTechnicianRecords(int percentage, const QString &jsno, const QDateTime &start, const QDateTime &end);
    void QueryTechnicianDays(int percentage, const QString &jsno, const QDateTime &start, const QDateTime &end);

signals:
    // A plate change asks the main window to reload a section's list.
    void reloadList(Section section);

protected:
    void showEvent(QShowEvent *event) override;
    // A closed window keeps no statement open on the connection.
    void hideEvent(QHideEvent *event) override;

private:
    // The percentage typed, or nothing after a warning when it is not a
    // whole number.
    bool percentage(int *value);
    int selectedRow() const;

    TechRecordModel *m_records = nullptr;
};

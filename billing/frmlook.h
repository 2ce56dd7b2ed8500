#pragma once
// 已结帐目查询: today's settled bills and the lines of the one selected.

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/frmshell.h"

class TFrmLook : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmLook(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;  // the caption on the title band
    QTreeWidget *ListView1 = nullptr;
    QLabel *Label2 = nullptr;
    QTreeWidget *ListView2 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;  // 打印: the selected bill's receipt again
    QPushButton *Button3 = nullptr;  // 导出: today's settled bills as a CSV file

    void FormShow();
    void ListView1SelectItem();
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static void ListView1CustomDrawItem(QTreeWidgetItem *item);
    static void ListView2CustomDrawItem(QTreeWidgetItem *item);
};

#pragma once
// 商品出库查询: the issues of one stock-kept item in a period, its stock
// figures, and the totals issued and received.

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/frmshell.h"

class TFrmOutput : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmOutput(QWidget *parent = nullptr);

    QComboBox *ComboBox1 = nullptr;   // item codes
    QLineEdit *Edit1 = nullptr;       // item name
    QDateEdit *dtpbegin = nullptr;
    QDateEdit *dtpend = nullptr;
    QPushButton *BitBtn1 = nullptr;   // 查询
    QTreeWidget *ListView1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label6 = nullptr;         // total issued
    QLabel *Label7 = nullptr;         // "入库数量：" + total received
    QPushButton *Button1 = nullptr;   // 退  出

    void FormShow();
    void LoadStockItems();
    void ComboBox1Change();
    void BitBtn1Click();
    void Button1Click();

    // The period of the pickers: first day 00:00:00 to last day 23:59:59.
    QDateTime periodStart() const;
    QDateTime periodEnd() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    static void ListView1CustomDrawSubItem(QTreeWidgetItem *item);
};

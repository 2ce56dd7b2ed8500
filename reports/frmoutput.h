#pragma once
// 商品出库查询: the issues of one stock-kept item in a period, its stock
// figures, and the totals issued and received.

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

#include "ui/frmshell.h"

class Query;

class TFrmOutput : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmOutput(QWidget *parent = nullptr);
    ~TFrmOutput() override;

    QComboBox *ComboBox1 = nullptr;   // item codes
    QLineEdit *Edit1 = nullptr;       // item name
    QDateEdit *dtpbegin = nullptr;
    QDateEdit *dtpend = nullptr;
    QPushButton *BitBtn1 = nullptr;   // 查询
    QPushButton *Button2 = nullptr;   // 导出: the issues as a CSV file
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
    void Button2Click();

    // The period of the pickers: first day 00:00:00 to last day 23:59:59.
    QDateTime periodStart() const;
    QDateTime periodEnd() const;

    // The issues are listed a screen at a time: the first rows at once,
    // more as the list is scrolled to its end. These read the next rows
    // and every row left.
    static constexpr int kFirstIssues = 256;
    static constexpr int kMoreIssues = 2048;
    bool hasPendingIssues() const { return bool(m_issues); }
    void fetchMoreIssues();
    void fetchAllIssues();
    // Finishes the statement; the rows listed so far stay.
    void releaseIssues();

protected:
    void showEvent(QShowEvent *event) override;
    // A closed window keeps no statement open on the connection.
    void hideEvent(QHideEvent *event) override;

private:
    void addIssues(int count);
    static void ListView1CustomDrawSubItem(QTreeWidgetItem *item);

    std::unique_ptr<Query> m_issues;  // the rows not listed yet
    bool m_firstRow = true;
};

#pragma once
// System parameters: chargeable items with their stock, stock receipts,
// stock initialisation and service-fee items, on four tabs.

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "data/money.h"
#include "ui/frmshell.h"

class TFrmSystem : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmSystem(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;  // the title band's caption
    QTabWidget *PageControl1 = nullptr;

    // Items tab "系统参数"
    QWidget *TabSheet1 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QLineEdit *edtno = nullptr;
    QLineEdit *edtname = nullptr;
    QLineEdit *edtprice = nullptr;
    QLineEdit *edtmemo = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLabel *Label23 = nullptr;
    QLabel *Label24 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLabel *Label25 = nullptr;
    QPushButton *btnadd = nullptr;
    QPushButton *btnedit = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *btncancel = nullptr;
    QPushButton *btnsave = nullptr;
    QPushButton *btnexit = nullptr;

    // Receipts tab "商品入库"
    QWidget *TabSheet2 = nullptr;
    QComboBox *combo_param = nullptr;
    QTreeWidget *ListView3 = nullptr;
    QLineEdit *Edit6 = nullptr;
    QLineEdit *Edit7 = nullptr;
    QLineEdit *Edit8 = nullptr;
    QLineEdit *Edit9 = nullptr;
    QLineEdit *edtinput_num = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *Edit12 = nullptr;  // hidden: key of the item a new receipt is booked against
    QPushButton *btninput_add = nullptr;
    QPushButton *Button13 = nullptr;
    QPushButton *btninput_cancel = nullptr;
    QPushButton *btninput_save = nullptr;
    QPushButton *Button8 = nullptr;

    // Stock initialisation tab "初始化库存"
    QWidget *TabSheet3 = nullptr;
    QTreeWidget *ListView2 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QLineEdit *Edit5 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;
    QPushButton *Button6 = nullptr;
    QPushButton *Button2 = nullptr;

    // Services tab "服务项目维护"
    QWidget *TabSheet4 = nullptr;
    QTreeWidget *ListView4 = nullptr;
    QLineEdit *edtxm_mc = nullptr;
    QLineEdit *edtxm_price = nullptr;
    QLineEdit *edtxm_bz = nullptr;
    QLineEdit *Edit11 = nullptr;  // hidden: key of the selected service
    QPushButton *btnxm_add = nullptr;
    QPushButton *btnxm_cancel = nullptr;
    QPushButton *btnxm_delete = nullptr;
    QPushButton *btnxm_save = nullptr;
    QPushButton *Button14 = nullptr;

    // True while the items tab edits the selected item, false while adding.
    bool IsEditing = false;

public slots:
    void FormShow();

    void LoadItems();
    void LoadServices();
    void LoadReceipts();
    void LoadItemReceipts(const QString &number);
    void LoadStockItemChoice();
    void ClearFields();
    void LockFields();
    void UnlockFields();
    void ResetItemButtons();

    void ListView1Change(const QItemSelection &selected, const QItemSelection &deselected);
    void btnaddClick();
    void btneditClick();
    void btncancelClick();
    void btnsaveClick();
    void AddItem(Money price);
    void UpdateItem(Money price);
    void Button1Click();
    void BitBtn1Click();

    void combo_paramChange();
    void ListView3Change(const QItemSelection &selected, const QItemSelection &deselected);
    void btninput_addClick();
    void btninput_cancelClick();
    void btninput_saveClick();
    void Button13Click();

    void ListView2Change(const QItemSelection &selected, const QItemSelection &deselected);
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void InitialiseStock();

    void ListView4Change(const QItemSelection &selected, const QItemSelection &deselected);
    void btnxm_addClick();
    void btnxm_cancelClick();
    void btnxm_saveClick();
    void btnxm_deleteClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void fillItemFields(QTreeWidgetItem *row);
    QList<QLineEdit *> lockable() const;

    QString m_editId;  // ID of the item 编辑 was pressed for
};

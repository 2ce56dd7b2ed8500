#pragma once
// The system window's tab "商品入库": stock receipts of the stock-kept items.

#include <QComboBox>
#include <QDateEdit>
#include <QItemSelection>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <optional>

#include "masterdata/editorstate.h"

class TFrmSystem;

class TReceiptsSheet : public QWidget {
    Q_OBJECT
public:
    explicit TReceiptsSheet(TFrmSystem &window);

    QComboBox *combo_param = nullptr;
    QTreeWidget *ListView3 = nullptr;
    QLineEdit *Edit6 = nullptr;
    QLineEdit *Edit7 = nullptr;
    QLineEdit *Edit8 = nullptr;
    QLineEdit *Edit9 = nullptr;
    QLineEdit *edtinput_num = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QPushButton *btninput_add = nullptr;
    QPushButton *Button13 = nullptr;
    QPushButton *btninput_cancel = nullptr;
    QPushButton *btninput_save = nullptr;
    QPushButton *Button8 = nullptr;

    // The key of the item a new receipt is booked against: the item chosen
    // in the drop-down or the item of the selected receipt.
    std::optional<qint64> bookedItem() const { return m_item; }
    EditorState &state() { return *m_state; }

    // Part of the window's FormShow: today's date, no item, all receipts.
    void FormShow();
    void ClearFields();
    QList<QLineEdit *> lockable() const { return {edtinput_num}; }

public slots:
    void LoadReceipts();
    void LoadItemReceipts(const QString &number);
    void LoadStockItemChoice();

    void combo_paramChange();
    void ListView3Change(const QItemSelection &selected, const QItemSelection &deselected);
    void btninput_addClick();
    void btninput_cancelClick();
    void btninput_saveClick();
    void Button13Click();

private:
    // No item chosen any more: its fields emptied, every receipt listed,
    // the tab browsing.
    void forgetItem();

    TFrmSystem &m_window;
    std::optional<EditorState> m_state;
    std::optional<qint64> m_item;
};

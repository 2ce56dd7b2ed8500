#pragma once
// The system window's tab "系统参数": the chargeable items, their editor and
// the stocktaking of the selected item.

#include <QComboBox>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <optional>

#include "data/money.h"
#include "masterdata/editorstate.h"

class TFrmSystem;

class TItemsSheet : public QWidget {
    Q_OBJECT
public:
    explicit TItemsSheet(TFrmSystem &window);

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

    // True while the selected item is edited, false while one is added.
    bool IsEditing() const { return m_state->mode() == EditorState::Editing; }
    EditorState &state() { return *m_state; }

    // Part of the window's FormShow: the editor browsing, no stock shown.
    void FormShow();
    // Fills ListView1 with every item.
    void LoadItems();
    void ClearFields();
    // The fields the window's LockFields and UnlockFields switch.
    QList<QLineEdit *> lockable() const { return {edtno, edtname, edtprice, edtmemo}; }

public slots:
    void ListView1Change(const QItemSelection &selected, const QItemSelection &deselected);
    void btnaddClick();
    void btneditClick();
    void btncancelClick();
    void btnsaveClick();
    void AddItem(Money price);
    void UpdateItem(Money price);
    void Button1Click();
    void BitBtn1Click();

private:
    void fillItemFields(QTreeWidgetItem *row);

    TFrmSystem &m_window;
    std::optional<EditorState> m_state;
    QString m_editId;  // ID of the item 编辑 was pressed for
};

#pragma once
// The system window's tab "初始化库存": sets the stock of a stock-kept item.

#include <QItemSelection>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <optional>

#include "masterdata/editorstate.h"

class TFrmSystem;

class TStockInitSheet : public QWidget {
    Q_OBJECT
public:
    explicit TStockInitSheet(TFrmSystem &window);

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

    EditorState &state() { return *m_state; }

    // Part of the window's FormShow: the value locked, the buttons as designed.
    void FormShow();
    // Fills ListView2 with the stock-kept items.
    void LoadItems();
    void ClearFields();
    QList<QLineEdit *> lockable() const { return {Edit5}; }

public slots:
    void ListView2Change(const QItemSelection &selected, const QItemSelection &deselected);
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void InitialiseStock();

private:
    TFrmSystem &m_window;
    std::optional<EditorState> m_state;
};

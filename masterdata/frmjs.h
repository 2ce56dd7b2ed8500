#pragma once
// Technicians: list, add, edit and delete.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <optional>

#include "masterdata/editorstate.h"

#include "ui/frmshell.h"

class TFrmJS : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmJS(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;  // the title band's caption
    QTreeWidget *ListView1 = nullptr;
    QLineEdit *edtno = nullptr;
    QLineEdit *edtname = nullptr;
    QLineEdit *edtmemo = nullptr;  // the password, masked
    QPushButton *btnadd = nullptr;
    QPushButton *btnedit = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *btncancel = nullptr;
    QPushButton *btnsave = nullptr;
    QPushButton *btnexit = nullptr;

    // True while editing the selected technician, false while adding one.
    bool IsEditing() const { return m_state->mode() == EditorState::Editing; }
    EditorState &state() { return *m_state; }

    // Shown in place of the stored password.
    static QString placeholder() { return QStringLiteral("***"); }

public slots:
    void FormShow();
    void LoadTechnicians();
    void ClearFields();

    void ListView1Change(const QItemSelection &selected, const QItemSelection &deselected);
    void btnaddClick();
    void btneditClick();
    void btncancelClick();
    void btnsaveClick();
    void AddTechnician();
    void UpdateTechnician();
    void Button2Click();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void fillFields(QTreeWidgetItem *row);
    void rowGone();

    std::optional<EditorState> m_state;
    QString m_editId;  // ID of the technician 编辑 was pressed for
};

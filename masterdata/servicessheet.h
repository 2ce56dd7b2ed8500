#pragma once
// The system window's tab "服务项目维护": the service-fee items, added and
// deleted, never edited.

#include <QItemSelection>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <optional>

#include "masterdata/editorstate.h"

class TFrmSystem;

class TServicesSheet : public QWidget {
    Q_OBJECT
public:
    explicit TServicesSheet(TFrmSystem &window);

    QTreeWidget *ListView4 = nullptr;
    QLineEdit *edtxm_mc = nullptr;
    QLineEdit *edtxm_price = nullptr;
    QLineEdit *edtxm_bz = nullptr;
    QPushButton *btnxm_add = nullptr;
    QPushButton *btnxm_cancel = nullptr;
    QPushButton *btnxm_delete = nullptr;
    QPushButton *btnxm_save = nullptr;
    QPushButton *Button14 = nullptr;

    // The key of the selected service, the one 删除 removes.
    std::optional<qint64> selectedService() const { return m_service; }
    EditorState &state() { return *m_state; }

    // Part of the window's FormShow: the services listed, the editor browsing.
    void FormShow();
    void ClearFields();
    QList<QLineEdit *> lockable() const { return {edtxm_mc, edtxm_price, edtxm_bz}; }

public slots:
    void LoadServices();
    void ListView4Change(const QItemSelection &selected, const QItemSelection &deselected);
    void btnxm_addClick();
    void btnxm_cancelClick();
    void btnxm_saveClick();
    void btnxm_deleteClick();

private:
    TFrmSystem &m_window;
    std::optional<EditorState> m_state;
    std::optional<qint64> m_service;
};

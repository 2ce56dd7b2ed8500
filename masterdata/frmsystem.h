#pragma once
// System parameters: chargeable items with their stock, stock receipts,
// stock initialisation and service-fee items, one tab each. The window holds
// what the tabs share: the item lists of two tabs are loaded together, and
// locking, unlocking and clearing the fields spans all four.

#include <QLabel>
#include <QTabWidget>

#include "masterdata/itemssheet.h"
#include "masterdata/receiptssheet.h"
#include "masterdata/servicessheet.h"
#include "masterdata/stockinitsheet.h"
#include "ui/frmshell.h"

class TFrmSystem : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmSystem(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;  // the title band's caption
    QTabWidget *PageControl1 = nullptr;
    TItemsSheet *TabSheet1 = nullptr;      // "系统参数"
    TReceiptsSheet *TabSheet2 = nullptr;   // "商品入库"
    TStockInitSheet *TabSheet3 = nullptr;  // "初始化库存"
    TServicesSheet *TabSheet4 = nullptr;   // "服务项目维护"

public slots:
    void FormShow();

    // The items of the items tab and the stock-kept ones of the stock
    // initialisation tab.
    void LoadItems();
    void LoadStockItemChoice();
    // Empties the fields of every tab; the stock value reads "0".
    void ClearFields();
    // Makes the typing fields of every tab read-only and puts the items
    // editor's buttons back to browsing.
    void LockFields();
    void UnlockFields();
    // The items editor without a selected row, and every field emptied.
    void ResetItemButtons();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QList<QLineEdit *> lockable() const;
};

#pragma once
// The card list: all cards, or one card, with their holder and balance; the
// list can be expanded so that each card is followed by its payments. One
// instance lives for the whole run; the card window sets its mode fields and
// shows it modally.

#include <QAbstractTableModel>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include "cards/card_ops.h"
#include "ui/frmshell.h"

// The rows of ListView1: card rows in lime, payment rows (marker "1") in
// white. Holds the rows in memory so that thousands of cards with their
// payments open at once and scroll smoothly.
class CardListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRows(QList<cards::ListRow> rows);
    void clear() { setRows({}); }
    const cards::ListRow &row(int i) const { return m_rows.at(i); }

private:
    QList<cards::ListRow> m_rows;
};

class TFrmSearchCard : public TFrmMidShell {
    Q_OBJECT
public:
    explicit TFrmSearchCard(QWidget *parent = nullptr);
    ~TFrmSearchCard() override;

    // The resident window: the last one constructed and not yet destroyed.
    // Start-up creates it; when none exists one is made on first use and
    // kept until the program ends.
    static TFrmSearchCard *instance();

    // Mode, set by the card window before showing.
    bool AllCards = true;
    QString CardNoText;
    QString NameText;
    QString MobileText;
    QString MoneyText;  // the balance as stored, shown unformatted in the header

    int CountCards();
    void LoadCardList();
    void LoadCardListWithPayments();

    void FormShow();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void Button1Click();

    CardListModel *model() const { return m_model; }

    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QPushButton *Button1 = nullptr;
    QTreeView *ListView1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void load(bool withPayments);

    CardListModel *m_model = nullptr;
};

#pragma once
// The card list: all cards, or one card, with their holder and balance; the
// list can be expanded so that each card is followed by its payments. One
// instance lives for the whole run; the card window sets its mode fields and
// shows it modally.

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <memory>

#include "cards/card_ops.h"
#include "reports/statementmodel.h"
#include "ui/frmshell.h"

// The rows of ListView1: card rows in lime, payment rows (marker "1") in
// white. Rows are read as the view scrolls to them, a chunk at a time, so
// that thousands of cards with their payments show at once.
class CardListModel : public ChunkedModel<cards::ListEntry> {
public:
    explicit CardListModel(QObject *parent = nullptr);
    ~CardListModel() override;

    // Payments read ahead in one slice, while nothing else happens.
    static constexpr int kAheadSlice = 20000;

    // The rows of the list, in place of the current ones; reads the first
    // chunk. A failure leaves the list empty. With payments, the rest of the
    // payment table is then read ahead in slices whenever the program is
    // idle, so that the rows further down come from memory.
    void load(bool allCards, const QString &cardNo, bool withPayments);
    void release() override;
    bool hasPending() const override { return bool(m_reader); }
    bool readingAhead() const;

protected:
    bool readRow(cards::ListEntry *out) override;
    QVariant cell(const cards::ListEntry &r, int column, int role) const override;

private:
    std::unique_ptr<cards::ListReader> m_reader;
    QTimer *m_ahead = nullptr;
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
    void Button2Click();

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
    QPushButton *Button2 = nullptr;  // 导出: the list as it shows, as a CSV file
    QTreeView *ListView1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    // A hidden window keeps no statement open on the connection.
    void hideEvent(QHideEvent *e) override;

private:
    void load(bool withPayments);

    CardListModel *m_model = nullptr;
    bool m_withPayments = false;  // the list shows the payments
};

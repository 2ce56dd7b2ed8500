// Fields that take digits only keep what is no digit out, however it
// arrives: pasted from the context menu or the keyboard, or inserted as the
// middle mouse button and a drop do.

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest>
#include <memory>

#include "billing/frmdogowomen.h"
#include "billing/frmeditlibdate.h"
#include "billing/frmsum.h"
#include "cards/frmcard.h"
#include "tests/support/testdb.h"

// Each private slot is one Qt Test case; refusesWhatIsNoDigits runs once for every row that
// refusesWhatIsNoDigits_data adds.
class TestDigitFields : public QObject {
    Q_OBJECT

private slots:
    void refusesWhatIsNoDigits_data();
    void refusesWhatIsNoDigits();
    void settlementTabsFromTheButtonToTheCard();
};

void TestDigitFields::refusesWhatIsNoDigits_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");  // the field's text afterwards, from "1"
    // Each entry names a window class, a child line edit found by object name, and a label that is
    // used only in the row names.
    const struct {
        const char *window, *field, *what;
    } fields[] = {
        {"TFrmdoGoWomen", "Edit4", "card number"},
        {"TFrmEditLibDate", "Edit2", "new plate"},
        {"TFrmCard", "Edit1", "card number of the top-up"},
        {"TFrmCard", "Edit2", "top-up amount"},
        {"TFrmCard", "Edit4", "mobile"},
        {"TFrmCard", "Edit5", "card number of the loss report"},
    };
    for (const auto &f : fields) {
        // Each digit-only field gets five rejected inputs: a sign, a decimal point, an exponent, a
        // trailing non-digit character and full-width digits. Each must leave the starting "1" as
        // it was.
        for (const char *bad : {"-5", "2.5", "1e3", "3元", "１２"})
            QTest::addRow("%s: %s", f.what, bad) << f.window << f.field << QString::fromUtf8(bad) << "1";
        // Plain digits are appended after the "1", so pasting "23" gives "123".
        QTest::addRow("%s: digits", f.what) << f.window << f.field << "23" << "123";
    }
    // TFrmSum's Edit1 takes a plate list, so star and blank separators survive while a minus sign
    // is still refused.
    QTest::newRow("men's merge list: a list") << "TFrmSum" << "Edit1" << "*2 5" << "1*2 5";
    QTest::newRow("men's merge list: minus") << "TFrmSum" << "Edit1" << "-2" << "1";
    QTest::newRow("women's merge list: letters") << "TFrmSum" << "Edit2" << "a" << "1";
}

void TestDigitFields::refusesWhatIsNoDigits()
{
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    TestDb t;
    std::unique_ptr<QWidget> w;
    // Any window name not matched here falls through to TFrmCard, and the four TFrmCard rows rely
    // on that.
    if (window == QLatin1String("TFrmdoGoWomen"))
        w = std::make_unique<TFrmdoGoWomen>();
    else if (window == QLatin1String("TFrmEditLibDate"))
        w = std::make_unique<TFrmEditLibDate>();
    else if (window == QLatin1String("TFrmSum"))
        w = std::make_unique<TFrmSum>();
    else
        w = std::make_unique<TFrmCard>();
    auto *edit = w->findChild<QLineEdit *>(field);
    // Renaming a widget in its form makes this check fail, not skip.
    QVERIFY(edit);
    // Pass 0 goes through the clipboard and paste(); pass 1 calls insert() directly. Both passes
    // start from "1" with the cursor at the end.
    for (int how = 0; how < 2; ++how) {
        edit->setText(QStringLiteral("1"));
        // end(false) moves the cursor without selecting, so the new text is appended to "1" and
        // does not replace it.
        edit->end(false);
        if (how == 0) {
            QGuiApplication::clipboard()->setText(pasted);
            edit->paste();  // the context menu's Paste and Ctrl+V
        } else {
            edit->insert(pasted);  // the middle mouse button and a drop
        }
        QCOMPARE(edit->text(), kept);
    }
}

void TestDigitFields::settlementTabsFromTheButtonToTheCard()
{
    TestDb t;
    TFrmdoGoWomen dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.BitBtn1->setFocus();
    // Focus arrives through the event loop, so QTRY_COMPARE waits for it before Tab is pressed.
    QTRY_COMPARE(QApplication::focusWidget(), dlg.BitBtn1);
    QTest::keyClick(dlg.BitBtn1, Qt::Key_Tab);
    // One Tab from BitBtn1 must land on Edit4, the card field.
    QCOMPARE(QApplication::focusWidget(), dlg.Edit4);
}

QTEST_MAIN(TestDigitFields)
#include "test_digitfields.moc"

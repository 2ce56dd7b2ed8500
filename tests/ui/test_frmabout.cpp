// The about box: its caption and lines, and a click on its panel closes it.

#include <QApplication>
#include <QDir>
#include <QtTest>

#include "data/database.h"
#include "mouse_events.h"
#include "tests/support/testdb.h"
#include "ui/frmabout.h"
#include "ui/skinbutton.h"

// Each test builds its own TFrmAbout on the stack, so only a modal window left active can carry
// over from one test to the next.
class TestFrmAbout : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void linesAndLook();
    void namesTheDatabaseFile();
    void clickOnPanelCloses();
    void clickOnTitleBandKeepsItOpen();
};

void TestFrmAbout::cleanup()
{
    // QtTest runs cleanup after every test function; closing active modal widgets one by one until
    // none is left keeps a dialog from a failed test out of the next one.
    while (QWidget *w = QApplication::activeModalWidget())
        w->close();
}

void TestFrmAbout::linesAndLook()
{
    TFrmAbout a;
    QCOMPARE(a.caption(), QStringLiteral("关 于 系 统"));
    QCOMPARE(a.Label2->objectName(), QStringLiteral("Label2"));
    QCOMPARE(a.Label2->text(), QStringLiteral("程序名称：Calderis V1.1"));
    QCOMPARE(a.Label2->palette().color(QPalette::WindowText), QColor(0x00, 0xff, 0x00));
    QVERIFY(a.panClient->autoFillBackground());
    // Lightness under 40 on Qt's 0 to 255 scale asks for a dark background without pinning an
    // exact colour.
    QVERIFY(a.panClient->palette().color(QPalette::Window).lightness() < 40);
    QVERIFY(a.isModal());
    QVERIFY(a.CloseButton);
    a.show();
    QCOMPARE(a.size(), QSize(640, 480));
}

void TestFrmAbout::namesTheDatabaseFile()
{
    {
        // The inner braces destroy the dialog and then t, in reverse order of construction, before
        // the function returns.
        TestDb t;
        TFrmAbout a;
        a.show();
        QCoreApplication::processEvents();
        const QString expected = QStringLiteral("数据文件：") + QDir::toNativeSeparators(db::path());
        QCOMPARE(TFrmAbout::databaseLine(), expected);
        QVERIFY(db::path().endsWith(QStringLiteral("tepa.dll")));
        // The line fits the panel: long paths are shortened in the middle.
        QVERIFY(a.Label3->text().startsWith(QStringLiteral("数据文件：")));
        QVERIFY(a.Label3->text().endsWith(QStringLiteral("tepa.dll")));
        // Measured with Label3's own font, the shortened text must not be wider than panClient.
        QVERIFY(a.Label3->fontMetrics().horizontalAdvance(a.Label3->text()) <= a.panClient->width());
    }
}

void TestFrmAbout::clickOnPanelCloses()
{
    TFrmAbout a;
    a.show();
    QCoreApplication::processEvents();
    // Also a click on a line of text reaches the panel.
    QVERIFY(a.Label2->testAttribute(Qt::WA_TransparentForMouseEvents));
    mouse::click(a.panClient);
    QVERIFY(!a.isVisible());
    QCOMPARE(a.result(), int(QDialog::Rejected));
}

void TestFrmAbout::clickOnTitleBandKeepsItOpen()
{
    TFrmAbout a;
    a.show();
    QCoreApplication::processEvents();
    // A click on imaTopC must leave the dialog open, unlike one on panClient; CloseButton still
    // closes it.
    mouse::click(a.imaTopC);
    QVERIFY(a.isVisible());
    mouse::click(a.CloseButton);
    QVERIFY(!a.isVisible());
}

QTEST_MAIN(TestFrmAbout)
#include "test_frmabout.moc"

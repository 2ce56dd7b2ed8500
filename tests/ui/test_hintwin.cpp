// Balloon hints: when a balloon is attached, what it shows, and that Qt's
// plain tooltip stays away from widgets with a hint.

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include "ui/hintwin.h"

namespace {

void enter(QWidget *w)
{
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    QEnterEvent e(local, local, QPointF(w->mapToGlobal(local.toPoint())));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// A window with two buttons that have hints and a label that has none.
struct Panel {
    QWidget window;
    QPushButton *A;
    QPushButton *B;
    QLabel *C;
    Panel()
    {
        auto *lay = new QHBoxLayout(&window);
        A = new QPushButton(QStringLiteral("结  账"), &window);
        A->setToolTip(QStringLiteral("按F6结账"));
        B = new QPushButton(QStringLiteral("合  帐"), &window);
        B->setToolTip(QStringLiteral("把别的号码牌并到这张帐单"));
        C = new QLabel(QStringLiteral("男部"), &window);
        lay->addWidget(A);
        lay->addWidget(B);
        lay->addWidget(C);
        window.show();
    }
    QWidget *byName(QChar c) const { return c == 'A' ? A : c == 'B' ? static_cast<QWidget *>(B) : C; }
};

}  // namespace

class TestHintWin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installsOnce();
    void attachment_data();
    void attachment();
    void balloonShowsHint();
    void oneBalloonPerWidget();
    void plainTooltipStaysAway();
    void balloonGoesWithItsWidget();
};

void TestHintWin::initTestCase() { THintWin::install(); }

void TestHintWin::installsOnce()
{
    THintWin *first = THintWin::instance();
    QVERIFY(first);
    THintWin::install();
    QCOMPARE(THintWin::instance(), first);
    QCOMPARE(first->parent(), qApp);
}

void TestHintWin::attachment_data()
{
    QTest::addColumn<QString>("visits");     // widgets the mouse comes onto, in order
    QTest::addColumn<QString>("attached");   // widgets a balloon is attached to, in order
    QTest::addColumn<QString>("last");       // LastHintTarget afterwards
    QTest::newRow("one widget") << "A" << "A" << "A";
    QTest::newRow("the same widget twice") << "AA" << "A" << "A";
    QTest::newRow("two widgets") << "AB" << "AB" << "B";
    QTest::newRow("away and back") << "ABA" << "ABA" << "A";
    QTest::newRow("back and forth") << "ABAB" << "ABAB" << "B";
    QTest::newRow("twice, then another, then twice") << "AABBA" << "ABA" << "A";
    // A widget without a hint shows none and is no target.
    QTest::newRow("over a widget without hint and back") << "ACA" << "A" << "A";
}

void TestHintWin::attachment()
{
    QFETCH(QString, visits);
    QFETCH(QString, attached);
    QFETCH(QString, last);
    Panel p;
    THintWin *hints = THintWin::instance();
    QSignalSpy spy(hints, &THintWin::attached);
    const int before = hints->attachments();
    for (QChar c : visits) {
        QWidget *w = p.byName(c);
        enter(w);
        leave(w);
    }
    QString got;
    for (const QList<QVariant> &args : spy) {
        QWidget *w = args.at(0).value<QWidget *>();
        got += w == p.A ? 'A' : w == p.B ? 'B' : '?';
    }
    QCOMPARE(got, attached);
    QCOMPARE(hints->attachments() - before, attached.size());
    QCOMPARE(hints->LastHintTarget(), p.byName(last.at(0)));
}

void TestHintWin::balloonShowsHint()
{
    Panel p;
    enter(p.A);
    THintBalloon *b = THintWin::balloonOf(p.A);
    QVERIFY(b);
    QVERIFY(b->isVisible());
    QVERIFY(b->windowFlags() & Qt::ToolTip);
    QCOMPARE(b->title(), QStringLiteral("Quorrin - 温馨提示"));
    QCOMPARE(b->text(), QStringLiteral("按F6结账"));
    QVERIFY(b->testAttribute(Qt::WA_TransparentForMouseEvents));
    leave(p.A);
    QVERIFY(!b->isVisible());
    // Back onto the same widget: the same balloon shows again, with the
    // hint as it is now.
    p.A->setToolTip(QStringLiteral("按F5结账"));
    enter(p.A);
    QCOMPARE(THintWin::balloonOf(p.A), b);
    QVERIFY(b->isVisible());
    QCOMPARE(b->text(), QStringLiteral("按F5结账"));
    // Another widget's balloon takes its place on the screen.
    enter(p.B);
    QVERIFY(!b->isVisible());
    QVERIFY(THintWin::balloonOf(p.B)->isVisible());
    // A click puts the balloon away.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(p.B->mapToGlobal(QPoint(3, 3))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.B, &press);
    QVERIFY(!THintWin::balloonOf(p.B)->isVisible());
}

// Coming back to a widget attaches afresh, but the widget never carries two
// balloons that would show on top of each other.
void TestHintWin::oneBalloonPerWidget()
{
    Panel p;
    for (QChar c : QStringLiteral("ABABA"))
        enter(p.byName(c));
    QCOMPARE(p.A->findChildren<THintBalloon *>().size(), 1);
    QCOMPARE(p.B->findChildren<THintBalloon *>().size(), 1);
    QVERIFY(!p.C->findChild<THintBalloon *>());
}

void TestHintWin::plainTooltipStaysAway()
{
    Panel p;
    QHelpEvent tip(QEvent::ToolTip, QPoint(3, 3), p.A->mapToGlobal(QPoint(3, 3)));
    QVERIFY(QApplication::sendEvent(p.A, &tip));
    QVERIFY(!QToolTip::isVisible());
    // Item tooltips of a list are Qt's own business.
    QListWidget list;
    auto *item = new QListWidgetItem(QStringLiteral("12"), &list);
    item->setToolTip(QStringLiteral("浴资 ￥5.00"));
    list.show();
    QCoreApplication::processEvents();
    const QPoint at = list.visualItemRect(item).center();
    QHelpEvent itemTip(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &itemTip);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("浴资 ￥5.00"));
    QToolTip::hideText();
    QVERIFY(!THintWin::balloonOf(list.viewport()));
}

void TestHintWin::balloonGoesWithItsWidget()
{
    auto *p = new Panel;
    enter(p->A);
    QPointer<THintBalloon> b = THintWin::balloonOf(p->A);
    QVERIFY(b);
    delete p;
    QVERIFY(!b);
    QVERIFY(!THintWin::instance()->LastHintTarget());
    // The next hint attaches as usual.
    Panel q;
    QSignalSpy spy(THintWin::instance(), &THintWin::attached);
    enter(q.B);
    QCOMPARE(spy.size(), 1);
}

QTEST_MAIN(TestHintWin)
#include "test_hintwin.moc"

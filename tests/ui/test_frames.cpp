// The framed base windows: their parts, rounded outline, minimum size,
// title buttons and what they do, and moving by the title band.

#include <QApplication>
#include <QVBoxLayout>
#include <QScreen>
#include <QtTest>

#include "mouse_events.h"
#include "ui/frmshell.h"
#include "ui/msgbox.h"
#include "ui/skinart.h"
#include "ui/skinbutton.h"

namespace {

// A dialog the way the program's windows use the frame: a layout on
// panClient, a caption, and a design size smaller than the minimum.
class SmallDialog : public TFrmMidShell {
public:
    SmallDialog()
    {
        // The same caption text is checked against caption(), labCaption and windowTitle in
        // captionOnTheBand.
        setCaption(QStringLiteral("技 师 维 护"));
        auto *lay = new QVBoxLayout(panClient);
        lay->addWidget(new QLabel(QStringLiteral("编号"), panClient));
    }
};

// Lets the layouts of W settle.
void settle(QWidget *w)
{
    // The first pass delivers pending show and resize events. activate() makes the layout compute
    // geometry now rather than on a posted request, and the second pass delivers what that
    // produced.
    QCoreApplication::processEvents();
    if (w->layout())
        w->layout()->activate();
    QCoreApplication::processEvents();
}

}  // namespace

class TestFrames : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void partsAndNames_data();
    void partsAndNames();
    void stripsKeepTheirSizes();
    void captionOnTheBand();
    void roundedOutline_data();
    void roundedOutline();
    void clippedAtEveryResize();
    void growsToMinimumSize_data();
    void growsToMinimumSize();
    void growsEvenWhenMinimumIsLowered();
    void titleButtonsInOrder();
    void titleButtonsFollowResize_data();
    void titleButtonsFollowResize();
    void helpDoesNothing();
    void maximiseThenRestore();
    void startsMaximisedWithRestoreButton();
    void minimiseTakesTheWholeProgram();
    void closeRejectsDialog();
    void closeClosesMainFrame();
    void dragMovesWindow_data();
    void dragMovesWindow();
    void maximisedWindowStaysPut();
    void dialogIsPlacedOnItsOwnerAtEveryShowing_data();
    void dialogIsPlacedOnItsOwnerAtEveryShowing();
};

void TestFrames::cleanup()
{
    // A failing check can leave a modal window open, which would cover the next test. Closing one
    // can make another the active modal, so the loop runs until none is left.
    while (QWidget *w = QApplication::activeModalWidget())
        w->close();
}

void TestFrames::partsAndNames_data()
{
    QTest::addColumn<bool>("main");
    QTest::newRow("TFrmShell") << true;
    QTest::newRow("TFrmMidShell") << false;
}

// Every part is found by its name, where the frame puts it.
void TestFrames::partsAndNames()
{
    QFETCH(bool, main);
    TFrmShell shell;
    TFrmMidShell dialog;
    // Both windows are built in every row, and w picks which one the checks look at.
    QWidget *w = main ? static_cast<QWidget *>(&shell) : &dialog;
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    auto part = [&](const char *name) { return w->findChild<QWidget *>(QLatin1String(name)); };
    // Each pair is a part's name and the name of its parent; a null parent means the window
    // itself.
    const char *parents[][2] = {
        {"panTop", nullptr},   {"Panel2", nullptr},   {"Panel3", nullptr},
        {"imaTopL", "panTop"}, {"imaTopC", "panTop"}, {"imaTopR", "panTop"},
        {"labCaption", "panTop"}, {"CloseButton", "panTop"},
        {"Image4", "Panel2"},  {"Image6", "Panel2"},  {"Image5", "Panel2"},
        {"Image7", "Panel3"},  {"Image8", "Panel3"},  {"panClient", "Panel3"},
    };
    for (auto &p : parents) {
        QWidget *c = part(p[0]);
        QVERIFY2(c, p[0]);
        QCOMPARE(c->parentWidget(), p[1] ? part(p[1]) : w);
    }
    // These three buttons exist exactly when the window is the main frame; the dialog has only
    // CloseButton.
    for (const char *name : {"MinButton", "HelpButton", "MaxButton"})
        QCOMPARE(part(name) != nullptr, main);
    if (main) {
        QCOMPARE(shell.panClient, part("panClient"));
        QCOMPARE(shell.MaxButton, part("MaxButton"));
    } else {
        QCOMPARE(dialog.panClient, part("panClient"));
        QVERIFY(dialog.isModal());
    }
}

void TestFrames::stripsKeepTheirSizes()
{
    TFrmMidShell d;
    d.resize(800, 600);
    d.show();
    settle(&d);
    // The top band is 35 high and the bottom band 22, and Panel3 takes the rest: 600 - 35 - 22 =
    // 543. The top caps are 9 and 52 wide, so the middle image is 800 - 9 - 52 = 739. The bottom
    // caps are 6 and 15 wide, leaving 779. The side images are 6 wide each, so panClient is 788.
    QCOMPARE(d.panTop->geometry(), QRect(0, 0, 800, 35));
    QCOMPARE(d.Panel2->geometry(), QRect(0, 600 - 22, 800, 22));
    QCOMPARE(d.Panel3->geometry(), QRect(0, 35, 800, 600 - 35 - 22));
    QCOMPARE(d.imaTopL->geometry(), QRect(0, 0, 9, 35));
    QCOMPARE(d.imaTopR->geometry(), QRect(800 - 52, 0, 52, 35));
    QCOMPARE(d.imaTopC->geometry(), QRect(9, 0, 800 - 9 - 52, 35));
    QCOMPARE(d.Image4->geometry(), QRect(0, 0, 6, 22));
    QCOMPARE(d.Image5->geometry(), QRect(800 - 15, 0, 15, 22));
    QCOMPARE(d.Image6->geometry(), QRect(6, 0, 800 - 6 - 15, 22));
    QCOMPARE(d.Image7->geometry(), QRect(0, 0, 6, d.Panel3->height()));
    QCOMPARE(d.Image8->geometry(), QRect(800 - 6, 0, 6, d.Panel3->height()));
    QCOMPARE(d.panClient->geometry(), QRect(6, 0, 800 - 12, d.Panel3->height()));
    // Each of the eight image labels must hold a pixmap, not just take up room.
    for (QLabel *l : {d.imaTopL, d.imaTopC, d.imaTopR, d.Image4, d.Image5, d.Image6, d.Image7, d.Image8})
        QVERIFY2(!l->pixmap().isNull(), qPrintable(l->objectName()));
}

void TestFrames::captionOnTheBand()
{
    SmallDialog d;
    QCOMPARE(d.caption(), QStringLiteral("技 师 维 护"));
    QCOMPARE(d.labCaption->text(), QStringLiteral("技 师 维 护"));
    QCOMPARE(d.windowTitle(), QStringLiteral("技 师 维 护"));
    QVERIFY(d.labCaption->font().bold());
    QCOMPARE(d.labCaption->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The caption lets a drag through to the title band under it.
    QVERIFY(d.labCaption->testAttribute(Qt::WA_TransparentForMouseEvents));
    TFrmShell s;
    s.setCaption(QStringLiteral("会员卡管理"));
    QCOMPARE(s.caption(), QStringLiteral("会员卡管理"));
}

void TestFrames::roundedOutline_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");
    // Points six pixels along an edge from a corner are inside, while the corner pixel and the one
    // diagonally next to it are cut off. (633, 0) is six from the last column, 639, and x = 640 is
    // already past a 640-wide region.
    QTest::newRow("middle") << QPoint(320, 240) << true;
    QTest::newRow("top edge past the corner") << QPoint(6, 0) << true;
    QTest::newRow("left edge past the corner") << QPoint(0, 6) << true;
    QTest::newRow("top right edge") << QPoint(633, 0) << true;
    QTest::newRow("bottom edge") << QPoint(320, 479) << true;
    QTest::newRow("top left corner") << QPoint(0, 0) << false;
    QTest::newRow("inside the top left curve") << QPoint(1, 1) << false;
    QTest::newRow("top right corner") << QPoint(639, 0) << false;
    QTest::newRow("bottom left corner") << QPoint(0, 479) << false;
    QTest::newRow("bottom right corner") << QPoint(639, 479) << false;
    QTest::newRow("past the right edge") << QPoint(640, 240) << false;
}

void TestFrames::roundedOutline()
{
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    QCOMPARE(roundedFrameRegion(QSize(640, 480)).contains(point), inside);
}

void TestFrames::clippedAtEveryResize()
{
    TFrmShell s;
    s.show();
    // The mask must match the current size right after show and again after a resize. (899, 699)
    // is the cut-off corner pixel of 900 x 700, and (890, 690) lies inside the curve.
    QCOMPARE(s.mask(), roundedFrameRegion(s.size()));
    s.resize(900, 700);
    settle(&s);
    QCOMPARE(s.size(), QSize(900, 700));
    QCOMPARE(s.mask(), roundedFrameRegion(QSize(900, 700)));
    QVERIFY(!s.mask().contains(QPoint(899, 699)));
    QVERIFY(s.mask().contains(QPoint(890, 690)));
}

void TestFrames::growsToMinimumSize_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("expected");
    // The 640 x 480 floor applies to each axis on its own: 300 x 600 becomes 640 x 600, and 800 x
    // 200 becomes 800 x 480.
    QTest::newRow("design size 564 x 453") << QSize(564, 453) << QSize(640, 480);
    QTest::newRow("too narrow") << QSize(300, 600) << QSize(640, 600);
    QTest::newRow("too low") << QSize(800, 200) << QSize(800, 480);
    QTest::newRow("exactly the minimum") << QSize(640, 480) << QSize(640, 480);
    QTest::newRow("larger") << QSize(1000, 700) << QSize(1000, 700);
}

void TestFrames::growsToMinimumSize()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, expected);
    SmallDialog d;
    d.resize(asked);
    d.show();
    settle(&d);
    QCOMPARE(d.size(), expected);
    // Shrinking after the window is shown stops at the same floor.
    d.resize(100, 100);
    settle(&d);
    QCOMPARE(d.size(), QSize(640, 480));
}

// A window that lowers its minimum still does not get smaller than 640 x 480.
void TestFrames::growsEvenWhenMinimumIsLowered()
{
    SmallDialog d;
    // Lowering the widget's own minimum to 200 x 150 does not lower the floor, so 300 x 200 still
    // ends as 640 x 480.
    d.setMinimumSize(200, 150);
    d.resize(300, 200);
    d.show();
    settle(&d);
    QCOMPARE(d.size(), QSize(640, 480));
}

void TestFrames::titleButtonsInOrder()
{
    TFrmShell s;
    // Direct children come back in creation order, so this list also checks that the buttons are
    // made in the order Close, Min, Help, Max.
    QList<TSkinButton *> made = s.panTop->findChildren<TSkinButton *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(made, (QList<TSkinButton *>{s.CloseButton, s.MinButton, s.HelpButton, s.MaxButton}));
    QCOMPARE(s.CloseButton->SkinButtonStyle(), sbsClose);
    QCOMPARE(s.MinButton->SkinButtonStyle(), sbsMin);
    QCOMPARE(s.HelpButton->SkinButtonStyle(), sbsHelp);
    QCOMPARE(s.MaxButton->SkinButtonStyle(), sbsMax);  // the window starts normal
    TFrmMidShell d;
    // The dialog's band holds a single button, and it is the close button.
    QCOMPARE(d.panTop->findChildren<TSkinButton *>().size(), 1);
    QCOMPARE(d.CloseButton->SkinButtonStyle(), sbsClose);
}

void TestFrames::titleButtonsFollowResize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("minimum") << QSize(640, 480);
    QTest::newRow("wider") << QSize(817, 520);
    QTest::newRow("1024 x 768") << QSize(1024, 768);
}

void TestFrames::titleButtonsFollowResize()
{
    QFETCH(QSize, size);
    TFrmShell s;
    TFrmMidShell d;
    // Each window is first shown at 700 x 500 and then resized, so the buttons must move on a
    // resize and not only be placed at the first show.
    for (QWidget *w : {static_cast<QWidget *>(&s), static_cast<QWidget *>(&d)}) {
        w->resize(700, 500);
        w->show();
        settle(w);
        w->resize(size);
        settle(w);
    }
    const int w = s.panTop->width();
    QCOMPARE(w, size.width());
    // The buttons are 13 square at y = 9 and step 17 pixels leftward from the right edge: Close,
    // Max, Min, Help. At width 817, Close is at x = 793 and Help at x = 742.
    QCOMPARE(s.CloseButton->geometry(), QRect(w - 24, 9, 13, 13));
    QCOMPARE(s.MinButton->geometry(), QRect(w - 58, 9, 13, 13));
    QCOMPARE(s.MaxButton->geometry(), QRect(w - 41, 9, 13, 13));
    QCOMPARE(s.HelpButton->geometry(), QRect(w - 75, 9, 13, 13));
    QCOMPARE(d.CloseButton->geometry(), QRect(d.panTop->width() - 24, 9, 13, 13));
    // The caption stops short of the buttons.
    QVERIFY(s.labCaption->geometry().right() < s.HelpButton->x());
}

void TestFrames::helpDoesNothing()
{
    // While the answerer exists, an empty records list is what the test takes as proof that
    // clicking help showed no message box.
    Msg::ScriptedAnswerer answers;
    TFrmShell s;
    s.setGeometry(100, 80, 700, 500);
    s.show();
    settle(&s);
    const QRect before = s.geometry();
    mouse::click(s.HelpButton);
    settle(&s);
    QVERIFY(s.isVisible());
    QCOMPARE(s.windowState(), Qt::WindowStates(Qt::WindowNoState));
    QCOMPARE(s.geometry(), before);
    QCOMPARE(s.HelpButton->SkinButtonStyle(), sbsHelp);
    QVERIFY(answers.records.isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestFrames::maximiseThenRestore()
{
    TFrmShell s;
    s.show();
    settle(&s);
    // The max button's style shows what a click would do next: sbsMax while normal, sbsNormal
    // while maximised. Its offset of 41 from the right edge holds at the maximised width too.
    QCOMPARE(s.MaxButton->SkinButtonStyle(), sbsMax);
    mouse::click(s.MaxButton);
    settle(&s);
    QVERIFY(s.isMaximized());
    QCOMPARE(s.MaxButton->SkinButtonStyle(), sbsNormal);
    QCOMPARE(s.MaxButton->x(), s.panTop->width() - 41);
    mouse::click(s.MaxButton);
    settle(&s);
    QVERIFY(!s.isMaximized());
    QCOMPARE(s.MaxButton->SkinButtonStyle(), sbsMax);
}

void TestFrames::startsMaximisedWithRestoreButton()
{
    TFrmShell s;
    s.showMaximized();
    settle(&s);
    QCOMPARE(s.MaxButton->SkinButtonStyle(), sbsNormal);
    // Restored by other means, the button follows.
    s.showNormal();
    settle(&s);
    QCOMPARE(s.MaxButton->SkinButtonStyle(), sbsMax);
}

void TestFrames::minimiseTakesTheWholeProgram()
{
    TFrmShell s;
    // A second top-level window is shown so the test can see that minimising reaches beyond the
    // frame itself.
    QWidget other;
    s.show();
    other.show();
    settle(&s);
    mouse::click(s.MinButton);
    settle(&s);
    QVERIFY(s.isMinimized());
    QVERIFY(other.isMinimized());
    // Minimising leaves the min button's style unchanged.
    QCOMPARE(s.MinButton->SkinButtonStyle(), sbsMin);
}

void TestFrames::closeRejectsDialog()
{
    SmallDialog d;
    d.show();
    settle(&d);
    QVERIFY(d.isVisible());
    mouse::click(d.CloseButton);
    // This is checked right after the click, with no event pass, so the dialog must be hidden
    // while the click is being handled.
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
}

void TestFrames::closeClosesMainFrame()
{
    TFrmShell s;
    s.show();
    settle(&s);
    mouse::click(s.CloseButton);
    QVERIFY(!s.isVisible());
}

void TestFrames::dragMovesWindow_data()
{
    QTest::addColumn<QString>("image");
    QTest::newRow("left cap") << QStringLiteral("imaTopL");
    QTest::newRow("middle") << QStringLiteral("imaTopC");
    QTest::newRow("right cap") << QStringLiteral("imaTopR");
}

// Where the window system runs no move loop (as here), the frame follows
// the mouse itself.
void TestFrames::dragMovesWindow()
{
    QFETCH(QString, image);
    SmallDialog d;
    d.move(100, 100);
    d.show();
    settle(&d);
    // The press is at (4, 12) in the image, followed by moves of (10, 4) and (40, 25) from it. The
    // window must end at start + (40, 25), the offset from the press point, and not the sum of the
    // steps, (50, 29).
    const QPoint start = d.pos();
    auto *ima = d.findChild<QLabel *>(image);
    QVERIFY(ima);
    const QPoint at(4, 12);
    const QPoint global = ima->mapToGlobal(at);
    // Global positions are passed explicitly, and the moves reuse nearby local points, so the
    // frame can only follow the mouse correctly by going by the global position.
    mouse::send(ima, QEvent::MouseButtonPress, at, Qt::LeftButton, global);
    mouse::send(ima, QEvent::MouseMove, at + QPoint(10, 4), Qt::LeftButton, global + QPoint(10, 4));
    mouse::send(ima, QEvent::MouseMove, at + QPoint(40, 25), Qt::LeftButton, global + QPoint(40, 25));
    mouse::send(ima, QEvent::MouseButtonRelease, at + QPoint(40, 25), Qt::LeftButton,
                global + QPoint(40, 25));
    // The new position may arrive through window-system events, so the compare is retried.
    QTRY_COMPARE(d.pos(), start + QPoint(40, 25));
    // After the release moving the mouse moves nothing.
    mouse::send(ima, QEvent::MouseMove, at, Qt::LeftButton, global + QPoint(90, 90));
    settle(&d);
    QCOMPARE(d.pos(), start + QPoint(40, 25));
}

void TestFrames::maximisedWindowStaysPut()
{
    TFrmShell s;
    s.showMaximized();
    settle(&s);
    const QPoint start = s.pos();
    // The same press-drag-release as above, on a maximised window, must leave both its position
    // and its state alone.
    const QPoint at(100, 10);
    const QPoint global = s.imaTopC->mapToGlobal(at);
    mouse::send(s.imaTopC, QEvent::MouseButtonPress, at, Qt::LeftButton, global);
    mouse::send(s.imaTopC, QEvent::MouseMove, at, Qt::LeftButton, global + QPoint(50, 50));
    mouse::send(s.imaTopC, QEvent::MouseButtonRelease, at, Qt::LeftButton, global + QPoint(50, 50));
    settle(&s);
    QCOMPARE(s.pos(), start);
    QVERIFY(s.isMaximized());
}

void TestFrames::dialogIsPlacedOnItsOwnerAtEveryShowing_data()
{
    // Where the owner stands at the first and at the second showing.
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("second");
    QTest::newRow("owner stays") << QPoint(100, 80) << QPoint(100, 80);
    QTest::newRow("owner moved between showings") << QPoint(100, 80) << QPoint(300, 160);
    // With the owner at (-500, -400), its centre is near the screen's corner, so the clamping in
    // expected() decides where the dialog goes.
    QTest::newRow("owner near the edge: the dialog stays on the screen") << QPoint(0, 0) << QPoint(-500, -400);
}

void TestFrames::dialogIsPlacedOnItsOwnerAtEveryShowing()
{
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    QWidget owner;
    owner.resize(800, 600);
    owner.move(first);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    TFrmMidShell dlg(&owner);
    dlg.resize(700, 500);
    const QRect area = owner.screen()->availableGeometry();
    const auto expected = [&] {
        // The dialog is centred on the owner's frame. QRect::center rounds toward the top left,
        // which the +1 makes up for: a frame at (100, 80) of 800 x 600 has centre (499, 379),
        // giving (499 - 350 + 1, 379 - 250 + 1) = (150, 130), so 150 pixels are left on each side.
        QPoint p = owner.frameGeometry().center() - QPoint(350, 250) + QPoint(1, 1);
        // area.right() - 700 + 1 is the largest x at which a 700-wide dialog still ends on the
        // area's last column; the same holds for y with 500.
        p.setX(qBound(area.left(), p.x(), area.right() - 700 + 1));
        p.setY(qBound(area.top(), p.y(), area.bottom() - 500 + 1));
        return p;
    };
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.pos(), expected());
    dlg.hide();
    owner.move(second);
    // The owner moves through the window system, so the test waits until its position is actually
    // in effect.
    QTRY_COMPARE(owner.pos(), second);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The dialog must be placed again for the owner's new position, not left where it was first
    // shown.
    QCOMPARE(dlg.pos(), expected());
    // The whole frame, not just its top-left corner, must lie in the available area.
    QVERIFY(area.contains(dlg.frameGeometry()));
}

QTEST_MAIN(TestFrames)
#include "test_frames.moc"

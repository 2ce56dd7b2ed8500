// The skin button: its drawing geometry, its states and the order of click
// and maximise/restore toggle, and the bitmaps it draws.

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QtTest>

#include "mouse_events.h"
#include "ui/skinart.h"
#include "ui/skinbutton.h"

namespace {

using mouse::click;
using mouse::leave;
using mouse::move;
using mouse::press;
using mouse::release;

// What the button is expected to show: the window background, then the
// bitmaps in the order given, each copied whole.
QImage composed(const TSkinButton &b, const QStringList &layers)
{
    // Premultiplied ARGB is the format shown() converts the grab to, so the two QImages compare
    // pixel for pixel.
    QImage img(b.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(b.palette().color(QPalette::Window));
    QPainter p(&img);
    // Each layer is drawn unscaled at the origin, so the expected image only fits a button that
    // has its bitmap's size, as the 13 x 13 window styles used with it do.
    for (const QString &n : layers)
        p.drawPixmap(QPoint(0, 0), skin::bitmap(n));
    return img;
}

QImage shown(TSkinButton &b)
{
    // Converting the grab to the same format as composed() lets QCOMPARE compare the two images
    // directly.
    return b.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

class TestSkinButton : public QObject {
    Q_OBJECT
private slots:
    void roundsHalvesToEven_data();
    void roundsHalvesToEven();
    void geometry_data();
    void geometry();
    void bitmapsPerStyle_data();
    void bitmapsPerStyle();
    void defaults();
    void hoverPressLeave();
    void pressedDrawnOnlyWhileHovered_data();
    void pressedDrawnOnlyWhileHovered();
    void otherButtonsAreIgnored();
    void clickSeesStyleBeforeToggle();
    void releaseAwayClicksNothing();
    void downInDrawsPressedFace();
    void pictureMagentaIsTransparent();
    void captionColourFollowsEnabled();
};

// Ties go to the even neighbour in both signs: 0.5 gives 0, 1.5 and 2.5 both give 2, -2.5 gives
// -2; values that are not ties round to the nearest as usual.
void TestSkinButton::roundsHalvesToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("3.5") << 3.5 << 4;
    QTest::newRow("2.4") << 2.4 << 2;
    QTest::newRow("2.6") << 2.6 << 3;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("7") << 7.0 << 7;
}

void TestSkinButton::roundsHalvesToEven()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(roundHalfEven(value), expected);
}

void TestSkinButton::geometry_data()
{
    QTest::addColumn<QSize>("button");
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<QSize>("text");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QRect>("leftTarget");
    QTest::addColumn<QRect>("middleSource");
    QTest::addColumn<QRect>("rightSource");
    QTest::addColumn<QRect>("rightTarget");
    QTest::addColumn<QRect>("pictureRect");
    QTest::addColumn<QPoint>("textAt");

    // 265 x 34 is the sbsBtn bitmap size checked in bitmapsPerStyle; the caps are its first 10
    // columns and its last 10, 255 to 264, and the middle target is the button less both caps, 100
    // - 20 = 80 wide.
    const QSize bmp(265, 34);
    const QSize none;
    const int centre = Qt::AlignHCenter, left = Qt::AlignLeft, right = Qt::AlignRight;
    // Slices of a 100 x 34 button.
    const QRect l100(0, 0, 10, 34), m100(10, 0, 80, 34), rs(255, 0, 10, 34), r100(90, 0, 10, 34);

    // Text is centred by halving the free space: (100 - 40) / 2 = 30 across and (34 - 16) / 2 = 9
    // down.
    QTest::newRow("centred, even gaps")
        << QSize(100, 34) << bmp << QSize(40, 16) << none << centre
        << l100 << m100 << rs << r100 << QRect() << QPoint(30, 9);
    // Halves round to even: (101 - 40) / 2 = 30.5 gives 30 and (34 - 17) / 2 = 8.5 gives 8.
    QTest::newRow("centred, odd gaps round down to even")
        << QSize(101, 34) << bmp << QSize(40, 17) << none << centre
        << l100 << QRect(10, 0, 81, 34) << rs << QRect(91, 0, 10, 34) << QRect() << QPoint(30, 8);
    // (103 - 40) / 2 = 31.5 gives 32 and (34 - 15) / 2 = 9.5 gives 10.
    QTest::newRow("centred, odd gaps round up to even")
        << QSize(103, 34) << bmp << QSize(40, 15) << none << centre
        << l100 << QRect(10, 0, 83, 34) << rs << QRect(93, 0, 10, 34) << QRect() << QPoint(32, 10);
    // AlignRight is handled like AlignHCenter; of the three alignments only AlignLeft changes x.
    QTest::newRow("right alignment centres too")
        << QSize(100, 34) << bmp << QSize(40, 16) << none << right
        << l100 << m100 << rs << r100 << QRect() << QPoint(30, 9);
    // With AlignLeft the caption starts at x 25 instead of the centred 30.
    QTest::newRow("left alignment starts at 25")
        << QSize(100, 34) << bmp << QSize(40, 16) << none << left
        << l100 << m100 << rs << r100 << QRect() << QPoint(25, 9);
    // The free space goes negative: (50 - 61) / 2 = -5.5 rounds to -6, so the caption starts left
    // of the button; the middle slice shrinks to 50 - 20 = 30.
    QTest::newRow("caption wider than the button")
        << QSize(50, 34) << bmp << QSize(61, 16) << none << centre
        << l100 << QRect(10, 0, 30, 34) << rs << QRect(40, 0, 10, 34) << QRect() << QPoint(-6, 9);
    // Picture, a 10-pixel gap and caption are centred as one block: 16 + 10 + 40 = 66, (120 - 66)
    // / 2 = 27 for the picture and 27 + 16 + 10 = 53 for the caption; the picture's top stays at
    // 4.
    QTest::newRow("picture, even gap")
        << QSize(120, 34) << bmp << QSize(40, 16) << QSize(16, 16) << centre
        << l100 << QRect(10, 0, 100, 34) << rs << QRect(110, 0, 10, 34)
        << QRect(27, 4, 16, 16) << QPoint(53, 9);
    // (121 - 66) / 2 = 27.5 rounds to 28.
    QTest::newRow("picture, odd gap rounds up to even")
        << QSize(121, 34) << bmp << QSize(40, 16) << QSize(16, 16) << centre
        << l100 << QRect(10, 0, 101, 34) << rs << QRect(111, 0, 10, 34)
        << QRect(28, 4, 16, 16) << QPoint(54, 9);
    // (119 - 66) / 2 = 26.5 rounds to 26.
    QTest::newRow("picture, odd gap rounds down to even")
        << QSize(119, 34) << bmp << QSize(40, 16) << QSize(16, 16) << centre
        << l100 << QRect(10, 0, 99, 34) << rs << QRect(109, 0, 10, 34)
        << QRect(26, 4, 16, 16) << QPoint(52, 9);
    // With a picture the block is centred even under AlignLeft, and a 20-pixel-tall picture still
    // starts at y 4.
    QTest::newRow("picture wins over left alignment")
        << QSize(120, 34) << bmp << QSize(40, 16) << QSize(16, 20) << left
        << l100 << QRect(10, 0, 100, 34) << rs << QRect(110, 0, 10, 34)
        << QRect(27, 4, 16, 20) << QPoint(53, 9);
    // A button taller than its bitmap: caps and middle stretch to the
    // button's height, the right cap keeps the bitmap's.
    QTest::newRow("taller than the bitmap")
        << QSize(100, 40) << bmp << QSize(40, 16) << none << centre
        << QRect(0, 0, 10, 40) << m100 << rs << r100 << QRect() << QPoint(30, 12);
}

void TestSkinButton::geometry()
{
    QFETCH(QSize, button);
    QFETCH(QSize, bitmap);
    QFETCH(QSize, text);
    QFETCH(QSize, picture);
    QFETCH(int, alignment);
    QFETCH(QRect, leftTarget);
    QFETCH(QRect, middleSource);
    QFETCH(QRect, rightSource);
    QFETCH(QRect, rightTarget);
    QFETCH(QRect, pictureRect);
    QFETCH(QPoint, textAt);

    // leftSource and middleTarget follow from the button and bitmap sizes alone, so they are
    // computed below rather than listed per row.
    const SkinButtonGeometry g =
        skinButtonGeometry(button, bitmap, text, picture, Qt::Alignment(alignment));
    QCOMPARE(g.leftSource, QRect(0, 0, 10, bitmap.height()));
    QCOMPARE(g.leftTarget, leftTarget);
    QCOMPARE(g.middleSource, middleSource);
    QCOMPARE(g.middleTarget, QRect(10, 0, button.width() - 20, button.height()));
    QCOMPARE(g.rightSource, rightSource);
    QCOMPARE(g.rightTarget, rightTarget);
    QCOMPARE(g.picture, pictureRect);
    QCOMPARE(g.text, textAt);
}

void TestSkinButton::bitmapsPerStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QSize>("size");
    const QSize small(13, 13);
    QTest::newRow("sbsMin") << int(sbsMin) << QStringList{"fbMin", "fbMinMove", "fbMinDown"} << small;
    QTest::newRow("sbsMax") << int(sbsMax) << QStringList{"fbMax", "fbMaxMove", "fbMaxDown"} << small;
    QTest::newRow("sbsNormal") << int(sbsNormal)
                               << QStringList{"fbNormal", "fbNormalMove", "fbNormalDown"} << small;
    QTest::newRow("sbsClose") << int(sbsClose)
                              << QStringList{"fbClose", "fbCloseMove", "fbCloseDown"} << small;
    QTest::newRow("sbsHelp") << int(sbsHelp) << QStringList{"fbHelp", "fbHelpMove", "fbHelpDown"}
                             << small;
    QTest::newRow("sbsBtn") << int(sbsBtn) << QStringList{"btnUp", "btnMove", "btnDown"}
                            << QSize(265, 34);
}

// Each style names its three bitmaps; they exist in the expected size,
// are found whatever the case of the name, and the three states differ.
void TestSkinButton::bitmapsPerStyle()
{
    QFETCH(int, style);
    QFETCH(QStringList, names);
    QFETCH(QSize, size);
    const SkinButtonBitmapNames n = skinButtonBitmapNames(TSkinButtonStyle(style));
    QCOMPARE((QStringList{n.up, n.move, n.down}), names);
    // Hashing each face's raw pixel bytes and counting distinct hashes checks that the up, move
    // and down bitmaps are not the same picture.
    QSet<qint64> faces;
    for (const QString &name : names) {
        const QPixmap pix = skin::bitmap(name);
        QVERIFY2(!pix.isNull(), qPrintable(name));
        QCOMPARE(pix.size(), size);
        QCOMPARE(skin::bitmap(name.toUpper()).toImage(), pix.toImage());
        // Equal cache keys mean a lower-case lookup returns the very pixmap the mixed-case name
        // does, not merely an equal image.
        QCOMPARE(skin::bitmap(name.toLower()).cacheKey(), skin::bitmap(name).cacheKey());
        const QImage img = pix.toImage();
        faces.insert(qHash(QByteArray(reinterpret_cast<const char *>(img.constBits()),
                                      img.sizeInBytes())));
    }
    QCOMPARE(faces.size(), 3);
    QVERIFY(skin::bitmap(QStringLiteral("fbNothing")).isNull());

    // Window styles take the bitmap's size; sbsBtn keeps its width.
    TSkinButton b;
    // Starting from 120 x 10 shows what SetSkinButtonStyle resets: window styles take 13 x 13
    // outright, sbsBtn keeps the width 120 and takes the height 34.
    b.resize(120, 10);
    b.SetSkinButtonStyle(TSkinButtonStyle(style));
    QCOMPARE(b.SkinButtonStyle(), TSkinButtonStyle(style));
    QCOMPARE(b.size(), style == sbsBtn ? QSize(120, 34) : size);
}

void TestSkinButton::defaults()
{
    TSkinButton b;
    QCOMPARE(b.SkinButtonStyle(), sbsClose);
    QCOMPARE(b.size(), QSize(13, 13));
    QVERIFY(!b.DownIn());
    QVERIFY(!b.HavePicture());
    QVERIFY(b.Picture().isNull());
    QCOMPARE(b.Alignment(), Qt::Alignment(Qt::AlignHCenter));
    QVERIFY(!b.isHovered());
    QVERIFY(!b.isPressed());
    QCOMPARE(shown(b), composed(b, {"fbClose"}));
}

void TestSkinButton::hoverPressLeave()
{
    TSkinButton b;
    int clicks = 0;
    connect(&b, &TSkinButton::OnClick, this, [&] { ++clicks; });
    QList<QPoint> moves;
    connect(&b, &TSkinButton::OnMouseMove, this, [&](QPoint p) { moves << p; });

    // OnMouseMove reports the position in button coordinates, once for this one move.
    move(&b, {6, 6});
    QVERIFY(b.isHovered());
    QCOMPARE(moves, QList<QPoint>{QPoint(6, 6)});
    press(&b, {6, 6});
    QVERIFY(b.isPressed());
    // Held down and dragged off: no longer hovered, still pressed.
    move(&b, {30, 6});
    QVERIFY(!b.isHovered());
    QVERIFY(b.isPressed());
    move(&b, {5, 5});
    QVERIFY(b.isHovered());
    release(&b, {5, 5});
    QVERIFY(!b.isPressed());
    QVERIFY(b.isHovered());
    // The release back over the button counts one click, although the press was dragged off the
    // button and back in between.
    QCOMPARE(clicks, 1);
    leave(&b);
    QVERIFY(!b.isHovered());
    // After leaving, the plain face is drawn again: neither hover nor press is left behind.
    QCOMPARE(shown(b), composed(b, {"fbClose"}));
}

void TestSkinButton::pressedDrawnOnlyWhileHovered_data()
{
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QStringList>("layers");
    QTest::newRow("normal") << false << false << QStringList{"fbHelp"};
    QTest::newRow("hovered") << true << false << QStringList{"fbHelpMove"};
    // Pressed while hovered draws the down bitmap over the move bitmap; pressed and moved off
    // shows the plain face until the mouse returns.
    QTest::newRow("pressed and hovered") << true << true << QStringList{"fbHelpMove", "fbHelpDown"};
    QTest::newRow("pressed, mouse moved off") << false << true << QStringList{"fbHelp"};
}

void TestSkinButton::pressedDrawnOnlyWhileHovered()
{
    QFETCH(bool, hover);
    QFETCH(bool, pressed);
    QFETCH(QStringList, layers);
    TSkinButton b;
    b.SetSkinButtonStyle(sbsHelp);
    move(&b, {6, 6});
    if (pressed)
        press(&b, {6, 6});
    // (40, 40) is outside the 13 x 13 button, so the hover ends while the press stays held.
    if (!hover)
        move(&b, {40, 40});
    QCOMPARE(b.isHovered(), hover);
    QCOMPARE(b.isPressed(), pressed);
    QCOMPARE(shown(b), composed(b, layers));
}

void TestSkinButton::otherButtonsAreIgnored()
{
    TSkinButton b;
    int clicks = 0;
    connect(&b, &TSkinButton::OnClick, this, [&] { ++clicks; });
    move(&b, {6, 6});
    // Only the left button presses; a right press changes no state and its release sends no
    // OnClick.
    press(&b, {6, 6}, Qt::RightButton);
    QVERIFY(!b.isPressed());
    release(&b, {6, 6}, Qt::RightButton);
    QCOMPARE(clicks, 0);
    // A left release without a left press before it clicks nothing either.
    release(&b, {6, 6});
    QCOMPARE(clicks, 0);
}

// The click reaches its handler with the style the user clicked; only then
// does the maximise button turn into the restore button, and back.
void TestSkinButton::clickSeesStyleBeforeToggle()
{
    TSkinButton b;
    b.SetSkinButtonStyle(sbsMax);
    QList<TSkinButtonStyle> seen;
    connect(&b, &TSkinButton::OnClick, this, [&] { seen << b.SkinButtonStyle(); });

    click(&b);
    // OnClick fires while the style is still sbsMax; the switch to sbsNormal follows the handler.
    // The expected face is fbNormalMove because the pointer is still over the button after
    // click().
    QCOMPARE(seen, QList<TSkinButtonStyle>{sbsMax});
    QCOMPARE(b.SkinButtonStyle(), sbsNormal);
    QCOMPARE(shown(b), composed(b, {"fbNormalMove"}));

    click(&b);
    QCOMPARE(seen, (QList<TSkinButtonStyle>{sbsMax, sbsNormal}));
    QCOMPARE(b.SkinButtonStyle(), sbsMax);

    // Other styles stay as they are.
    b.SetSkinButtonStyle(sbsClose);
    // sbsClose does not toggle; of the styles tried only sbsMax and sbsNormal swap.
    click(&b);
    QCOMPARE(b.SkinButtonStyle(), sbsClose);
}

// Pressing the maximise button and letting go elsewhere neither clicks nor
// turns the button into a restore button for a window that stayed normal.
void TestSkinButton::releaseAwayClicksNothing()
{
    TSkinButton b;
    b.SetSkinButtonStyle(sbsMax);
    int clicks = 0;
    connect(&b, &TSkinButton::OnClick, this, [&] { ++clicks; });
    move(&b, {6, 6});
    press(&b, {6, 6});
    move(&b, {60, 6});
    // The release at x 60, off the button, ends the press without a click and without the toggle.
    release(&b, {60, 6});
    QCOMPARE(clicks, 0);
    QVERIFY(!b.isPressed());
    QCOMPARE(b.SkinButtonStyle(), sbsMax);
}

void TestSkinButton::downInDrawsPressedFace()
{
    TSkinButton b;
    b.SetSkinButtonStyle(sbsBtn);
    b.resize(120, 34);
    // An empty caption keeps text off the sampled pixel.
    b.SetCaption(QString());
    const QImage up = shown(b);
    b.SetDownIn(true);
    const QImage down = shown(b);
    QVERIFY(up != down);
    // Inside the middle slice the button shows the bitmap at its own scale:
    // the pressed face with DownIn, the normal face without.
    const QPoint inner(60, 17);
    // With a 120-wide button the middle target runs from 10 to 110 and the middle source is also
    // 100 wide, so the bitmap is copied 1:1 there and (60, 17) maps to the same point of the
    // bitmap.
    QCOMPARE(down.pixel(inner), skin::bitmap("btnDown").toImage().pixel(inner));
    QCOMPARE(up.pixel(inner), skin::bitmap("btnUp").toImage().pixel(inner));
    b.SetDownIn(false);
    QCOMPARE(shown(b), up);
}

void TestSkinButton::pictureMagentaIsTransparent()
{
    TSkinButton b;
    b.SetSkinButtonStyle(sbsBtn);
    b.resize(140, 34);
    b.SetCaption(QStringLiteral("保  存"));
    QImage pic(16, 16, QImage::Format_RGB32);
    // Magenta fills the frame around an 8 x 8 dark blue square from (4, 4) to (11, 11); every
    // magenta pixel must be gone from the drawn button.
    pic.fill(QColor(0xFF, 0x00, 0xFF));
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            pic.setPixel(x, y, qRgb(0, 0, 0xC0));
    b.SetPicture(QPixmap::fromImage(pic));
    // The picture is set but HavePicture is off, so the geometry reserves no place for it.
    QVERIFY(b.currentGeometry().picture.isNull());  // HavePicture still off
    b.SetHavePicture(true);
    const QRect at = b.currentGeometry().picture;
    QCOMPARE(at.size(), QSize(16, 16));
    QCOMPARE(at.top(), 4);

    const QImage img = shown(b);
    // (8, 8) into the picture falls inside the blue square, so the picture is drawn at the rect
    // the geometry reports.
    QCOMPARE(QColor(img.pixel(at.topLeft() + QPoint(8, 8))), QColor(0, 0, 0xC0));
    for (int y = at.top(); y <= at.bottom(); ++y)
        for (int x = at.left(); x <= at.right(); ++x)
            QVERIFY(QColor(img.pixel(x, y)) != QColor(0xFF, 0x00, 0xFF));
    // The caption moves behind the picture.
    QCOMPARE(b.currentGeometry().text.x(), at.right() + 1 + 10);
}

void TestSkinButton::captionColourFollowsEnabled()
{
    TSkinButton b;
    b.SetSkinButtonStyle(sbsBtn);
    b.resize(140, 34);
    QFont f = b.font();
    f.setPixelSize(18);
    // Without antialiasing the glyphs use only the pen colour, so the set of colours shows the
    // caption colour without blended edges.
    f.setStyleStrategy(QFont::NoAntialias);
    b.setFont(f);
    b.SetCaption(QStringLiteral("HIM"));
    auto colours = [&] {
        QSet<QRgb> set;
        const QImage img = shown(b);
        // ORing in 0xFF000000 forces full alpha, so each pixel compares with an opaque qRgb.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                set.insert(img.pixel(x, y) | 0xFF000000u);
        return set;
    };
    QVERIFY(colours().contains(qRgb(0, 0, 0)));
    QVERIFY(!colours().contains(qRgb(0x80, 0x80, 0x80)));
    b.setEnabled(false);
    // Disabled, the caption turns grey 0x808080 and black vanishes entirely, so the black seen
    // while enabled came only from the caption.
    QVERIFY(colours().contains(qRgb(0x80, 0x80, 0x80)));
    QVERIFY(!colours().contains(qRgb(0, 0, 0)));
}

QTEST_MAIN(TestSkinButton)
#include "test_skinbutton.moc"

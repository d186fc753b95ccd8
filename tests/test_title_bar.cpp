/*
 * Paints the title gradient and the title button into images and compares single pixels with
 * computed colours, then checks the button's focus behaviour and the main window's layout after a
 * resize. Pixels left unpainted must still show kBackground, a colour that no stripe has, so the
 * images and windows are larger than the area being painted. Backdrop supplies that background for
 * widgets, while the gradient tests fill a QImage themselves. stripeColour() is the model that the
 * gradient tests compare with.
 */
#include "shell/chrome/paint_box.h"
#include "shell/chrome/title_button.h"
#include "shell/chrome/title_gradient.h"
#include "shell/chrome/title_pictures.h"
#include "registry/window/form_principal.h"
#include "support/form_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

const QColor kBackground(236, 233, 216);
const QColor kMagenta(255, 0, 255);

// Blue rises by one per stripe and starts over at 256: stripe 255 is full blue, 256 is black and
// 355 has blue 99.
QColor stripeColour(int stripe)
{
    return QColor(0, 0, stripe % 256);
}

// A window of the background colour holding a control at `place`.
struct Backdrop {
    // Owns the control once the constructor has made it a child, so the control must be created
    // with new.
    QWidget window;

    Backdrop(QWidget* control, const QRect& place, int width = 200, int height = 60)
    {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, kBackground);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(width, height);
        control->setParent(&window);
        // Comes after setParent(), which moves the control to (0, 0).
        control->setGeometry(place);
    }
};

} // namespace

class TestTitleBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void stripeWidth_data();
    void stripeWidth();
    void gradient_data();
    void gradient();
    void paintBoxShowsBackgroundPastTheStripes();
    void wideBarIsStripedToItsEnd_data();
    void wideBarIsStripedToItsEnd();

    void pictures_data();
    void pictures();
    void magentaIsTransparent_data();
    void magentaIsTransparent();
    void buttonNeverTakesTheFocus();

    void resizeLaysOutTheWindow_data();
    void resizeLaysOutTheWindow();
};

void TestTitleBar::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void TestTitleBar::stripeWidth_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");

    // The rows fit (355 + height) / 70 for screens up to 1000 wide and / 60 above, in whole
    // numbers: 380 / 70 is 5 and 380 / 60 is 6.
    QTest::newRow("1000 wide") << 1000 << 25 << 5;
    QTest::newRow("1001 wide") << 1001 << 25 << 6;
    QTest::newRow("800 wide") << 800 << 25 << 5;
    QTest::newRow("1920 wide") << 1920 << 25 << 6;
    // The remainder is dropped: 420 / 70 and 420 / 60.
    QTest::newRow("taller, 1000 wide") << 1000 << 65 << 6;
    QTest::newRow("taller, 1001 wide") << 1001 << 65 << 7;
    QTest::newRow("no height") << 1000 << 0 << 5;
}

void TestTitleBar::stripeWidth()
{
    QFETCH(int, screenWidth);
    QFETCH(int, height);
    QFETCH(int, width);
    QCOMPARE(titleStripeWidth(screenWidth, height), width);
}

void TestTitleBar::gradient_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stripe");
    QTest::addColumn<int>("paintedWidth");

    // The painted width is 356 stripes times the stripe width: 356 * 5 = 1780 and 356 * 6 = 2136.
    QTest::newRow("1000 wide") << 1000 << 25 << 5 << 1780;
    QTest::newRow("1001 wide") << 1001 << 25 << 6 << 2136;
    // The filled height stays 25, only the stripes follow the height.
    QTest::newRow("40 high") << 1000 << 40 << 5 << 1780;
}

void TestTitleBar::gradient()
{
    QFETCH(int, screenWidth);
    QFETCH(int, height);
    QFETCH(int, stripe);
    QFETCH(int, paintedWidth);

    QImage image(2200, 40, QImage::Format_RGB32);
    image.fill(kBackground);
    {
        // The block ends the painter, so drawing is finished before the pixels are read.
        QPainter painter(&image);
        paintTitleGradient(painter, screenWidth, height);
    }

    // Each stripe is read at its first and last column, in the top and bottom filled rows, so a
    // gap or overlap of one pixel shows. With a width of 5, stripe 1 is read at x 5 and 9.
    for (int i = 0; i < 356; ++i) {
        for (int x : {stripe * i, stripe * (i + 1) - 1}) {
            for (int y : {0, 24}) {
                if (image.pixelColor(x, y) != stripeColour(i))
                    QFAIL(qPrintable(QStringLiteral("stripe %1 at (%2, %3) is %4")
                                         .arg(i)
                                         .arg(x)
                                         .arg(y)
                                         .arg(image.pixelColor(x, y).name())));
            }
        }
    }
    // Full blue, then black again.
    QCOMPARE(image.pixelColor(256 * stripe - 1, 10), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(256 * stripe, 10), QColor(0, 0, 0));
    QCOMPARE(image.pixelColor(paintedWidth - 1, 10), QColor(0, 0, 99));
    QCOMPARE(image.pixelColor(paintedWidth, 10), kBackground);
    QCOMPARE(image.pixelColor(2199, 0), kBackground);
    QCOMPARE(image.pixelColor(0, 25), kBackground);
    QCOMPARE(image.pixelColor(paintedWidth - 1, 39), kBackground);
}

void TestTitleBar::paintBoxShowsBackgroundPastTheStripes()
{
    auto* box = new PaintBox;
    Backdrop backdrop(box, QRect(0, 0, 2400, 25), 2400, 40);
    QList<QPaintDevice*> devices;
    // The box emits paint() during grab(), so the handler has to be connected first. The fixed
    // 1001 gives 6-pixel stripes whatever the real screen is.
    connect(box, &PaintBox::paint, box, [&](QPainter& painter) {
        devices.append(painter.device());
        paintTitleGradient(painter, 1001, box->height());
    });

    const QImage shot = backdrop.window.grab().toImage();
    QVERIFY(!devices.isEmpty());
    QCOMPARE(shot.pixelColor(0, 0), QColor(0, 0, 0));
    // 6-pixel stripes fall back from full blue to black at 1536.
    QCOMPARE(shot.pixelColor(1535, 12), QColor(0, 0, 255));
    QCOMPARE(shot.pixelColor(1536, 12), QColor(0, 0, 0));
    QCOMPARE(shot.pixelColor(2135, 24), QColor(0, 0, 99));
    // The box paints nothing of its own: the window shows through.
    QCOMPARE(shot.pixelColor(2136, 12), kBackground);
    QCOMPARE(shot.pixelColor(2399, 24), kBackground);
    QCOMPARE(shot.pixelColor(100, 30), kBackground);
}

void TestTitleBar::wideBarIsStripedToItsEnd_data()
{
    // With height 25 and screens wider than 1000 the stripes are 6 wide. The painted width is the
    // bar rounded up to whole stripes, but at least 356 of them: 1920 needs 320 and still gets 356
    // * 6 = 2136.
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<int>("paintedWidth");
    // Within 356 stripes nothing changes.
    QTest::newRow("1920: 356 stripes") << 1920 << 1920 << 2136;
    // On a 4K screen the version text stood on the background at x >= 2136.
    QTest::newRow("3840: 640 stripes") << 3840 << 3840 << 3840;
    // 3841 / 6 leaves a remainder, so a 641st stripe is begun and painted in full: 641 * 6 = 3846,
    // 5 pixels past the bar.
    QTest::newRow("3841: 641 stripes") << 3841 << 3841 << 3846;
}

void TestTitleBar::wideBarIsStripedToItsEnd()
{
    QFETCH(int, screenWidth);
    QFETCH(int, barWidth);
    QFETCH(int, paintedWidth);
    QImage image(4000, 30, QImage::Format_RGB32);
    image.fill(kBackground);
    {
        QPainter painter(&image);
        // The bar width is optional; the calls without it get 356 stripes.
        paintTitleGradient(painter, screenWidth, 25, barWidth);
    }
    for (int x = 0; x < paintedWidth; x += 6) {
        const int stripe = x / 6;
        if (image.pixelColor(x, 12) != stripeColour(stripe))
            QFAIL(qPrintable(QStringLiteral("x %1 is %2").arg(x).arg(image.pixelColor(x, 12).name())));
    }
    QCOMPARE(image.pixelColor(paintedWidth - 1, 24), stripeColour((paintedWidth - 1) / 6));
    QCOMPARE(image.pixelColor(paintedWidth, 12), kBackground);
    QCOMPARE(image.pixelColor(100, 25), kBackground);
}

void TestTitleBar::pictures_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QRect>("drawn"); // the bounds of what is not magenta
    // Columns 0 to 14 and rows 0 to 15: the rightmost column is wholly magenta.
    QTest::newRow("door") << doorPicture() << QRect(0, 0, 15, 16);
    QTest::newRow("minimise bar") << minimizeBarPicture() << QRect(2, 10, 12, 4);
}

void TestTitleBar::pictures()
{
    QFETCH(QImage, picture);
    QFETCH(QRect, drawn);

    QCOMPARE(picture.size(), QSize(16, 16));
    QCOMPARE(picture.depth(), 24);
    // Starts null, and uniting a null rectangle with a pixel gives just that pixel, so (0, 0) does
    // not enter the bounds unless it is drawn.
    QRect bounds;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (picture.pixelColor(x, y) != kMagenta)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    QCOMPARE(bounds, drawn);
}

void TestTitleBar::magentaIsTransparent_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::newRow("door") << doorPicture();
    QTest::newRow("minimise bar") << minimizeBarPicture();
}

void TestTitleBar::magentaIsTransparent()
{
    QFETCH(QImage, picture);

    auto* button = new TitleButton;
    button->setPicture(picture);
    Backdrop backdrop(button, QRect(40, 20, 26, 21));

    // Centred: 5 pixels in from the left, 2 from the top.
    const QImage shot = backdrop.window.grab().toImage();
    // (26 - 16) / 2 = 5 and (21 - 16) / 2 = 2, with the half pixel dropped.
    const QPoint origin(40 + 5, 20 + 2);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QColor own = picture.pixelColor(x, y);
            const QColor shown = shot.pixelColor(origin + QPoint(x, y));
            const QColor expected = own == kMagenta ? kBackground : own;
            if (shown != expected)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) shows %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(shown.name(), expected.name())));
        }
    }
    // Nothing else of the button is drawn while the mouse is away.
    QCOMPARE(shot.pixelColor(40, 20), kBackground);
    // The button's last pixel: 40 + 26 - 1 and 20 + 21 - 1.
    QCOMPARE(shot.pixelColor(65, 40), kBackground);
}

void TestTitleBar::buttonNeverTakesTheFocus()
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    // Created between the two edits, since Qt's tab order follows the order of creation: a button
    // that took the focus on Tab would come before the second edit.
    auto* button = new TitleButton(&window);
    auto* second = new QLineEdit(&window);
    first->setGeometry(0, 0, 100, 22);
    button->setGeometry(110, 0, 26, 21);
    second->setGeometry(140, 0, 100, 22);
    button->setToolTip(QStringLiteral("Fechar"));
    button->setPicture(doorPicture());
    window.show();
    // focusWidget() is null while no window of the application is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    QCOMPARE(QApplication::focusWidget(), first);

    // Proves that the click arrived, so that the unchanged focus means something.
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(QApplication::focusWidget(), first);

    // Nor does the tab order stop at it.
    QTest::keyClick(first, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), second);
}

void TestTitleBar::resizeLaysOutTheWindow_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("contentWidth");
    QTest::addColumn<int>("contentLeft");

    // Each half is taken on its own: 512 - 467, not (1024 - 935) / 2 = 44.
    QTest::newRow("even window, odd content") << 1024 << 935 << 45;
    QTest::newRow("both even") << 1024 << 934 << 45;
    QTest::newRow("odd window, odd content") << 1025 << 935 << 45;
    // The left edge goes to -65 rather than stopping at 0, so the content overhangs on both sides:
    // it ends at 666, 66 past the window.
    QTest::newRow("content wider than the window") << 600 << 731 << 300 - 365;
}

// The title bar's controls keep to the right edge; the content is centred.
void TestTitleBar::resizeLaysOutTheWindow()
{
    QFETCH(int, windowWidth);
    QFETCH(int, contentWidth);
    QFETCH(int, contentLeft);

    FormFixture fixture;
    TFormPrincipal& form = fixture.open();
    // Set before the form is resized, because the resize is what centres the content by its
    // current width.
    form.PageControl2()->resize(contentWidth, form.PageControl2()->height());
    fixture.parent().resize(windowWidth, 600);
    form.resize(windowWidth, 600);
    QCOMPARE(form.width(), windowWidth);

    QCOMPARE(form.PaintBox1()->geometry(), QRect(0, 0, windowWidth, 25));
    // At 1024, btFechar starts at 998 and btMinimizar at 972, 26 pixels apart.
    QCOMPARE(form.btFechar()->pos(), QPoint(windowWidth - 26, 2));
    QCOMPARE(form.btMinimizar()->pos(), QPoint(windowWidth - 52, 2));
    // Ends 11 pixels before btMinimizar: at 1024 it covers x 754 to 960.
    QCOMPARE(form.LVersao()->geometry(), QRect(windowWidth - 270, 5, 207, 16));
    QCOMPARE(form.PageControl2()->geometry(), QRect(contentLeft, 29, contentWidth, 442));
}

QTEST_MAIN(TestTitleBar)
#include "test_title_bar.moc"

/*
 * Checks the photo widget, the picture dialog and the choose and clear functions against real
 * image files, with a timer answering the modal dialog in place of a user. One temporary folder of
 * pictures, written before the first test, serves the whole class, and the tests only read from
 * it. A test that opens the dialog queues the answer first and then enters the modal loop through
 * execute or choosePhoto; the queued answer ends that loop. The pending photo path lives outside
 * the widgets, so it is cleared before each test.
 */
#include "platform/exception.h"
#include "registry/photo/choose_photo.h"
#include "registry/photo/pending_photo.h"
#include "registry/photo/photo_image.h"
#include "registry/photo/picture_open_dialog.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Top half red, bottom half blue.
QImage twoColours(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// Each channel may be off by at most 23 levels: against 255, a value of 232 passes and 231 fails.
bool near(QRgb actual, QRgb expected)
{
    return qAbs(qRed(actual) - qRed(expected)) < 24 && qAbs(qGreen(actual) - qGreen(expected)) < 24
           && qAbs(qBlue(actual) - qBlue(expected)) < 24;
}

// Answers the dialog once its modal loop runs, as the user would.
void whenShown(PictureOpenDialog& dialog, std::function<void()> answer)
{
    // A zero timer fires only once an event loop runs, so this has to be called before the dialog
    // opens. The dialog is also the timer's context, so the answer is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, &dialog, std::move(answer));
}

// Accepts as Enter in the file name box does. The Open button is not used:
// it waits for the folder listing, which the dialog loads in the background.
void accept(PictureOpenDialog& dialog)
{
    // QFileDialog makes accept protected, so the slot is reached by name. A failed check returns
    // from this helper only, and the caller goes on to close the dialog.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "accept"));
}

void chooseFile(PictureOpenDialog& dialog, const QString& path, const QString& filter = {})
{
    // Path and filter are captured by copy because the lambda runs after this function has
    // returned; the dialog is captured by reference and has to outlive its modal loop.
    whenShown(dialog, [&dialog, path, filter] {
        if (!filter.isEmpty())
            dialog.selectNameFilter(filter);
        // Selected after the filter, so that the filter change cannot disturb the chosen name.
        dialog.selectFile(path);
        accept(dialog);
        // Whatever went wrong above, the modal loop must end.
        if (dialog.isVisible())
            dialog.reject();
    });
}

void cancel(PictureOpenDialog& dialog)
{
    whenShown(dialog, [&dialog] { dialog.reject(); });
}

} // namespace

class TestPhotoWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void imageOffersChooseAndClear();
    void imageStretchesPicture();
    void dialogFiltersAndPreview();
    void dialogReturnsChosenFile();

    void chooseShowsAndMakesPending_data();
    void chooseShowsAndMakesPending();
    void cancelChangesNothing();
    void unreadablePictureStillBecomesPending_data();
    void unreadablePictureStillBecomesPending();
    void clearEmptiesPictureOnly();

private:
    QString file(const QString& name) const { return dir_.filePath(name); }
    void write(const QString& name, const QByteArray& bytes);

    QTemporaryDir dir_;
};

void TestPhotoWidgets::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QVERIFY(dir_.isValid());
    // Larger than the 334 by 324 image used below, so this file is decoded at a reduced size; the
    // 60 by 40 ones are smaller and keep theirs.
    QVERIFY(twoColours(1600, 1200).save(file("grande.jpg"), "JPG"));
    QVERIFY(twoColours(60, 40).save(file("foto.bmp"), "BMP"));
    QVERIFY(twoColours(60, 40).save(file("foto.JPEG"), "JPG"));
    // The two unreadable files fail differently: this one by its extension, the next by its
    // contents under a known extension.
    write("foto.xyz", "whatever");
    write("danificada.jpg", "not a picture at all");
}

void TestPhotoWidgets::init()
{
    PendingPhoto::clear();
}

void TestPhotoWidgets::write(const QString& name, const QByteArray& bytes)
{
    QFile out(file(name));
    // A failure here ends only this helper, not initTestCase. The bytes reach the disk when the
    // file object closes at the end of the function.
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

void TestPhotoWidgets::imageOffersChooseAndClear()
{
    PhotoImage image;
    // The context menu lists the widget's actions, in this order.
    QCOMPARE(image.contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(image.actions(), (QList<QAction*>{image.chooseAction(), image.clearAction()}));
    QCOMPARE(image.chooseAction()->text(), QStringLiteral("Escolher foto..."));
    QCOMPARE(image.chooseAction()->objectName(), QStringLiteral("MnEscolherFoto"));
    QCOMPARE(image.clearAction()->text(), QStringLiteral("Limpar foto"));
    QCOMPARE(image.clearAction()->objectName(), QStringLiteral("MnLimparFoto"));

    QSignalSpy choose(&image, &PhotoImage::chooseRequested);
    QSignalSpy clear(&image, &PhotoImage::clearRequested);
    image.chooseAction()->trigger();
    QCOMPARE(choose.count(), 1);
    QCOMPARE(clear.count(), 0);
    image.clearAction()->trigger();
    QCOMPARE(choose.count(), 1);
    QCOMPARE(clear.count(), 1);

    image.resize(100, 80);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    // A left double click is a second way to ask for a photo, so the count goes from 1 to 2; the
    // right button must leave it at 2.
    QTest::mouseDClick(&image, Qt::LeftButton, {}, QPoint(50, 40));
    QCOMPARE(choose.count(), 2);
    QTest::mouseDClick(&image, Qt::RightButton, {}, QPoint(50, 40));
    QCOMPARE(choose.count(), 2);
}

void TestPhotoWidgets::imageStretchesPicture()
{
    PhotoImage image;
    // The shape differs strongly from the 10 by 40 picture on purpose. Fitted with its proportions
    // kept, the picture would be about 12 pixels wide and leave both sampled corners empty.
    image.resize(200, 50);
    QVERIFY(!image.hasPicture());

    image.setPicture(twoColours(10, 40));
    QVERIFY(image.hasPicture());
    // The widget hands back the picture at its own size; stretching belongs to the painting alone.
    QCOMPARE(image.picture().size(), QSize(10, 40));
    // Stretched, not fitted: the corners show the picture too.
    const QImage shown = image.grab().toImage();
    QVERIFY(near(shown.pixel(2, 2), qRgb(255, 0, 0)));
    QVERIFY(near(shown.pixel(197, 47), qRgb(0, 0, 255)));

    image.clearPicture();
    QVERIFY(!image.hasPicture());
    QVERIFY(image.picture().isNull());
}

void TestPhotoWidgets::dialogFiltersAndPreview()
{
    PictureOpenDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("OpenDialog1"));
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.nameFilters(), (QStringList{QStringLiteral("JPEG Image File (*.jpg)"),
                                                QStringLiteral("JPEG Image File (*.jpeg)"),
                                                QStringLiteral("Todos os Arquivos (*.*)")}));
    QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("JPEG Image File (*.jpg)"));

    // The preview follows the current file; what cannot be read shows nothing.
    emit dialog.currentChanged(file("grande.jpg"));
    QVERIFY(!dialog.preview()->pixmap().isNull());
    QVERIFY(dialog.preview()->pixmap().width() <= dialog.preview()->width());
    emit dialog.currentChanged(file("danificada.jpg"));
    QVERIFY(dialog.preview()->pixmap().isNull());
    emit dialog.currentChanged(file("foto.bmp"));
    QVERIFY(!dialog.preview()->pixmap().isNull());
    emit dialog.currentChanged(file("foto.xyz"));
    QVERIFY(dialog.preview()->pixmap().isNull());
    emit dialog.currentChanged(dir_.path());
    QVERIFY(dialog.preview()->pixmap().isNull());
}

void TestPhotoWidgets::dialogReturnsChosenFile()
{
    PictureOpenDialog dialog;
    chooseFile(dialog, file("grande.jpg"));
    QVERIFY(dialog.execute());
    QCOMPARE(dialog.fileName(), file("grande.jpg"));

    // The same dialog runs again, so a name kept from the accepted run would show up after the
    // cancel.
    cancel(dialog);
    QVERIFY(!dialog.execute());
    QCOMPARE(dialog.fileName(), QString());
}

void TestPhotoWidgets::chooseShowsAndMakesPending_data()
{
    QTest::addColumn<QString>("name");
    // Size of the decoded picture, not of the widget. Halving 1600 by 1200 gives 800 by 600;
    // halving again gives 400 by 300, whose height no longer covers 324.
    QTest::addColumn<QSize>("shown");
    // Decoded at the smallest DCT scale that still fills the form's image.
    QTest::newRow("large JPEG") << QStringLiteral("grande.jpg") << QSize(800, 600);
    QTest::newRow(".JPEG") << QStringLiteral("foto.JPEG") << QSize(60, 40);
    QTest::newRow("bitmap by its extension") << QStringLiteral("foto.bmp") << QSize(60, 40);
}

void TestPhotoWidgets::chooseShowsAndMakesPending()
{
    QFETCH(QString, name);
    QFETCH(QSize, shown);
    PictureOpenDialog dialog;
    PhotoImage image;
    // This size is the target for the reduced decoding, so the sizes expected in the data rows
    // depend on it.
    image.resize(334, 324);

    chooseFile(dialog, file(name));
    choosePhoto(dialog, image);
    QCOMPARE(PendingPhoto::path(), file(name));
    QVERIFY(image.hasPicture());
    QCOMPARE(image.picture().size(), shown);
}

void TestPhotoWidgets::cancelChangesNothing()
{
    PictureOpenDialog dialog;
    PhotoImage image;
    const QImage stored = twoColours(8, 8);
    // Picture and pending path are both set beforehand, so a cancel that touched either one would
    // be noticed.
    image.setPicture(stored);
    PendingPhoto::set(QStringLiteral("/before/foto.jpg"));

    cancel(dialog);
    choosePhoto(dialog, image);
    QCOMPARE(PendingPhoto::path(), QStringLiteral("/before/foto.jpg"));
    QCOMPARE(image.picture(), stored);
}

void TestPhotoWidgets::unreadablePictureStillBecomesPending_data()
{
    QTest::addColumn<QString>("name");
    // Left empty where only the start of the message is checked.
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown extension") << QStringLiteral("foto.xyz")
                                       << QStringLiteral("Arquivo de imagem com extenção (.xyz) ignorado");
    QTest::newRow("damaged JPEG") << QStringLiteral("danificada.jpg") << QString();
}

void TestPhotoWidgets::unreadablePictureStillBecomesPending()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    PictureOpenDialog dialog;
    PhotoImage image;
    chooseFile(dialog, file(name), QStringLiteral("Todos os Arquivos (*.*)"));
    try {
        choosePhoto(dialog, image);
        // Returns from the test, so the checks below run only after the expected exception.
        QFAIL("no error");
    } catch (const EInvalidGraphic& e) {
        if (message.isEmpty())
            QVERIFY2(e.message().startsWith("JPEG error #"), qPrintable(e.message()));
        else
            QCOMPARE(e.message(), message);
    }
    // A following save stores the chosen file all the same.
    QCOMPARE(PendingPhoto::path(), file(name));
    QVERIFY(!image.hasPicture());
}

void TestPhotoWidgets::clearEmptiesPictureOnly()
{
    PhotoImage image;
    image.setPicture(twoColours(8, 8));
    PendingPhoto::set(file("grande.jpg"));
    clearPhoto(image);
    QVERIFY(!image.hasPicture());
    // The path stays pending after the clear: clearPhoto acts on the image alone.
    QCOMPARE(PendingPhoto::path(), file("grande.jpg"));
}

QTEST_MAIN(TestPhotoWidgets)
#include "test_photo_widgets.moc"

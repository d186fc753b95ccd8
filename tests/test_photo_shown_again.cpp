// A photo shown before comes back from the image's cache without its text
// read: what another user changes meanwhile must still show, and must still
// be noticed by the save.
#include "registry/controls/notes_memo.h"
#include "registry/controls/plate_edit.h"
#include "registry/db/query.h"
#include "registry/db/value.h"
#include "registry/window/form_principal.h"
#include "registry/photo/photo_cache.h"
#include "registry/photo/photo_image.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QBuffer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A small JPEG of one colour as FOTO stores it.
QString storedPhoto(QRgb colour)
{
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(colour);
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    picture.save(&jpeg, "JPG", 90);
    return QString::fromLatin1(jpeg.data().toBase64());
}

const QRgb kGreen = qRgb(0, 160, 0);
const QRgb kRed = qRgb(220, 0, 0);

QString photoUpdate(QRgb colour)
{
    return QStringLiteral("UPDATE VEICULOS SET FOTO = '%1' WHERE PLACA = 'AAA-0001'").arg(storedPhoto(colour));
}

bool looksLike(const QImage& picture, QRgb colour)
{
    const QRgb pixel = picture.pixel(picture.width() / 2, picture.height() / 2);
    return qAbs(qRed(pixel) - qRed(colour)) < 40 && qAbs(qGreen(pixel) - qGreen(colour)) < 40;
}

const QString kChangedBox = QStringLiteral(
    "Este veículo foi alterado por outro usuário depois que você o abriu. Deseja gravar as suas alterações mesmo assim?");

} // namespace

class PhotoShownAgainTest : public QObject {
    Q_OBJECT

private slots:
    void otherUsersChanges_data();
    void otherUsersChanges();
    void blobIdGivenToALaterPhoto();
    void shownAgainAfterOwnSave_data();
    void shownAgainAfterOwnSave();
    void cacheKeepsTextsWithinItsBytes();
    void versionNamesHoldInOneScope();
};

void PhotoShownAgainTest::otherUsersChanges_data()
{
    QTest::addColumn<QStringList>("changes"); // committed by another attachment, one by one
    QTest::addColumn<bool>("listReadAgain"); // F5 before coming back to the vehicle
    QTest::addColumn<QRgb>("shownColour");
    QTest::addColumn<bool>("firstPicture"); // the very picture shown first, not decoded again
    QTest::addColumn<QString>("box"); // what the save asks (answered "Não"), or ""
    QTest::addColumn<QRgb>("storedColour"); // FOTO after the save
    QTest::addColumn<QString>("storedColourName"); // COR after the save

    const QStringList none;
    const QStringList colour{QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL' WHERE PLACA = 'AAA-0001'")};
    const QStringList photo{photoUpdate(kRed)};
    const QStringList photoAndBack{photoUpdate(kRed), photoUpdate(kGreen)};

    QTest::newRow("nobody else") << none << false << kGreen << true << "" << kGreen << "PRETA";
    QTest::newRow("nobody else, list read again") << none << true << kGreen << true << "" << kGreen << "PRETA";
    QTest::newRow("another column changed: the save asks")
        << colour << false << kGreen << true << kChangedBox << kGreen << "AZUL";
    QTest::newRow("another column changed, list read again")
        << colour << true << kGreen << true << "" << kGreen << "PRETA";
    // The list still names the first version: the form shows it with the
    // rest of the row, and the save notices the change.
    QTest::newRow("photo changed, list not read again")
        << photo << false << kGreen << true << kChangedBox << kRed << "BRANCA";
    QTest::newRow("photo changed, list read again: the new photo")
        << photo << true << kRed << false << "" << kRed << "PRETA";
    QTest::newRow("photo changed and back to the first bytes")
        << photoAndBack << true << kGreen << true << "" << kGreen << "PRETA";
    QTest::newRow("photo changed and back, list not read again")
        << photoAndBack << false << kGreen << true << "" << kGreen << "PRETA";
}

void PhotoShownAgainTest::otherUsersChanges()
{
    QFETCH(QStringList, changes);
    QFETCH(bool, listReadAgain);
    QFETCH(QRgb, shownColour);
    QFETCH(bool, firstPicture);
    QFETCH(QString, box);
    QFETCH(QRgb, storedColour);
    QFETCH(QString, storedColourName);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    db.insertVehicle({{"PLACA", "AAA-0001"},
                      {"ANO_FABRICACAO", 2015},
                      {"ANO_MODELO", 2016},
                      {"TANQUE", 48},
                      {"COR", "BRANCA"},
                      {"FOTO", storedPhoto(kGreen)}});
    db.insertVehicle({{"PLACA", "BBB-0002"}, {"FOTO", storedPhoto(qRgb(0, 0, 220))}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    const QImage first = form.Img1()->picture();
    QVERIFY(looksLike(first, kGreen));

    form.BtProximo()->click();
    for (const QString& change : changes)
        db.execute(change);
    if (listReadAgain)
        form.RefreshList();
    form.BtAnterior()->click();

    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("AAA-0001"));
    QVERIFY(looksLike(form.Img1()->picture(), shownColour));
    QCOMPARE(form.Img1()->picture().cacheKey() == first.cacheKey(), firstPicture);

    // The save writes back the photo the form shows, byte for byte.
    const QString expectedPhoto = storedPhoto(storedColour);
    form.ECor()->setText(QStringLiteral("PRETA"));
    ModalBoxes boxes(QStringLiteral("ButtonNo"));
    form.Button5()->click();
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(db.scalar(QStringLiteral("SELECT FOTO FROM VEICULOS WHERE PLACA = 'AAA-0001'")).toString(), expectedPhoto);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COR FROM VEICULOS WHERE PLACA = 'AAA-0001'")).toString(),
             storedColourName);
}

// A save that puts the notes and the photo back by their ids names the
// version it writes, so that showing it again reads neither: what another
// user writes after it must still show.
void PhotoShownAgainTest::shownAgainAfterOwnSave_data()
{
    QTest::addColumn<QString>("change"); // committed by another attachment after the save
    QTest::addColumn<QString>("shownNotes");
    QTest::addColumn<QRgb>("shownColour");
    QTest::addColumn<bool>("firstPicture");
    QTest::addColumn<QString>("shownColourName");

    QTest::newRow("nobody else: all as saved") << ""
                                               << "um" << kGreen << true << "PRETA";
    QTest::newRow("notes rewritten") << "UPDATE VEICULOS SET OBSERVACAO = 'dois' WHERE PLACA = 'AAA-0001'"
                                     << "dois" << kGreen << true << "PRETA";
    QTest::newRow("photo rewritten") << photoUpdate(kRed) << "um" << kRed << false << "PRETA";
    QTest::newRow("another column changed")
        << "UPDATE VEICULOS SET COR = 'AZUL' WHERE PLACA = 'AAA-0001'"
        << "um" << kGreen << true << "AZUL";
}

void PhotoShownAgainTest::shownAgainAfterOwnSave()
{
    QFETCH(QString, change);
    QFETCH(QString, shownNotes);
    QFETCH(QRgb, shownColour);
    QFETCH(bool, firstPicture);
    QFETCH(QString, shownColourName);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    db.insertVehicle({{"PLACA", "AAA-0001"}, {"OBSERVACAO", "um"}, {"COR", "BRANCA"}, {"FOTO", storedPhoto(kGreen)}});
    db.insertVehicle({{"PLACA", "BBB-0002"}, {"OBSERVACAO", "tres"}, {"FOTO", storedPhoto(qRgb(0, 0, 220))}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    const QImage first = form.Img1()->picture();
    form.ECor()->setText(QStringLiteral("PRETA"));
    ModalBoxes boxes(QStringLiteral("ButtonNo"));
    form.Button5()->click();
    QCOMPARE(boxes.texts(), QStringList());

    form.BtProximo()->click();
    if (!change.isEmpty())
        db.execute(change);
    form.RefreshList();
    form.BtAnterior()->click();
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("AAA-0001"));
    QCOMPARE(form.MObs()->text(), shownNotes);
    QCOMPARE(form.ECor()->text(), shownColourName);
    QVERIFY(looksLike(form.Img1()->picture(), shownColour));
    QCOMPARE(form.Img1()->picture().cacheKey() == first.cacheKey(), firstPicture);

    // What the form shows is the stored version: saving it asks nothing.
    form.Button5()->click();
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(db.scalar(QStringLiteral("SELECT OBSERVACAO FROM VEICULOS WHERE PLACA = 'AAA-0001'")).toString(),
             shownNotes);
}

// The server gives a collected blob's id to a later blob: the id names no
// photo on its own.
void PhotoShownAgainTest::blobIdGivenToALaterPhoto()
{
    FormFixture fixture;
    TempDatabase& db = fixture.database();
    db.insertVehicle({{"PLACA", "AAA-0001"}, {"FOTO", storedPhoto(kGreen)}});
    db.insertVehicle({{"PLACA", "BBB-0002"}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    const auto blobId = [&] { return form.Qry_Veiculos()->fieldByName(QStringLiteral("FOTO")).storedValue().blob; };
    // Another user's change, after which a read lets the server collect the
    // version it replaced.
    const auto otherStores = [&](QRgb colour) {
        db.execute(photoUpdate(colour));
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE FOTO IS NOT NULL"));
    };

    otherStores(kRed);
    form.RefreshList();
    form.BtPrimeiro()->click();
    QVERIFY(looksLike(form.Img1()->picture(), kRed));
    const quint64 redId = blobId();

    form.BtProximo()->click();
    otherStores(qRgb(0, 0, 220));
    otherStores(kGreen);
    form.RefreshList();
    form.BtPrimeiro()->click();
    QCOMPARE(blobId(), redId); // what the case is about
    QVERIFY(looksLike(form.Img1()->picture(), kGreen));
    QCOMPARE(fixture.errors(), QStringList());
}

void PhotoShownAgainTest::cacheKeepsTextsWithinItsBytes()
{
    const QSize size(8, 8);
    QImage picture(size, QImage::Format_RGB32); // 256 bytes
    picture.fill(Qt::red);
    const QString big(1000, QLatin1Char('A')); // 2000 bytes as a QString
    PhotoCache cache(8, 5000);
    cache.insertText(big, size, picture, "v1");
    cache.insertText(big + QLatin1Char('B'), size, picture, "v2");
    QCOMPARE(cache.bytes(), 2 * 256 + 2000 + 2002);
    QVERIFY(!cache.findText(big, size).isNull()); // the second is now the oldest
    cache.insertText(big + QLatin1Char('C'), size, picture);
    QVERIFY(cache.bytes() <= 5000);
    QVERIFY(cache.findText(big + QLatin1Char('B'), size).isNull());
    QCOMPARE(cache.findVersion("v1", size)->text, big);
    // Found for an equal text only, whatever its hash.
    QVERIFY(cache.findText(QString(1000, QLatin1Char('a')), size).isNull());
    // Larger than the whole budget: not kept, and nothing else goes for it.
    cache.insertText(QString(3000, QLatin1Char('D')), size, picture);
    QVERIFY(cache.findText(QString(3000, QLatin1Char('D')), size).isNull());
    QCOMPARE(cache.count(), 2);
}

void PhotoShownAgainTest::versionNamesHoldInOneScope()
{
    const QSize size(8, 8);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::red);
    PhotoCache cache;
    cache.setVersionScope(1);
    cache.insertText(QStringLiteral("QUJD"), size, picture, "AAA-0001 v7");
    // Another vehicle with the same photo names it too.
    QCOMPARE(cache.findText(QStringLiteral("QUJD"), size, "BBB-0002 v8"), picture);
    cache.setVersionScope(1);
    QVERIFY(cache.findVersion("AAA-0001 v7", size));
    QVERIFY(cache.findVersion("BBB-0002 v8", size));
    QVERIFY(!cache.findVersion("AAA-0001 v7", QSize(9, 9)));

    // Made again, the attachment may reach a restored file whose numbers
    // start anew: the names go, the pictures stay for their texts.
    cache.setVersionScope(2);
    QVERIFY(!cache.findVersion("AAA-0001 v7", size));
    QCOMPARE(cache.findText(QStringLiteral("QUJD"), size, "AAA-0001 v9"), picture);
    QVERIFY(cache.findVersion("AAA-0001 v9", size));
}

QTEST_MAIN(PhotoShownAgainTest)
#include "test_photo_shown_again.moc"

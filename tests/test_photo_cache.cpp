/*
 * Checks a small store of decoded pictures, looked up by a text together with the size of the
 * image they are shown in. A lookup gives the stored picture, or a null image when there is none.
 * Once the store is full, a new picture pushes out the one that was least recently stored or
 * found, so lookups change what is dropped next.
 */
#include "registry/photo/photo_cache.h"

#include <QTest>

namespace {

// One flat colour per picture is enough to tell entries apart, since QImage compares by content.
QImage filled(QSize size, Qt::GlobalColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

class PhotoCacheTest : public QObject {
    Q_OBJECT

private slots:
    void findsWhatWasShownAtItsSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("found");
        QTest::newRow("same text, same size") << QStringLiteral("AAA-0001") << QSize(334, 324) << true;
        QTest::newRow("same text, another image size") << QStringLiteral("AAA-0001") << QSize(500, 375) << false;
        QTest::newRow("another text") << QStringLiteral("AAA-0002") << QSize(334, 324) << false;
        // Text and size must both match in full; a shared beginning is not enough.
        QTest::newRow("a text that only starts alike") << QStringLiteral("AAA-000") << QSize(334, 324) << false;
    }
    void findsWhatWasShownAtItsSize()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        QFETCH(bool, found);
        PhotoCache cache;
        // The picture measures 500 by 375 but is stored under 334 by 324. The row that asks for
        // 500 by 375 must therefore miss: the size given at insertion counts, not the picture's
        // own.
        const QImage shown = filled(QSize(500, 375), Qt::blue); // decoded larger than the image
        cache.insertText(QStringLiteral("AAA-0001"), QSize(334, 324), shown);
        const QImage again = cache.findText(text, size);
        QCOMPARE(!again.isNull(), found);
        if (found)
            QCOMPARE(again, shown);
    }

    void boundedDroppingTheLeastRecentlyShown()
    {
        // Room for two, so the third insertion has to drop one.
        PhotoCache cache(2);
        const QSize size(8, 8);
        cache.insertText(QStringLiteral("A"), size, filled(size, Qt::red));
        cache.insertText(QStringLiteral("B"), size, filled(size, Qt::green));
        QVERIFY(!cache.findText(QStringLiteral("A"), size).isNull()); // A shown again: B is now the oldest
        cache.insertText(QStringLiteral("C"), size, filled(size, Qt::blue));
        QCOMPARE(cache.count(), 2);
        QVERIFY(cache.findText(QStringLiteral("B"), size).isNull());
        // The picture is compared, not just its presence, so a mix-up between entries would show.
        QCOMPARE(cache.findText(QStringLiteral("A"), size), filled(size, Qt::red));
        QCOMPARE(cache.findText(QStringLiteral("C"), size), filled(size, Qt::blue));
    }

    void insertingAgainReplaces()
    {
        PhotoCache cache(2);
        const QSize size(8, 8);
        cache.insertText(QStringLiteral("A"), size, filled(size, Qt::red));
        cache.insertText(QStringLiteral("A"), size, filled(size, Qt::green));
        // The same text and size take over the existing entry instead of using up a second place.
        QCOMPARE(cache.count(), 1);
        QCOMPARE(cache.findText(QStringLiteral("A"), size), filled(size, Qt::green));
    }
};

QTEST_MAIN(PhotoCacheTest)
#include "test_photo_cache.moc"

#include "registry/photo/photo_cache.h"

#include <QTest>

namespace {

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
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("found");
        QTest::newRow("same key, same size") << QByteArray("AAA-0001") << QSize(334, 324) << true;
        QTest::newRow("same key, another image size") << QByteArray("AAA-0001") << QSize(500, 375) << false;
        QTest::newRow("another key") << QByteArray("AAA-0002") << QSize(334, 324) << false;
        QTest::newRow("a key that only starts alike") << QByteArray("AAA-000") << QSize(334, 324) << false;
    }
    void findsWhatWasShownAtItsSize()
    {
        QFETCH(QByteArray, key);
        QFETCH(QSize, size);
        QFETCH(bool, found);
        PhotoCache cache;
        const QImage shown = filled(QSize(500, 375), Qt::blue); // decoded larger than the image
        cache.insert("AAA-0001", QSize(334, 324), shown);
        const QImage again = cache.find(key, size);
        QCOMPARE(!again.isNull(), found);
        if (found)
            QCOMPARE(again, shown);
    }

    void boundedDroppingTheLeastRecentlyShown()
    {
        PhotoCache cache(2);
        const QSize size(8, 8);
        cache.insert("A", size, filled(size, Qt::red));
        cache.insert("B", size, filled(size, Qt::green));
        QVERIFY(!cache.find("A", size).isNull()); // A shown again: B is now the oldest
        cache.insert("C", size, filled(size, Qt::blue));
        QCOMPARE(cache.count(), 2);
        QVERIFY(cache.find("B", size).isNull());
        QCOMPARE(cache.find("A", size), filled(size, Qt::red));
        QCOMPARE(cache.find("C", size), filled(size, Qt::blue));
    }

    void insertingAgainReplaces()
    {
        PhotoCache cache(2);
        const QSize size(8, 8);
        cache.insert("A", size, filled(size, Qt::red));
        cache.insert("A", size, filled(size, Qt::green));
        QCOMPARE(cache.count(), 1);
        QCOMPARE(cache.find("A", size), filled(size, Qt::green));
    }
};

QTEST_MAIN(PhotoCacheTest)
#include "test_photo_cache.moc"

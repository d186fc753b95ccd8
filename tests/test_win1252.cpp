/*
 * Checks that Windows-1252 bytes become the right text and, for the known samples, the same bytes
 * again. The table covers chosen bytes; the loop then puts each of the 256 values at each place of
 * a longer text.
 */
#include "platform/win1252.h"

#include <QTest>

class TestWin1252 : public QObject {
    Q_OBJECT

private slots:
    void knownBytes_data();
    void knownBytes();
    void everyByteAtEveryPlaceOfARun();
};

void TestWin1252::knownBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // 17 bytes: two runs of eight and a tail of one.
    QTest::newRow("ASCII, longer than a run of eight") << QByteArray("ABC-1234 - VW GOL") << QStringLiteral("ABC-1234 - VW GOL");
    QTest::newRow("the C of MARCO") << QByteArray("MAR\xC7O") << QStringLiteral("MARÇO");
    // The euro byte is the ninth, the first of the second run.
    QTest::newRow("euro and quotes, past the first run") << QByteArray("12345678\x80 \x93x\x94")
                                                         << QStringLiteral("12345678€ “x”");
    QTest::newRow("an undefined byte keeps its number") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                                        << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestWin1252::knownBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Win1252::decode(bytes), text);
    QCOMPARE(Win1252::encode(text), bytes);
}

// Runs of ASCII are widened eight bytes at a time; any other byte, wherever
// it falls in a run or in the tail, reads as it does alone.
void TestWin1252::everyByteAtEveryPlaceOfARun()
{
    for (int byte = 0; byte < 256; ++byte) {
        const QString alone = Win1252::decode(QByteArray(1, char(byte)));
        for (int at = 0; at < 19; ++at) {
            // 19 bytes make two runs of eight and a tail of three, so "at" reaches each place of
            // both runs and of the tail.
            QByteArray bytes(19, 'a');
            bytes[at] = char(byte);
            QString expected(19, QLatin1Char('a'));
            expected[at] = alone[0];
            QCOMPARE(Win1252::decode(bytes), expected);
        }
    }
}

QTEST_GUILESS_MAIN(TestWin1252)
#include "test_win1252.moc"

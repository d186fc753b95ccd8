#include "registry/photo/base64.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

class TestBase64 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void encodesAndDecodes_data();
    void encodesAndDecodes();
    void everyByteValueRoundTrips();
    void agreesWithQtOverManyLengths();
    void refusesBadText_data();
    void refusesBadText();
    void longTextsOfEveryLength();
    void namesTheBadCharacterAtEachPosition_data();
    void namesTheBadCharacterAtEachPosition();
    void everyByteValueIsClassifiedInsideLongText();
    void refusesFillInsideLongText_data();
    void refusesFillInsideLongText();
    void largeRandomTextsAgreeWithQt();
};

namespace {

QByteArray randomBytes(QRandomGenerator& random, qsizetype length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

QString decodeError(const QByteArray& text)
{
    try {
        Base64::decode(text);
    } catch (const EBase64Error& error) {
        return error.message();
    }
    return {};
}

} // namespace

void TestBase64::encodesAndDecodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");

    // RFC 4648, section 10.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // The last two characters of the alphabet and the zero bits of the fill.
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << QByteArray("AA==");
    QTest::newRow("two high bytes") << QByteArray("\xff\xfe") << QByteArray("//4=");
    QTest::newRow("three high bytes") << QByteArray("\xfb\xff\xbf") << QByteArray("+/+/");
}

void TestBase64::encodesAndDecodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(Base64::encode(bytes), text);
    QCOMPARE(Base64::decode(text), bytes);
}

void TestBase64::everyByteValueRoundTrips()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(char(value));
    // Each starting offset puts every value at each position of a group.
    for (int offset = 0; offset < 3; ++offset) {
        const QByteArray shifted = bytes.mid(offset) + bytes.left(offset);
        const QByteArray text = Base64::encode(shifted);
        QCOMPARE(text.size(), 4 * ((shifted.size() + 2) / 3));
        QCOMPARE(Base64::decode(text), shifted);
    }
}

void TestBase64::agreesWithQtOverManyLengths()
{
    QRandomGenerator random(20240611);
    for (int length = 0; length < 200; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        QCOMPARE(Base64::encode(bytes), bytes.toBase64());
        QCOMPARE(Base64::decode(bytes.toBase64()), bytes);
    }
}

void TestBase64::refusesBadText_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("length 1") << QByteArray("Z");
    QTest::newRow("length 3") << QByteArray("Zm9");
    QTest::newRow("length 5") << QByteArray("Zm9vY");
    QTest::newRow("fill dropped") << QByteArray("Zg");
    // 76-character lines as other encoders write them.
    const QByteArray longText = Base64::encode(QByteArray(120, 'x'));
    QTest::newRow("CR LF after 76") << longText.left(76) + "\r\n" + longText.mid(76);
    QTest::newRow("LF inside, length kept") << QByteArray("Zm9v\nYmF");
    QTest::newRow("CR LF inside, length kept") << QByteArray("Zm\r\nYmFy");
    QTest::newRow("trailing CR LF") << QByteArray("Zm9vYm\r\n");
    QTest::newRow("blank") << QByteArray("Zm9 ");
    QTest::newRow("URL-safe minus") << QByteArray("Zm-v");
    QTest::newRow("URL-safe underscore") << QByteArray("Zm_v");
    QTest::newRow("byte above 127") << QByteArray("Zm9\xe9");
    QTest::newRow("NUL") << QByteArray("Zm9\0", 4);
    QTest::newRow("fill in the middle") << QByteArray("Zg==Zm9v");
    QTest::newRow("fill before a character") << QByteArray("Zm=v");
    QTest::newRow("three fills") << QByteArray("Z===");
    QTest::newRow("four fills") << QByteArray("====");
    // Regression guard for the batched check: a bad character far from the end.
    QByteArray deep(4000, 'A');
    deep[2001] = '*';
    QTest::newRow("bad character deep inside") << deep;
    QByteArray deepWithFill = deep;
    deepWithFill[3998] = '=';
    deepWithFill[3999] = '=';
    QTest::newRow("bad character deep inside, with fill") << deepWithFill;
    QTest::newRow("bad character in the filled group") << QByteArray("Zm9v*g==");
}

void TestBase64::refusesBadText()
{
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(EBase64Error, Base64::decode(text));
    try {
        Base64::decode(text);
    } catch (const Exception& error) {
        QCOMPARE(error.className(), "EBase64Error");
        QVERIFY(!error.message().isEmpty());
    }
}

// Long enough for the 32-character steps, with every remainder left over for
// the bytewise tail, with and without fill.
void TestBase64::longTextsOfEveryLength()
{
    QRandomGenerator random(7);
    for (qsizetype length = 300; length < 300 + 3 * 32; ++length) {
        const QByteArray bytes = randomBytes(random, length);
        const QByteArray text = bytes.toBase64();
        QCOMPARE(Base64::encode(bytes), text);
        QCOMPARE(Base64::decode(text), bytes);
    }
}

// Every byte that is not in the alphabet must be caught wherever it sits in a
// block, and named as the first one, exactly as the bytewise check words it.
void TestBase64::namesTheBadCharacterAtEachPosition_data()
{
    QTest::addColumn<char>("bad");
    QTest::addColumn<bool>("withFill");

    for (const char bad : {'*', '-', '_', '\n', ' ', ':', '@', '[', '`', '{', '\x7f', '\x80', '\xff', '\0', '.', ','})
        for (const bool withFill : {false, true})
            QTest::addRow("code %d%s", int(uint8_t(bad)), withFill ? ", with fill" : "") << bad << withFill;
}

void TestBase64::namesTheBadCharacterAtEachPosition()
{
    QFETCH(char, bad);
    QFETCH(bool, withFill);

    QRandomGenerator random(11);
    QByteArray text = randomBytes(random, 3 * 64 + (withFill ? 1 : 0)).toBase64();
    const QByteArray good = text;
    const qsizetype blockStart = 64;
    for (qsizetype at = blockStart; at < blockStart + 64; ++at) {
        text = good;
        text[at] = bad;
        QCOMPARE(decodeError(text), QStringLiteral("Invalid Base64 text: character code %1 at position %2 is outside the alphabet")
                                        .arg(int(uint8_t(bad)))
                                        .arg(at + 1));
        // A second bad character later on must not change which one is named.
        text[at + 70] = '!';
        QCOMPARE(decodeError(text), QStringLiteral("Invalid Base64 text: character code %1 at position %2 is outside the alphabet")
                                        .arg(int(uint8_t(bad)))
                                        .arg(at + 1));
    }
}

void TestBase64::everyByteValueIsClassifiedInsideLongText()
{
    const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    const QByteArray good(256, 'Q');
    for (int value = 0; value < 256; ++value) {
        if (value == '=')
            continue;
        QByteArray text = good;
        text[40] = char(value);
        const QString expected = alphabet.contains(char(value))
            ? QString()
            : QStringLiteral("Invalid Base64 text: character code %1 at position 41 is outside the alphabet").arg(value);
        QCOMPARE(decodeError(text), expected);
    }
}

void TestBase64::refusesFillInsideLongText_data()
{
    QTest::addColumn<qsizetype>("at");
    QTest::addColumn<int>("fills");

    for (const qsizetype at : {0, 1, 31, 32, 100, 254, 255})
        for (const int fills : {1, 2})
            QTest::addRow("%d at %lld", fills, qlonglong(at)) << at << fills;
}

void TestBase64::refusesFillInsideLongText()
{
    QFETCH(qsizetype, at);
    QFETCH(int, fills);

    QRandomGenerator random(13);
    QByteArray text = randomBytes(random, 3 * 96).toBase64();
    for (int k = 0; k < fills; ++k)
        text[at + k] = '=';
    QCOMPARE(decodeError(text), QStringLiteral("Invalid Base64 text: misplaced \"=\" at position %1").arg(at + 1));
}

void TestBase64::largeRandomTextsAgreeWithQt()
{
    QRandomGenerator random(17);
    for (const qsizetype length : {qsizetype(3) << 20, (qsizetype(3) << 20) + 1, (qsizetype(2) << 20) + 2}) {
        const QByteArray bytes = randomBytes(random, length);
        const QByteArray text = bytes.toBase64();
        QCOMPARE(Base64::encode(bytes), text);
        const QByteArray decoded = Base64::decode(text);
        QCOMPARE(decoded.size(), bytes.size());
        QVERIFY(decoded == QByteArray::fromBase64(text));
    }
}

QTEST_GUILESS_MAIN(TestBase64)
#include "test_base64.moc"

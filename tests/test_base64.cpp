/*
 * Checks Base64 encoding and decoding in three ways: against fixed pairs of bytes and text,
 * against Qt's own codec on random bytes, and against the exact wording of decoding errors. Table
 * slots supply rows to the slots that share their name; the remaining tests loop over lengths,
 * positions or byte values themselves. Random input comes from generators with fixed seeds, so a
 * failure repeats on the next run. The error tests pass through one helper that turns a thrown
 * error into its message, with an empty string meaning that the text was accepted.
 */
#include "registry/photo/base64.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test: it runs before its namesake, which is then called once per row.
class TestBase64 : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. The default locale is process-wide, so every later slot
    // works under Brazilian conventions.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void encodesAndDecodes_data();
    void encodesAndDecodes();
    void everyByteValueRoundTrips();
    void agreesWithQtOverManyLengths();
    void refusesBadText_data();
    void refusesBadText();
    void decodesWrappedText_data();
    void decodesWrappedText();
    void skipsABlankAtEachPosition_data();
    void skipsABlankAtEachPosition();
    void namesTheFaultByItsStoredPosition_data();
    void namesTheFaultByItsStoredPosition();
    void largeWrappedTextsAgreeWithQt();
    void longTextsOfEveryLength();
    void namesTheBadCharacterAtEachPosition_data();
    void namesTheBadCharacterAtEachPosition();
    void everyByteValueIsClassifiedInsideLongText();
    void refusesFillInsideLongText_data();
    void refusesFillInsideLongText();
    void largeRandomTextsAgreeWithQt();
};

namespace {

// Draws from the caller's generator, so successive calls with one generator give different bytes
// while the whole sequence stays fixed by the seed. The bound is exclusive: values run from 0 to
// 255.
QByteArray randomBytes(QRandomGenerator& random, qsizetype length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// Only EBase64Error becomes a message; another exception type escapes and fails the test. The
// decoded bytes are dropped, so callers that need them must call decode themselves.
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
    // One byte gives two characters and two fills: 0x66 splits into 011001 and 10 padded to
    // 100000, that is 25 and 32, or "Z" and "g".
    QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    // The last two characters of the alphabet and the zero bits of the fill.
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << QByteArray("AA==");
    // 0xff 0xfe splits into 111111, 111111 and 1110 padded to 111000: values 63, 63 and 56, then
    // one fill.
    QTest::newRow("two high bytes") << QByteArray("\xff\xfe") << QByteArray("//4=");
    // The bits fall into 62, 63, 62, 63, so both non-alphanumeric characters appear twice with no
    // fill.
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
        // Rotates the 256 values rather than dropping some: offset 1 starts at 1 and ends with 0.
        // A value's index modulo 3 decides which bits go into which character, hence three
        // offsets.
        const QByteArray shifted = bytes.mid(offset) + bytes.left(offset);
        const QByteArray text = Base64::encode(shifted);
        // Integer division rounds the group count up: 256 bytes make (256 + 2) / 3 = 86 groups, so
        // 344 characters.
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
        // Decodes Qt's text rather than our own, so an error made alike in both directions cannot
        // cancel itself out.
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
    // Line breaks and blanks are skipped; what is left must still be whole.
    QTest::newRow("LF inside, 7 characters besides") << QByteArray("Zm9v\nYmF");
    // In the rows with LF, CR LF or a blank and characters "besides", the stored length is still a
    // multiple of 4, here 8. Only a count taken after skipping finds the 6 that remain.
    QTest::newRow("CR LF inside, 6 characters besides") << QByteArray("Zm\r\nYmFy");
    QTest::newRow("trailing CR LF, 6 characters besides") << QByteArray("Zm9vYm\r\n");
    QTest::newRow("blank, 3 characters besides") << QByteArray("Zm9 ");
    QTest::newRow("wrapped, with a stray character") << QByteArray("Zm9v\r\n*mFy");
    QTest::newRow("wrapped, fill in the middle") << QByteArray("Zg==\r\nZm9v");
    QTest::newRow("form feed is no blank") << QByteArray("Zm9v\fYmFy");
    QTest::newRow("vertical tab is no blank") << QByteArray("Zm9v\vYmFy");
    QTest::newRow("no-break space is no blank") << QByteArray("Zm9v\xa0YmFy");
    QTest::newRow("URL-safe minus") << QByteArray("Zm-v");
    QTest::newRow("URL-safe underscore") << QByteArray("Zm_v");
    QTest::newRow("byte above 127") << QByteArray("Zm9\xe9");
    // The explicit length keeps the NUL. Without it the array would end at "Zm9" and merely repeat
    // the length 3 row.
    QTest::newRow("NUL") << QByteArray("Zm9\0", 4);
    QTest::newRow("fill in the middle") << QByteArray("Zg==Zm9v");
    QTest::newRow("fill before a character") << QByteArray("Zm=v");
    QTest::newRow("three fills") << QByteArray("Z===");
    QTest::newRow("four fills") << QByteArray("====");
    // Regression guard for the batched check: a bad character far from the end.
    QByteArray deep(4000, 'A');
    // The length stays a multiple of 4 and there is no fill, so this character is the only reason
    // to refuse the text.
    deep[2001] = '*';
    QTest::newRow("bad character deep inside") << deep;
    QByteArray deepWithFill = deep;
    // The last group becomes "AA==", which is valid by itself; the refusal must still come from
    // index 2001.
    deepWithFill[3998] = '=';
    deepWithFill[3999] = '=';
    QTest::newRow("bad character deep inside, with fill") << deepWithFill;
    QTest::newRow("bad character in the filled group") << QByteArray("Zm9v*g==");
}

void TestBase64::refusesBadText()
{
    QFETCH(QByteArray, text);
    // Returns from the test if nothing is thrown, so the second decode below is reached only for
    // text already known to be refused.
    QVERIFY_THROWS_EXCEPTION(EBase64Error, Base64::decode(text));
    try {
        Base64::decode(text);
    } catch (const Exception& error) {
        // Catching the base type by reference shows that the error is reachable through Exception
        // and still reports its own class name.
        QCOMPARE(error.className(), "EBase64Error");
        QVERIFY(!error.message().isEmpty());
    }
}

void TestBase64::decodesWrappedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");

    // 206 bytes, two more than a multiple of 3, encode to 276 characters ending in one fill, so
    // the wrapped rows also cover fill on the last line.
    const QByteArray picture = QByteArray("\xff\xd8\xff\xe0") + QByteArray(200, 'x') + QByteArray("\xff\xd9");
    const QByteArray line = Base64::encode(picture);
    // Puts a break after every line, the last one included; mid() shortens the final piece. At
    // width 76 that gives three full lines and one of 48 characters.
    const auto wrapped = [&](qsizetype width, const QByteArray& lineBreak) {
        QByteArray text;
        for (qsizetype at = 0; at < line.size(); at += width)
            text += line.mid(at, width) + lineBreak;
        return text;
    };
    QTest::newRow("MIME: 76 characters, CR LF") << wrapped(76, "\r\n") << picture;
    QTest::newRow("64 characters, LF") << wrapped(64, "\n") << picture;
    QTest::newRow("CR alone") << wrapped(60, "\r") << picture;
    // Removes just the final CR LF, leaving the breaks between lines.
    QTest::newRow("no break after the last line") << wrapped(76, "\r\n").chopped(2) << picture;
    QTest::newRow("indented with blanks and tabs") << QByteArray("  \tZm9v\r\n  \tYmFy\r\n") << QByteArray("foobar");
    QTest::newRow("blank inside a group") << QByteArray("Zm 9v") << QByteArray("foo");
    // The two fills count as adjacent although a break separates them, because blanks are skipped
    // before the group is judged.
    QTest::newRow("line break inside the fill") << QByteArray("Zg=\r\n=") << QByteArray("f");
    QTest::newRow("line break after the fill") << QByteArray("Zm8=\n") << QByteArray("fo");
    // Nothing remains after skipping, and zero characters is a whole number of groups: the result
    // is empty bytes, not an error.
    QTest::newRow("breaks only") << QByteArray("\r\n\r\n") << QByteArray();
}

void TestBase64::decodesWrappedText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Base64::decode(text), bytes);
}

// A blank at each place of the fast path's 32-character steps and of the
// bytewise tail sends the text to the slow path, which must agree.
void TestBase64::skipsABlankAtEachPosition_data()
{
    QTest::addColumn<char>("blank");
    QTest::addColumn<bool>("withFill");
    for (const char blank : {'\n', '\r', ' ', '\t'})
        for (const bool withFill : {false, true})
            QTest::addRow("code %d%s", int(blank), withFill ? ", with fill" : "") << blank << withFill;
}

void TestBase64::skipsABlankAtEachPosition()
{
    QFETCH(char, blank);
    QFETCH(bool, withFill);

    QRandomGenerator random(19);
    // 120 bytes give 160 characters, five full steps of 32. The two extra bytes make it 164, with
    // one fill and a tail of four.
    const QByteArray bytes = randomBytes(random, 3 * 40 + (withFill ? 2 : 0));
    const QByteArray text = bytes.toBase64();
    // The upper bound is inclusive, so the last round puts the blank after the final character.
    for (qsizetype at = 0; at <= text.size(); ++at) {
        QByteArray spoilt = text;
        // Works on a fresh copy each round, so exactly one blank is present.
        spoilt.insert(at, blank);
        QCOMPARE(Base64::decode(spoilt), bytes);
    }
}

void TestBase64::namesTheFaultByItsStoredPosition_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");

    // Positions count from 1 and include skipped characters: four letters, CR and LF put "Y" at 7
    // and the asterisk at 9. A position counted after skipping would be 7.
    QTest::newRow("stray character on the second line")
        << QByteArray("Zm9v\r\nYm*y") << QStringLiteral("character code 42 at position 9 is outside the alphabet");
    QTest::newRow("fill before the line break, text after")
        << QByteArray("Zg==\nZm9v") << QStringLiteral("misplaced \"=\" at position 3");
    // The stored text has 11 characters, but the message counts the 7 left without the two line
    // breaks.
    QTest::newRow("a line short")
        << QByteArray("Zm9v\r\nYmF\r\n") << QStringLiteral("7 characters besides line breaks and blanks, not a multiple of 4");
}

void TestBase64::namesTheFaultByItsStoredPosition()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QCOMPARE(decodeError(text), QStringLiteral("Invalid Base64 text: ") + message);
}

// Qt's decoder skips every character outside the alphabet; on text with
// only line breaks besides, both must give the same bytes.
void TestBase64::largeWrappedTextsAgreeWithQt()
{
    QRandomGenerator random(23);
    // 2^20 leaves remainder 1 on division by 3, so the three lengths end in two fills, one fill
    // and none.
    for (const qsizetype length : {qsizetype(1) << 20, (qsizetype(1) << 20) + 1, (qsizetype(1) << 20) + 2}) {
        const QByteArray bytes = randomBytes(random, length);
        const QByteArray line = bytes.toBase64();
        QByteArray text;
        // Two break characters per 76 is one per 38; the extra 2 cover the break after a partial
        // last line.
        text.reserve(line.size() + line.size() / 38 + 2);
        for (qsizetype at = 0; at < line.size(); at += 76)
            text += line.mid(at, 76) + "\r\n";
        const QByteArray decoded = Base64::decode(text);
        // Comparing sizes first makes a wrong length report both numbers, where the QVERIFY lines
        // only say that the contents differ.
        QCOMPARE(decoded.size(), bytes.size());
        QVERIFY(decoded == bytes);
        QVERIFY(decoded == QByteArray::fromBase64(text));
    }
}

// Long enough for the 32-character steps, with every remainder left over for
// the bytewise tail, with and without fill.
void TestBase64::longTextsOfEveryLength()
{
    QRandomGenerator random(7);
    // 96 consecutive lengths: each group of four characters adds three bytes, so eight groups, or
    // 32 characters, take 24 lengths. The range passes through every possible tail several times,
    // with no fill, one and two.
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

    // Mostly neighbours of the alphabet's ranges, such as "@" and "[" around the capitals, plus
    // control codes and bytes above 127. No blank and no "=" may be added here, as those lead to
    // other messages.
    for (const char bad : {'*', '-', '_', '\f', '\v', ':', '@', '[', '`', '{', '\x7f', '\x80', '\xff', '\0', '.', ','})
        for (const bool withFill : {false, true})
            QTest::addRow("code %d%s", int(uint8_t(bad)), withFill ? ", with fill" : "") << bad << withFill;
}

void TestBase64::namesTheBadCharacterAtEachPosition()
{
    QFETCH(char, bad);
    QFETCH(bool, withFill);

    QRandomGenerator random(11);
    // 192 bytes give 256 characters without fill; one more byte gives 260, ending in two.
    QByteArray text = randomBytes(random, 3 * 64 + (withFill ? 1 : 0)).toBase64();
    const QByteArray good = text;
    const qsizetype blockStart = 64;
    // Covers indexes 64 to 127, two whole steps of 32 with a clean 64 characters ahead of them.
    // Replacing a character keeps the length, so the length check cannot answer first.
    for (qsizetype at = blockStart; at < blockStart + 64; ++at) {
        text = good;
        text[at] = bad;
        // The cast to uint8_t matters where char is signed: 0x80 must appear as 128, not -128.
        QCOMPARE(decodeError(text), QStringLiteral("Invalid Base64 text: character code %1 at position %2 is outside the alphabet")
                                        .arg(int(uint8_t(bad)))
                                        .arg(at + 1));
        // A second bad character later on must not change which one is named.
        text[at + 70] = '!';
        // The second fault lies 70 characters on, at index 197 at most, so it stays inside the
        // text and clear of the fill.
        QCOMPARE(decodeError(text), QStringLiteral("Invalid Base64 text: character code %1 at position %2 is outside the alphabet")
                                        .arg(int(uint8_t(bad)))
                                        .arg(at + 1));
    }
}

void TestBase64::everyByteValueIsClassifiedInsideLongText()
{
    const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    const QByteArray blanks("\r\n \t");
    const QByteArray good(256, 'Q');
    for (int value = 0; value < 256; ++value) {
        // A fill here would be reported as misplaced, with a different message; the
        // refusesFillInsideLongText rows cover it.
        if (value == '=')
            continue;
        QByteArray text = good;
        // Index 40 lies in the second step of 32 and is named as position 41. The 64 alphabet
        // characters expect an empty message, the four blanks the count, and the others their
        // code.
        text[40] = char(value);
        // A blank is skipped, which leaves a character short.
        const QString expected = alphabet.contains(char(value)) ? QString()
                                 : blanks.contains(char(value))
                                     ? QStringLiteral("Invalid Base64 text: 255 characters besides line breaks and blanks, not a multiple of 4")
                                     : QStringLiteral("Invalid Base64 text: character code %1 at position 41 is outside the alphabet").arg(value);
        QCOMPARE(decodeError(text), expected);
    }
}

void TestBase64::refusesFillInsideLongText_data()
{
    QTest::addColumn<qsizetype>("at");
    QTest::addColumn<int>("fills");

    // Covers the start, both sides of the first 32-character boundary, and places around 256. With
    // two fills at 31, the pair straddles that boundary.
    for (const qsizetype at : {0, 1, 31, 32, 100, 254, 255})
        for (const int fills : {1, 2})
            QTest::addRow("%d at %lld", fills, qlonglong(at)) << at << fills;
}

void TestBase64::refusesFillInsideLongText()
{
    QFETCH(qsizetype, at);
    QFETCH(int, fills);

    QRandomGenerator random(13);
    // 288 bytes make 384 characters with no fill of their own, so the ones written below are the
    // only ones, and even index 256 is far from the end.
    QByteArray text = randomBytes(random, 3 * 96).toBase64();
    for (int k = 0; k < fills; ++k)
        text[at + k] = '=';
    // With two fills the first is named, so the expected position does not depend on their number.
    QCOMPARE(decodeError(text), QStringLiteral("Invalid Base64 text: misplaced \"=\" at position %1").arg(at + 1));
}

void TestBase64::largeRandomTextsAgreeWithQt()
{
    QRandomGenerator random(17);
    for (const qsizetype length : {qsizetype(3) << 20, (qsizetype(3) << 20) + 1, (qsizetype(2) << 20) + 2}) {
        const QByteArray bytes = randomBytes(random, length);
        const QByteArray text = bytes.toBase64();
        QCOMPARE(Base64::encode(bytes), text);
        // Texts of several million characters check that nothing drifts over many steps; here Qt's
        // decoder serves as the reference, and there are no breaks to skip.
        const QByteArray decoded = Base64::decode(text);
        QCOMPARE(decoded.size(), bytes.size());
        QVERIFY(decoded == QByteArray::fromBase64(text));
    }
}

// Creates a core application only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestBase64)
#include "test_base64.moc"

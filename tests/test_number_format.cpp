/*
 * Checks the conversion between amounts and text in both directions. An amount is a qint64
 * counting ten-thousandths, so 12345000 stands for 1234.5. formatAmount lays it out by a pattern,
 * and readAmount turns typed text back into a count or gives no value. The two round differently:
 * formatting takes halves away from zero, reading takes them to the even count. Most rows rely on
 * the Brazilian default locale set before the tests run, and two tests pass an English one
 * instead.
 */
#include "shell/currency/number_format.h"

#include <QLocale>
#include <QTest>

#include <limits>
#include <optional>

namespace {

// Both ends of the range are used because the smallest count has a magnitude one above the
// largest, so it cannot simply be negated.
constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
constexpr qint64 kSmallest = std::numeric_limits<qint64>::min();
const QString kPlain = QStringLiteral("0.00");
// The part after the semicolon is for negative amounts and brings its own minus. The comma asks
// for groups of thousands, and the point marks where the decimals start; the locale decides which
// characters are shown for them.
const QString kCurrency = QStringLiteral("R$ ,0.00;-R$ ,0.00");

} // namespace

class TestNumberFormat : public QObject {
    Q_OBJECT

private slots:
    // The calls without a locale argument depend on this: the expected texts have a decimal comma
    // and points between the thousands.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void format_data();
    void format();
    void formatFollowsLocale();
    void read_data();
    void read();
    void unreadable_data();
    void unreadable();
    void readFollowsLocale();
};

void TestNumberFormat::format_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // The reference table.
    QTest::newRow("zero plain") << qint64(0) << kPlain << "0,00";
    QTest::newRow("zero currency") << qint64(0) << kCurrency << "R$ 0,00";
    QTest::newRow("1234.5 plain") << qint64(12345000) << kPlain << "1234,50";
    QTest::newRow("1234.5 currency") << qint64(12345000) << kCurrency << "R$ 1.234,50";
    QTest::newRow("-1234.5 plain") << qint64(-12345000) << kPlain << "-1234,50";
    QTest::newRow("-1234.5 currency") << qint64(-12345000) << kCurrency << "-R$ 1.234,50";
    // 50 counts are 0.005, exactly half a cent, which goes up to 0,01.
    QTest::newRow("0.005 plain") << qint64(50) << kPlain << "0,01";
    QTest::newRow("0.005 currency") << qint64(50) << kCurrency << "R$ 0,01";

    // Halves go away from zero, on both sides; just below a half goes down.
    QTest::newRow("-0.005") << qint64(-50) << kPlain << "-0,01";
    QTest::newRow("0.0049") << qint64(49) << kPlain << "0,00";
    // Exact as a count, 26750. As a binary double, 2.675 lies slightly below the half and would
    // round down to 2,67.
    QTest::newRow("2.675") << qint64(26750) << kPlain << "2,68";
    // The carry passes through both decimals into the whole part and adds a digit to it.
    QTest::newRow("9.995 carries") << qint64(99950) << kCurrency << "R$ 10,00";
    QTest::newRow("999.995 carries into a group") << qint64(9999950) << kCurrency << "R$ 1.000,00";
    // A negative amount that rounds to zero shows no minus.
    QTest::newRow("-0.0049 plain") << qint64(-49) << kPlain << "0,00";
    // The sign is judged after rounding: -49 becomes zero, so the first section is used and not
    // the one with the minus.
    QTest::newRow("-0.0049 currency") << qint64(-49) << kCurrency << "R$ 0,00";

    QTest::newRow("groups of three") << qint64(12345678912345) << kCurrency << "R$ 1.234.567.891,23";
    QTest::newRow("no group under a thousand") << qint64(9990000) << kCurrency << "R$ 999,00";
    QTest::newRow("largest count") << kLargest << kCurrency << "R$ 922.337.203.685.477,58";
    // Its magnitude does not fit in a qint64, yet it must be shown in full: 922337203685477.5808
    // rounds to ,58.
    QTest::newRow("smallest count") << kSmallest << kCurrency << "-R$ 922.337.203.685.477,58";
    QTest::newRow("smallest count plain") << kSmallest << kPlain << "-922337203685477,58";

    // 2.5 with no decimals goes away from zero to 3; rounding to even would give 2.
    QTest::newRow("no decimals rounds") << qint64(25000) << "0"
                                        << "3";
    QTest::newRow("more decimals than the count") << qint64(12345) << "0.000000"
                                                  << "1,234500";
    QTest::newRow("minimum integer digits") << qint64(50000) << "000.0"
                                            << "005,0";
    // Without a 0 before the point, a whole part of zero is not shown at all.
    QTest::newRow("no integer placeholder") << qint64(5000) << ".00"
                                            << ",50";
    QTest::newRow("literals around") << qint64(10000) << "Total: 0.00 un"
                                     << "Total: 1,00 un";
    // The negative section supplies the parentheses, so no minus is added to them.
    QTest::newRow("negative section with its own sign") << qint64(-10000) << "0.00;(0.00)"
                                                        << "(1,00)";
    // A semicolon with nothing after it counts as no negative section: the first one is used, with
    // a minus in front.
    QTest::newRow("empty negative section uses the first") << qint64(-10000) << "0.00;"
                                                           << "-1,00";
    // Without a pattern there are no groups and no trailing zeros, and a whole amount such as -7
    // has no decimal comma.
    QTest::newRow("empty pattern shows the amount plainly") << qint64(12345000) << ""
                                                            << "1234,5";
    QTest::newRow("empty pattern, whole amount") << qint64(-70000) << ""
                                                 << "-7";
}

void TestNumberFormat::format()
{
    QFETCH(qint64, amount);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(NumberFormat::formatAmount(amount, pattern), expected);
}

void TestNumberFormat::formatFollowsLocale()
{
    // The same patterns as above, so only the locale can change the separators.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QCOMPARE(NumberFormat::formatAmount(12345000, kCurrency, english), QStringLiteral("R$ 1,234.50"));
    QCOMPARE(NumberFormat::formatAmount(-12345000, kPlain, english), QStringLiteral("-1234.50"));
}

void TestNumberFormat::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("currency text") << "R$ 1.234,56" << qint64(12345600);
    // Parentheses alone make the amount negative, with no minus in the text.
    QTest::newRow("parentheses are negative") << "(1.234,56)" << qint64(-12345600);
    QTest::newRow("shown negative") << "-R$ 1.234,50" << qint64(-12345000);
    QTest::newRow("minus anywhere") << "12-" << qint64(-120000);
    QTest::newRow("empty") << "" << qint64(0);
    // No digits read as zero, even with a minus, and are not an error.
    QTest::newRow("only symbols") << "R$ -" << qint64(0);
    QTest::newRow("separator alone") << "," << qint64(0);
    QTest::newRow("separator first") << ",5" << qint64(5000);
    QTest::newRow("separator last") << "5," << qint64(50000);
    QTest::newRow("letters dropped") << "1x2y,5z" << qint64(125000);
    // The point only groups digits in this locale and is dropped, so this is one thousand two
    // hundred and thirty-four.
    QTest::newRow("thousands separator dropped") << "1.234" << qint64(12340000);
    // The escape is an Arabic-Indic three. Only the digits 0 to 9 count, so 1,5 remains.
    QTest::newRow("non-ASCII digits dropped") << QString::fromUtf8("1\u0663,5") << qint64(15000);
    QTest::newRow("four decimals exact") << "0,1234" << qint64(1234);
    // Beyond four decimals: halves to even, anything past a half rounds up.
    QTest::newRow("half to even, down") << "0,00005" << qint64(0);
    // 0,00015 is 1.5 counts and goes to 2. The next row is 2.5 counts and goes to 2 as well, where
    // rounding halves up would give 3.
    QTest::newRow("half to even, up") << "0,00015" << qint64(2);
    QTest::newRow("half to even, 0.00025") << "0,00025" << qint64(2);
    // 0.50001 counts: digits far beyond the fifth decimal still decide that this is more than a
    // half.
    QTest::newRow("past a half") << "0,000050001" << qint64(1);
    QTest::newRow("below a half") << "0,00004999" << qint64(0);
    QTest::newRow("negative half to even") << "-0,00015" << qint64(-2);
    // Leading zeros add nothing to the value, so their number must not be taken for an overflow.
    QTest::newRow("long leading zeros") << QString(400, u'0') + "12,5" << qint64(125000);
    QTest::newRow("largest") << "922337203685477,5807" << kLargest;
    QTest::newRow("smallest") << "-922337203685477,5808" << kSmallest;
    // 5806.6 at the end rounds to 5807, the last count that fits. The next row ends in 5806.5 and
    // goes to the even 5806, one below it.
    QTest::newRow("rounding up to the largest") << "922337203685477,58066" << kLargest;
    QTest::newRow("half to even below the largest") << "922337203685477,58065" << kLargest - 1;
}

void TestNumberFormat::read()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    const std::optional<qint64> amount = NumberFormat::readAmount(text);
    // Checked first, because reading an optional without a value is undefined.
    QVERIFY(amount.has_value());
    QCOMPARE(*amount, expected);
}

void TestNumberFormat::unreadable_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("two separators") << "1,5,";
    QTest::newRow("two separators apart") << "1,2 3,4";
    QTest::newRow("just past the largest") << "922337203685477,5808";
    QTest::newRow("just past the smallest") << "-922337203685477,5809";
    // Ends in 5807.5, and the even neighbour is 5808, which no longer fits. The digits before
    // rounding would have fitted.
    QTest::newRow("rounding past the largest") << "922337203685477,58075";
    QTest::newRow("far too large") << QString(40, u'9');
    // The separators are counted to the end, even past an overflow.
    QTest::newRow("overflow with two separators") << QString(40, u'9') + ",1,";
}

void TestNumberFormat::unreadable()
{
    QFETCH(QString, text);
    QCOMPARE(NumberFormat::readAmount(text), std::nullopt);
}

void TestNumberFormat::readFollowsLocale()
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QCOMPARE(NumberFormat::readAmount(QStringLiteral("$1,234.56"), english), std::optional<qint64>(12345600));
    // In this locale the point is the decimal separator, so two of them make the text unreadable,
    // while the dollar sign and the comma above are dropped.
    QCOMPARE(NumberFormat::readAmount(QStringLiteral("1.2.3"), english), std::nullopt);
}

// Nothing here needs a window, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestNumberFormat)
#include "test_number_format.moc"

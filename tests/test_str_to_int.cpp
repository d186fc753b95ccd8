/*
 * Checks StrToInt from two sides: a table of texts with the 32-bit value each must give, and a
 * table of texts that must throw EConvertError. Qt Test calls accepted() and refused() once per
 * row of the _data function with the same name, and QFETCH hands over the row's columns. Several
 * rows sit just inside a limit in one table and just outside it in the other.
 */
#include "platform/exception.h"
#include "platform/str_to_int.h"

#include <QLocale>
#include <QTest>

class TestStrToInt : public QObject {
    Q_OBJECT

private slots:
    // In this locale "." groups thousands and "," marks decimals, so the refused rows "1.000" and
    // "1,5" are texts that a locale-aware parser would take for numbers.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
};

void TestStrToInt::accepted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("expected");

    QTest::newRow("digits") << "2023" << 2023;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("leading zeros") << "0042" << 42;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("minus") << "-15" << -15;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("leading spaces") << "   99" << 99;
    QTest::newRow("blanks before the sign") << "  -3" << -3;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // The digits alone, 2147483648, exceed the largest qint32, so the sign has to count in the
    // range check. The limit is not written as a literal, since -2147483648 has a wider type than
    // the column's qint32.
    QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<qint32>::min();
    QTest::newRow("dollar hex") << "$1F" << 31;
    QTest::newRow("x hex") << "x10" << 16;
    QTest::newRow("X hex") << "XfF" << 255;
    QTest::newRow("0x hex") << "0x7FFFFFFF" << 2147483647;
    QTest::newRow("0X hex") << "0Xa" << 10;
    QTest::newRow("negative hex") << "-$10" << -16;
    QTest::newRow("smallest as negative hex") << "-$80000000" << std::numeric_limits<qint32>::min();
    QTest::newRow("blanks then hex") << " $A" << 10;
    QTest::newRow("hex leading zeros") << "$00000000001" << 1;
    QTest::newRow("20-digit zero") << "00000000000000000000" << 0;
}

void TestStrToInt::accepted()
{
    QFETCH(QString, text);
    QFETCH(qint32, expected);
    QCOMPARE(StrToInt(text), expected);
}

void TestStrToInt::refused_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("only blanks") << "   ";
    QTest::newRow("only a sign") << "-";
    QTest::newRow("two signs") << "+-1";
    QTest::newRow("blank after the sign") << "- 1";
    QTest::newRow("trailing blank") << "12 ";
    QTest::newRow("letters") << "abc";
    QTest::newRow("letters after digits") << "50L";
    QTest::newRow("decimal comma") << "1,5";
    QTest::newRow("decimal point") << "1.5";
    QTest::newRow("thousands separator") << "1.000";
    QTest::newRow("hex digit without a prefix") << "1F";
    QTest::newRow("prefix without digits") << "$";
    QTest::newRow("0x without digits") << "0x";
    QTest::newRow("hex prefix twice") << "$0x1";
    QTest::newRow("not a hex digit") << "$1G";
    QTest::newRow("above the largest") << "2147483648";
    QTest::newRow("below the smallest") << "-2147483649";
    // 4294967297 is 2^32 + 1, so keeping just the low 32 bits would give 1.
    QTest::newRow("far above, no wrap to a small value") << "4294967297";
    QTest::newRow("hex above the largest") << "$80000000";
    QTest::newRow("hex all ones, not read as -1") << "$FFFFFFFF";
    QTest::newRow("hex beyond 32 bits") << "0x100000000";
    // Unicode gives this character the digit value 3, so a check based on QChar::isDigit() would
    // let it through.
    QTest::newRow("non-ASCII digit") << QStringLiteral("\u0663");
    QTest::newRow("full-width digit") << QStringLiteral("\uFF11");
    // Only the blank is skipped: a tank of TAB + "42" used to be stored as 42.
    QTest::newRow("tab before digits") << QStringLiteral("\t42");
    QTest::newRow("line feed before digits") << QStringLiteral("\n42");
    QTest::newRow("carriage return before digits") << QStringLiteral("\r42");
    // The literal is split because \x takes as many hex digits as follow and would swallow the 42.
    QTest::newRow("control character before digits") << QStringLiteral("\x01"
                                                                       "42");
    QTest::newRow("blank then tab") << QStringLiteral(" \t42");
    QTest::newRow("no-break space before digits") << QStringLiteral("\u00A012");
}

void TestStrToInt::refused()
{
    QFETCH(QString, text);
    try {
        StrToInt(text);
        QFAIL("no error");
    } catch (const EConvertError& e) {
        // The message quotes the text untrimmed: "12 " gives "'12 ' is not a valid integer value".
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
        QCOMPARE(e.className(), "EConvertError");
    }
}

QTEST_GUILESS_MAIN(TestStrToInt)
#include "test_str_to_int.moc"

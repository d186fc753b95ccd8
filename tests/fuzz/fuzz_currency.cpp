// Money typed into the currency edit and shown through its patterns.
#include "shell/currency/edit_currency_xp.h"
#include "shell/currency/number_format.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_currency";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QLocale locale;
    if (size < 9)
        return 0;
    qint64 amount;
    std::memcpy(&amount, data, sizeof amount);
    const uint8_t selector = data[8];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 9), qsizetype(size - 9));

    // Reading arbitrary text never fails except by giving nothing.
    (void)NumberFormat::readAmount(text, locale);
    // Any pattern shows any amount.
    (void)NumberFormat::formatAmount(amount, text, locale);
    // Four decimals are exact both ways.
    const QString shown = NumberFormat::formatAmount(amount, QStringLiteral("0.0000"), locale);
    const std::optional<qint64> back = NumberFormat::readAmount(shown, locale);
    if (!back || *back != amount)
        std::abort();

    if (selector & 1) {
        // The edit's own parse of whatever text it holds.
        static TEditCurrencyXP* edit = new TEditCurrencyXP;
        edit->setDisplayFormat(selector & 2 ? QStringLiteral("0.00") : QStringLiteral("R$ ,0.00;-R$ ,0.00"));
        edit->setValue(amount);
        static_cast<QLineEdit*>(edit)->setText(text);
        (void)edit->value();
    }
    return 0;
}

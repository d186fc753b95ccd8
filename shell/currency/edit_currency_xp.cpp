#include "shell/currency/edit_currency_xp.h"

#include "platform/module_window.h"
#include "shell/currency/number_format.h"

#include <QApplication>
#include <QList>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

namespace {

const QChar kMinus(u'-');

Qt::Alignment qtAlignment(TEditCurrencyXP::TAlignment alignment)
{
    switch (alignment) {
    case TEditCurrencyXP::taLeftJustify:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case TEditCurrencyXP::taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TEditCurrencyXP::taRightJustify:
        break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

QChar decimalSeparator()
{
    const QString separator = QLocale().decimalPoint();
    return separator.isEmpty() ? QChar(u',') : separator.at(0);
}

} // namespace

TEditCurrencyXP::TEditCurrencyXP(QWidget* parent)
    : TEditXP(parent),
      displayFormat_(QStringLiteral("R$ ,0.00;-R$ ,0.00")),
      negColor_(255, 0, 0),
      posColor_(0, 0, 255)
{
    QLineEdit::setAlignment(qtAlignment(alignment_));
    formatText();
}

void TEditCurrencyXP::setTextAlignment(TAlignment alignment)
{
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    QLineEdit::setAlignment(qtAlignment(alignment_));
    updateBackground();
}

void TEditCurrencyXP::setDecimalPlaces(quint16 places)
{
    if (places == decimalPlaces_)
        return;
    decimalPlaces_ = places;
    formatText();
}

void TEditCurrencyXP::setDisplayFormat(const QString& format)
{
    if (format == displayFormat_)
        return;
    displayFormat_ = format;
    formatText();
}

void TEditCurrencyXP::setNegColor(const QColor& color)
{
    if (color == negColor_)
        return;
    negColor_ = color;
    formatText();
}

void TEditCurrencyXP::setPosColor(const QColor& color)
{
    if (color == posColor_)
        return;
    posColor_ = color;
    formatText();
}

qint64 TEditCurrencyXP::value() const
{
    parseText();
    return amount_;
}

void TEditCurrencyXP::setValue(qint64 value)
{
    if (value == amount_)
        return;
    amount_ = value;
    formatText();
}

void TEditCurrencyXP::parseText() const
{
    // Text the user has not edited is the formatted amount itself. Reading it
    // back would round a stored 0.005 to 0.01 on a save that changed nothing,
    // and a pattern literal such as "(" would flip the sign.
    if (!isModified())
        return;
    if (const std::optional<qint64> amount = NumberFormat::readAmount(text()))
        amount_ = *amount;
    else
        QApplication::beep();
}

void TEditCurrencyXP::formatText()
{
    QLineEdit::setText(NumberFormat::formatAmount(amount_, displayFormat_));
    // The disabled text keeps the style's grey.
    const QColor colour = amount_ < 0 ? negColor_ : posColor_;
    QPalette colours = palette();
    colours.setColor(QPalette::Active, QPalette::Text, colour);
    colours.setColor(QPalette::Inactive, QPalette::Text, colour);
    setPalette(colours);
}

void TEditCurrencyXP::focusLeaving()
{
    parseText();
    formatText();
}

bool TEditCurrencyXP::acceptCharacter(QChar key)
{
    const QChar separator = decimalSeparator();
    const char16_t code = key.unicode();
    const bool control = code >= 1 && code <= 26;
    if (!control && key != separator && key != kMinus && !(key >= u'0' && key <= u'9'))
        return false;

    if (key == u'\r') {
        parseText();
        clickDefaultButtons();
        return false;
    }

    const QString current = text();
    const bool selection = hasSelectedText();
    const qsizetype caret = selection ? selectionStart() : cursorPosition();
    if (key == kMinus) {
        if (current.contains(kMinus) || caret != 0)
            return false;
    } else if (current.contains(kMinus) && caret == 0 && !selection) {
        // Nothing may stand in front of the minus.
        return false;
    }
    if (key == u'\b')
        return true;

    // Clipboard keys count here as one character: what they paste is not filtered.
    const qsizetype selected = selection ? selectedText().size() : 0;
    const QString candidate = current.left(caret) + key + current.mid(caret + selected);
    const qsizetype point = candidate.indexOf(separator);
    if (point >= 0) {
        const qsizetype decimals = candidate.size() - point - 1;
        const qsizetype allowed = decimalPlaces_ + (candidate.contains(u')') ? 1 : 0);
        if (decimals > allowed)
            return false;
    }
    return candidate.lastIndexOf(kMinus) <= 0;
}

void TEditCurrencyXP::clickDefaultButtons()
{
    // The buttons of the module's own window only: window() is the host's,
    // whose default buttons are none of this box's business. A click may
    // close the window; the buttons are held weakly.
    QList<QPointer<QPushButton>> defaults;
    for (QPushButton* button : ModuleWindow::of(this)->findChildren<QPushButton*>())
        if (button->isDefault())
            defaults.append(button);
    for (const QPointer<QPushButton>& button : defaults)
        if (button)
            button->click();
}

#pragma once

#include "shell/currency/edit_xp.h"

#include <QColor>
#include <QString>
#include <QtGlobal>

// An edit box for money: the amount is a signed 64-bit count of
// ten-thousandths, shown through DisplayFormat. The user types digits, the
// decimal comma and a leading minus; the typed text becomes the amount when
// the box is left, on Enter, and on every read of Value.
class TEditCurrencyXP : public TEditXP {
    Q_OBJECT
    Q_PROPERTY(TAlignment Alignment READ textAlignment WRITE setTextAlignment)
    Q_PROPERTY(quint16 DecimalPlaces READ decimalPlaces WRITE setDecimalPlaces)
    Q_PROPERTY(QString DisplayFormat READ displayFormat WRITE setDisplayFormat)
    Q_PROPERTY(QColor NegColor READ negColor WRITE setNegColor)
    Q_PROPERTY(QColor PosColor READ posColor WRITE setPosColor)
    Q_PROPERTY(qint64 Value READ value WRITE setValue)
    // The text shows the amount; only the user and the box itself write it.
    Q_PROPERTY(QString text READ text)

public:
    enum TAlignment { taLeftJustify = 0,
                      taRightJustify = 1,
                      taCenter = 2 };
    Q_ENUM(TAlignment)

    explicit TEditCurrencyXP(QWidget* parent = nullptr);

    TAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TAlignment alignment);
    quint16 decimalPlaces() const { return decimalPlaces_; }
    void setDecimalPlaces(quint16 places);
    QString displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& format);
    QColor negColor() const { return negColor_; }
    void setNegColor(const QColor& color);
    QColor posColor() const { return posColor_; }
    void setPosColor(const QColor& color);

    // Reads the text first, so the amount is what the box shows right now,
    // also while the user types. Unreadable text beeps and keeps the amount.
    qint64 value() const;
    // The same amount again changes nothing, not even a typed text.
    void setValue(qint64 value);

protected:
    bool acceptCharacter(QChar key) override;
    void focusLeaving() override;

private:
    using QLineEdit::clear;
    using QLineEdit::insert;
    using QLineEdit::setText;

    void parseText() const;
    void formatText();
    void clickDefaultButtons();

    TAlignment alignment_ = taRightJustify;
    quint16 decimalPlaces_ = 2;
    QString displayFormat_;
    QColor negColor_;
    QColor posColor_;
    // What was last read from the text or written: reading Value refreshes it.
    mutable qint64 amount_ = 0;
};

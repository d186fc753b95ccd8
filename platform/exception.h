#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every error the module raises. The error log records className(),
// so each type names itself without namespace or mangling.
class Exception : public std::exception {
public:
    explicit Exception(QString message)
        : message_(std::move(message)),
          utf8_(message_.toUtf8()) { }

    const QString& message() const noexcept { return message_; }
    virtual const char* className() const noexcept { return "Exception"; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The arguments are class names, which take no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define FROTA_DECLARE_EXCEPTION(Name, Base)                               \
    class Name : public Base {                                            \
    public:                                                               \
        using Base::Base;                                                 \
        const char* className() const noexcept override { return #Name; } \
    };
// NOLINTEND(bugprone-macro-parentheses)

// The silent abort: it unwinds a handler and reaches neither the log nor a box.
FROTA_DECLARE_EXCEPTION(EAbort, Exception)
// A text that is not a number ("'%s' is not a valid integer value").
FROTA_DECLARE_EXCEPTION(EConvertError, Exception)
// Files that cannot be opened or created.
FROTA_DECLARE_EXCEPTION(EInOutError, Exception)
FROTA_DECLARE_EXCEPTION(EFOpenError, EInOutError)
FROTA_DECLARE_EXCEPTION(EFCreateError, EInOutError)
// Pictures that cannot be read.
FROTA_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
FROTA_DECLARE_EXCEPTION(EJPEG, EInvalidGraphic)
// Input refused by a masked edit.
FROTA_DECLARE_EXCEPTION(EDBEditError, Exception)

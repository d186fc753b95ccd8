#pragma once

#include "support/temp_database.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class TFormPrincipal;

// A window opened on a fresh database the way start-up opens it: inside a
// shown parent, connected, driver and vehicle queries open, driver list
// filled, content area shown and the first vehicle loaded. No expiry notice
// and no scaling.
class FormFixture {
public:
    FormFixture();
    ~FormFixture();
    FormFixture(const FormFixture&) = delete;
    FormFixture& operator=(const FormFixture&) = delete;

    // Fill it before open().
    TempDatabase& database() { return database_; }
    void addDriver(const QString& name);

    TFormPrincipal& open();
    // Null once the window has gone (closed, or not opened yet).
    TFormPrincipal* form() const { return form_; }
    QWidget& parent() { return *parent_; }

    // From now on the errors that reach the application-wide handler are
    // recorded here instead of being reported.
    void recordErrors();
    const QStringList& errors() const { return *errors_; }
    const QStringList& errorClasses() const { return *errorClasses_; }

private:
    TempDatabase database_;
    std::unique_ptr<QWidget> parent_;
    QPointer<TFormPrincipal> form_;
    std::shared_ptr<QStringList> errors_ = std::make_shared<QStringList>();
    std::shared_ptr<QStringList> errorClasses_ = std::make_shared<QStringList>();
};

#pragma once

#include <QString>
#include <QtGui/qwindowdefs.h>
#include <cstdint>

// What the host passes when it opens the module, already decoded.
class Connection;
class Query;
class TFormPrincipal;
class Transaction;

struct OpeningArguments {
    QString caption;
    WId parentWindow = 0;
    std::int32_t moduleId = 0;
    QString databasePath;
    QString userName;
    QString password;
    QString versionFile;
};

namespace StartUp {

// One opening: creates the window inside the host's window, connects and
// fills it. Any failure ends with one fixed message; nothing escapes.
void open(const OpeningArguments& arguments) noexcept;

// Steps of an opening that tests set up a window with, the way start-up does.
void connect(TFormPrincipal& form, const QString& databasePath, const QString& userName, const QString& password);
// The window's connection closed and told where and how to log in, not yet open.
void setLogin(TFormPrincipal& form, const QString& databasePath, const QString& userName, const QString& password);
void setLogin(Connection& connection, const QString& databasePath, const QString& userName, const QString& password);
void openFixedQuery(Transaction& transaction, Query& query);
void fillDriverList(TFormPrincipal& form);
void centreContent(TFormPrincipal& form);

// A host text: NUL-terminated Windows-1252, null being the empty text.
QString hostText(const char* text);

inline constexpr const char* limitedResourcesMessage = "Módulo iniciando com recursos limitados.";
inline constexpr const char* driverSeparator = "------------------------";

} // namespace StartUp

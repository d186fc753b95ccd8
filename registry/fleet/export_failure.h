#pragma once

#include <QString>

// The texts of an export that could not write its file: the file, the cause
// and what to do, in Portuguese; the system's or a library's own words, when
// kept, on the last line for the administrator.

// The message: "Não foi possível gravar o arquivo ...", `cause` on the next
// line, then "Detalhe: " and `detail` when there is one.
QString exportFailureText(const QString& path, const QString& cause, const QString& detail = {});

// The cause and what to do for a system error number (errno) met while
// writing a file; one it does not know gets a general advice.
QString writeFailureCause(int error);

// The system's own words for `error`, in the process's language.
QString systemErrorText(int error);

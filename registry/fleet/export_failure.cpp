/*
 * Composes the message for a file that could not be written. writeFailureCause() turns an errno
 * value into advice and systemErrorText() into the system's wording; both results fit the cause
 * and detail that exportFailureText() joins.
 */
#include "registry/fleet/export_failure.h"

#include <QDir>
#include <cerrno>
#include <cstring>

QString exportFailureText(const QString& path, const QString& cause, const QString& detail)
{
    // Both arguments go in one arg() call: with two chained calls, a "%2" inside the path would be
    // taken for the cause's place.
    QString text = QStringLiteral("Não foi possível gravar o arquivo \"%1\".\r%2").arg(QDir::toNativeSeparators(path), cause);
    // Appended rather than passed to arg(), so percent signs in the detail stay as they are.
    if (!detail.isEmpty())
        text += QStringLiteral("\rDetalhe: ") + detail;
    return text;
}

QString writeFailureCause(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Você não tem permissão para gravar nessa pasta. Escolha outra pasta ou peça ao "
                              "administrador a permissão de gravação nela.");
    case EROFS: return QStringLiteral("A pasta está num disco que só pode ser lido. Escolha uma pasta em outro disco.");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Não há espaço livre no disco. Libere espaço ou escolha outro disco e tente novamente.");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("A pasta não existe. Escolha uma pasta que exista.");
    case EISDIR: return QStringLiteral("Já existe uma pasta com esse nome. Escolha outro nome para o arquivo.");
    case ENAMETOOLONG: return QStringLiteral("O nome do arquivo é longo demais. Escolha um nome mais curto.");
    case EIO:
        return QStringLiteral("O disco acusou um erro de gravação. Verifique o disco (ou a rede, se a pasta for "
                              "compartilhada) e tente novamente.");
    case ENOMEM: return QStringLiteral("Faltou memória. Feche outros programas e tente novamente.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Há arquivos abertos demais no sistema. Feche outros programas e tente novamente.");
    // Any other number still gets advice, so the cause is never empty.
    default:
        return QStringLiteral("Verifique a pasta e tente novamente. Se o erro continuar, informe o administrador.");
    }
}

QString systemErrorText(int error)
{
    // May stay empty when the text comes from the library's own table, so the returned pointer is
    // read, not this buffer.
    char buffer[256] = {};
    // The GNU form: it returns the text, in `buffer` or in a table of its own.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

#pragma once

#include "support/db_session.h"

#include <QStringList>

// Every row of the fleet's two tables as text, blobs included, in key order:
// two databases hold the same fleet when these compare equal.
inline QStringList fleetRows(const QString& database, const QString& user, const QString& password = QString())
{
    DbSession session(database, user, password);
    QStringList rows;
    for (const char* sql : {"SELECT * FROM VEICULOS ORDER BY PLACA", "SELECT * FROM MOTORISTA ORDER BY NOME, HABILITACAO"}) {
        session.query.clearSql();
        session.query.addSql(QString::fromLatin1(sql));
        session.query.open();
        for (; !session.query.eof(); session.query.next()) {
            QStringList values;
            for (int i = 0; i < session.query.fieldCount(); ++i) {
                const Field field = session.query.field(i);
                values << (field.isNull() ? QStringLiteral("<null>") : field.asString());
            }
            rows << values.join(QLatin1Char('|'));
        }
        session.query.close();
    }
    return rows;
}

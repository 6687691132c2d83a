#pragma once

#include "core/db.h"

#include <QString>
#include <QStringList>

// Makes a table again as an older server made it, before its ids were kept
// unique: no AUTOINCREMENT and no sequence row, with its rows, indexes and
// triggers. Run on the database file while the server is stopped. False when
// the table has no AUTOINCREMENT to take away.
inline bool dropAutoIncrement(standin::Db &db, const QString &table) {
    const auto made = db.queryOne("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    if (!made || !made->text("sql").contains(QStringLiteral(" AUTOINCREMENT")))
        return false;
    QString old = made->text("sql");
    old.replace(QStringLiteral(" AUTOINCREMENT"), QString());
    old.replace(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" "),
                QStringLiteral("CREATE TABLE ") + table + QStringLiteral("_old "));
    QStringList extras;
    for (const standin::DbRow &r : db.query("SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND "
                                            "tbl_name = ? AND sql IS NOT NULL",
                                            {table}))
        extras << r.text("sql");
    db.script("PRAGMA foreign_keys=OFF;");
    db.script(old.toUtf8().constData());
    db.script(QStringLiteral("INSERT INTO %1_old SELECT * FROM %1; DROP TABLE %1; ALTER TABLE %1_old RENAME TO %1;")
                  .arg(table)
                  .toUtf8()
                  .constData());
    db.exec("DELETE FROM sqlite_sequence WHERE name = ?", {table});
    for (const QString &extra : extras)
        db.script(extra.toUtf8().constData());
    db.script("PRAGMA foreign_keys=ON;");
    return true;
}

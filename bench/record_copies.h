#pragma once

// A book of tens of thousands of records, made from a few hundred the stand-in
// made through its own calls: their rows are copied again and again under new
// ids, their child rows along. The calls would take an hour for 50,000 quotes;
// copies keep every figure and state the server worked out for the originals.

#include "core/db.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <utility>
#include <vector>

namespace bench {

struct CopyPlan {
    QString table;                                   // the records, keyed by an integer "id"
    QString bookColumn = QStringLiteral("issue_to_track_id");
    std::vector<std::pair<QString, QString>> children; // child table and the column naming its record
    // What a copy holds in place of a column's value, as SQL over the source
    // row, where {id} stands for the copy's new id (a name, a unique token).
    std::vector<std::pair<QString, QString>> replace;
};

inline QStringList columnsOf(standin::Db &db, const QString &table) {
    QStringList out;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(table).toUtf8();
    db.each(std::string_view(sql.constData(), size_t(sql.size())), {},
            [&](const standin::DbCursor &r) { out << r.text(1); });
    return out;
}

// Fills book `to` with `count` records copied from those of book `from`.
inline void copyRecords(standin::Db &db, const CopyPlan &plan, qint64 from, qint64 to, int count) {
    std::vector<qint64> ids;
    const QByteArray idSql =
        QStringLiteral("SELECT id FROM %1 WHERE %2 = ? ORDER BY id").arg(plan.table, plan.bookColumn).toUtf8();
    db.each(std::string_view(idSql.constData(), size_t(idSql.size())), {from},
            [&](const standin::DbCursor &r) { ids.push_back(r.integer(0)); });
    if (ids.empty())
        return;
    auto run = [&db](const QString &sql, const QVariantList &params) {
        const QByteArray bytes = sql.toUtf8();
        db.exec(std::string_view(bytes.constData(), size_t(bytes.size())), params);
    };
    const QStringList columns = columnsOf(db, plan.table);
    db.transaction([&] {
        for (int made = 0; made < count;) {
            const qsizetype n = std::min<qsizetype>(qsizetype(ids.size()), count - made);
            const qint64 last = ids[size_t(n - 1)];
            // Every copy's id lies past every id the table holds.
            const qint64 offset = db.scalar(QStringLiteral("SELECT MAX(id) FROM %1").arg(plan.table).toStdString()) -
                                  ids.front() + 1;
            const QString newId = QStringLiteral("(id + %1)").arg(offset);
            QStringList values;
            for (const QString &c : columns) {
                QString value = c == u"id" ? newId : c == plan.bookColumn ? QString::number(to) : c;
                for (const auto &[column, expression] : plan.replace)
                    if (column == c)
                        value = QString(expression).replace(QStringLiteral("{id}"), newId);
                values << value;
            }
            run(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4 = ? AND id <= ?")
                    .arg(plan.table, columns.join(u','), values.join(u','), plan.bookColumn),
                {from, last});
            for (const auto &[child, key] : plan.children) {
                QStringList childColumns = columnsOf(db, child), childValues;
                childColumns.removeAll(QStringLiteral("id")); // a child's own id is given anew
                for (const QString &c : childColumns)
                    childValues << (c == key ? QStringLiteral("%1 + %2").arg(c).arg(offset) : c);
                run(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4 IN (SELECT id FROM %5 WHERE %6 = ? "
                                   "AND id <= ?)")
                        .arg(child, childColumns.join(u','), childValues.join(u','), key, plan.table, plan.bookColumn),
                    {from, last});
            }
            made += int(n);
        }
    });
}

} // namespace bench

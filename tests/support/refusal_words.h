#pragma once

// What the refusal tests share: the stand-in's words for a record deleted
// meanwhile, a row per language, and the height a text takes on a refusal
// line as the line wraps it.

#include "core/api_error.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTest>

// Columns "language" and "sentence".
inline void deletedMeanwhileRows() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("sentence");
    const standin::Bilingual words = standin::wordsOfCode(QStringLiteral("not_found")).value_or(standin::Bilingual{});
    QTest::newRow("es") << QStringLiteral("es") << words.es;
    QTest::newRow("en") << QStringLiteral("en") << words.en;
}

inline int heightOn(const QLabel *line, const QString &text) {
    return QFontMetrics(line->font()).boundingRect(QRect(0, 0, line->width(), 10000), Qt::TextWordWrap, text).height();
}

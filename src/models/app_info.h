#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The server's version record. Read loosely: only the four text keys can fail it.
struct VersionManifest {
    QString latest = QStringLiteral("0.0.0");
    QString minSupported = QStringLiteral("0.0.0");
    QString updateUrl = QStringLiteral("/");
    std::optional<QString> androidUpdateUrl;
    std::optional<QString> iosUpdateUrl;
    // Release notes by language code, in the server's order.
    QList<std::pair<QString, QString>> notes;

    static VersionManifest fromJson(const JsonReader &r);
    // The notes in this language, else English, else Spanish, else the first listed.
    QString notesFor(const QString &language) const;

    friend bool operator==(const VersionManifest &, const VersionManifest &) = default;
};

// The about screen's company and version card.
struct AboutInfo {
    QString name;
    QString ruc;
    QString ceo;
    QString phone;
    QString email;
    QString address;
    QString website;
    QString latest;

    static AboutInfo fromJson(const JsonReader &r);

    friend bool operator==(const AboutInfo &, const AboutInfo &) = default;
};

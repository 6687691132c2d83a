/*
 * Reads the version record and the about card from JSON, and picks release notes by language.
 */
#include "models/app_info.h"

namespace {
// Loose keys: a non-empty text or nothing, never a failure.
std::optional<QString> looseText(const JsonReader &r, std::string_view key) {
    const auto v = r.value(key);
    if (v && v->isString() && !v->toText().isEmpty())
        return v->toText();
    return std::nullopt;
}
} // namespace

VersionManifest VersionManifest::fromJson(const JsonReader &r) {
    VersionManifest m;
    // The struct's own initial value is passed as the fallback, so the defaults are written in one
    // place.
    m.latest = r.text("latest", m.latest);
    m.minSupported = r.text("minSupported", m.minSupported);
    m.updateUrl = r.text("updateUrl", m.updateUrl);
    (void)r.textOpt("releasedAt");
    m.androidUpdateUrl = looseText(r, "androidUpdateUrl");
    m.iosUpdateUrl = looseText(r, "iosUpdateUrl");
    // Notes that are not an object leave the list empty, and an entry that is not a string is
    // skipped alone: {"en": "Fixes", "es": 3} keeps the English.
    if (const auto notes = r.value("notes"); notes && notes->isObject()) {
        for (const auto &[lang, text] : notes->members()) {
            if (text.isString())
                m.notes.append({lang, text.toText()});
        }
    }
    return m;
}

QString VersionManifest::notesFor(const QString &language) const {
    // The wanted languages form the outer loop, so preference beats the server's order: asking for
    // "fr" with es listed before en gives English.
    for (const QString &want : {language, QStringLiteral("en"), QStringLiteral("es")}) {
        for (const auto &[lang, text] : notes) {
            if (lang == want)
                return text;
        }
    }
    return notes.isEmpty() ? QString() : notes.first().second;
}

AboutInfo AboutInfo::fromJson(const JsonReader &r) {
    AboutInfo a;
    // The two blocks are read independently, so a card without a company can still carry the
    // latest version.
    if (const auto c = r.objectOpt("company")) {
        a.name = c->trimmed("name");
        a.ruc = c->trimmed("ruc");
        a.ceo = c->trimmed("ceo");
        a.phone = c->trimmed("phone");
        a.email = c->trimmed("email");
        a.address = c->trimmed("address");
        a.website = c->trimmed("website");
    }
    if (const auto v = r.objectOpt("version"))
        a.latest = v->trimmed("latest");
    return a;
}

#pragma once

// What the pages behind a public link (a quote, a receipt) share: their look,
// their frame and the headers that fence them.

#include <QString>

namespace standin {

class ApiReply;
class ApiRequest;

namespace public_page {

// The style sheet of every public page: cards, tables, banners and buttons.
extern const char *const kStyle;

// A whole page in the given language ("es", "en"); body goes inside <main>
// as it is, so every stored text in it must already be escaped.
QString document(const QString &lang, const QString &title, const QString &body);

// Answers with the page. Stored texts are escaped; the policy is a second
// fence: no script, no frames, and the token in the address never leaves as a
// referrer.
void send(ApiReply &rp, const QString &page, int status = 200);

// A public link has no signed-in caller: it asks for English with "?lang=en";
// anything else is Spanish.
bool englishAsked(const ApiRequest &rq);

// A book's pages for its customers (its catalogue and the order form behind
// it): "?lang=en" or "?lang=es" as asked; without it, a US book's pages are in
// English, any other's in Spanish.
bool englishFor(const ApiRequest &rq, const QString &bookCountry);
// "en" or "es", as a page's lang attribute and a link's "?lang=" carry it.
QString langCode(bool english);

} // namespace public_page
} // namespace standin

#pragma once

#include "api/result.h"

#include <QString>
#include <QStringList>

// The sentence a screen shows for a failed call: the no-connection text when
// offline, the text of a known server code, the server's message otherwise,
// and a generic apology for anything that is not an ApiException. A refusal
// whose message is a code the app does not know, or empty, reads as the
// general sentence of its status ("This record no longer exists…" for a
// 404): the user never reads a bare code.
// Spanish for "es", English for any other language.
QString errorText(const CallError &error, const QString &languageCode);
// In the current interface language.
QString errorText(const CallError &error);
// The failure's own words, for the screens that show them rather than
// errorText's apology: a refusal reads as errorText reads it (the server's
// sentence, or its code worded), any other error as its own detail.
QString failureText(const CallError &error);
// The no-connection sentence alone: a line that keeps room for what a
// failed call may say measures itself by it.
QString offlineText(const QString &languageCode);
QString offlineText();
// Every sentence errorText gives a refusal that brings no sentence of its
// own (the no-connection text, the general ones), with those of these known
// server codes: the room a refusal line keeps is measured by them.
QStringList refusalTexts(const QStringList &codes, const QString &languageCode);
QStringList refusalTexts(const QStringList &codes = {});

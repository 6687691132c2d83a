#pragma once

#include <QStringList>

class TextLabel;

// A refusal line stands over what the user just clicked (a Save, a Charge,
// the list of a failed reload): it keeps from the start the room of the
// tallest text it can show, so that no refusal moves the button or the
// fields under the pointer. That is the screen's own refusals (own), the
// sentences of the server codes the call can be refused with that the app
// words itself (codes, see errorText), the no-connection sentence and the
// general sentences of errorText, and a sentence the server words itself,
// as long as the ones it words. Called where the line's text is set: the
// texts follow the language.
void keepRefusalRoom(TextLabel *line, const QStringList &own = {}, const QStringList &codes = {});

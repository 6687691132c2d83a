#include "shell/refusal_room.h"

#include "api/error_text.h"
#include "ui/kit/text_label.h"

namespace {
// What the server words for a refusal names what stands in the way (a plate
// and what is left of it, the sale to cancel first): a sentence or two, some
// 120 characters. The line keeps the room of one that long at its width,
// written in words of a letter a little wider than most.
constexpr int kServerWordedChars = 120;

QString serverWorded() {
    const QString word = QStringLiteral("nnnnnn ");
    return word.repeated(kServerWordedChars / word.size()).trimmed();
}
} // namespace

void keepRefusalRoom(TextLabel *line, const QStringList &own, const QStringList &codes) {
    line->keepRoomFor(own + refusalTexts(codes) + QStringList{serverWorded()});
}

/*
 * Passes each feedback request to one process-wide sink, which setSink replaces; while that sink
 * is empty, a request does nothing.
 */
#include "platform/haptics.h"

namespace Haptics {
namespace {
Sink &sink() {
    static Sink s;
    return s;
}
void emitKind(Kind kind) {
    if (const Sink &s = sink())
        s(kind);
}
} // namespace

void selectionClick() { emitKind(Kind::SelectionClick); }
void light() { emitKind(Kind::Light); }
void medium() { emitKind(Kind::Medium); }
void heavy() { emitKind(Kind::Heavy); }
void setSink(Sink s) { sink() = std::move(s); }

} // namespace Haptics

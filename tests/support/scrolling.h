#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScrollBar>
#include <QTest>

// Scrolls a list to its end the way a user drags it there, again after each
// pass of events: rows laid out late (a busy machine, a font or picture
// arriving) make the list taller after the first scroll and leave it short of
// the end, where no further page would be asked for. True once `done` holds.
template <typename Done>
bool scrollToEndUntil(QScrollBar *bar, Done done, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        bar->setValue(bar->maximum());
        QTest::qWait(20);
    }
    return true;
}

#pragma once

#include <QString>

class QWidget;

// The floating dark bar at the bottom of the window that carries an error's
// sentence or a short confirmation. A new one replaces the one showing.
class SnackBar {
public:
    static void show(QWidget *context, const QString &message, int durationMs = 4000);
    // In turn: once the bar on view has gone by itself (at once when none
    // shows), so a warning still being read is not replaced by what follows
    // it. Nothing shows if context is gone by then.
    static void showNext(QWidget *context, const QString &message, int durationMs = 4000);
};

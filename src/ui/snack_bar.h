#pragma once

#include <QString>

class QWidget;

// The floating dark bar at the bottom of the window that carries an error's
// sentence or a short confirmation. A new one replaces the one showing.
class SnackBar {
public:
    static void show(QWidget *context, const QString &message, int durationMs = 4000);
};

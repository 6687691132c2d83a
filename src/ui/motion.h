#pragma once

// Durations of the app's small animations. Tests switch motion off so that
// sheets and toasts reach their final state at once.
namespace Motion {
bool enabled();
void setEnabled(bool enabled);
// The duration to use: ms, or 0 while motion is off.
int ms(int durationMs);
} // namespace Motion

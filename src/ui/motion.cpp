/*
 * Keeps one switch, on at start, that turns requested durations into 0.
 */
#include "ui/motion.h"

namespace {
bool s_enabled = true;
}

namespace Motion {
bool enabled() { return s_enabled; }
void setEnabled(bool enabled) { s_enabled = enabled; }
int ms(int durationMs) { return s_enabled ? durationMs : 0; }
} // namespace Motion

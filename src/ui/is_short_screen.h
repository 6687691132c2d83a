#pragma once

class QWidget;

// Windows lower than this many logical pixels tighten their spacing.
inline constexpr int kShortScreenHeight = 520;

// Whether the window that holds widget is short (below 520 pixels high).
bool isShortScreen(const QWidget *widget);

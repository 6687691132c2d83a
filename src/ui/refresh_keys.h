#pragma once

#include <functional>

class QWidget;

// The desktop's stand-in for pulling a list down: F5 and Ctrl+R run `refresh`
// while the focus is anywhere inside `page`.
void addRefreshKeys(QWidget *page, std::function<void()> refresh);

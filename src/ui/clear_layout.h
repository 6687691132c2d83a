#pragma once

class QLayout;

// Empties a layout a view fills again on each drawing (cards, rows): each
// widget leaves the window at once, so nothing finds it twice, and is deleted
// once the event that led here is over (it may be the button clicked).
void clearLayout(QLayout *layout);

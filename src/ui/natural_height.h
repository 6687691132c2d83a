#pragma once

class QWidget;

// The height a widget wants at the given width: its own height-for-width,
// else its layout's, else its size hint. Sheets use it to size themselves to
// their content before they are laid out.
int naturalHeight(const QWidget *w, int width);

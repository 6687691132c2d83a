#pragma once

class QWidget;

namespace WindowSurface {

// Makes a shown window's backing store at the window's size now and has the
// kernel map all of its pages in one call. The first frame writes every
// pixel of it; left to itself, that write takes one page fault per 4 KB,
// about 900 for a 1152 x 800 window, and each is dear on a virtual machine.
// Does nothing where the store is not a plain image or the kernel cannot
// populate (before Linux 5.14); the frame is painted the same either way.
// True when the pages were mapped.
bool prefault(QWidget *window);

// The same, with the pages mapped on a pool thread while this one goes on
// (to map the window, build what it shows): the store is made here, at once.
// True when the store was made and its pages are being mapped.
bool prefaultAside(QWidget *window);

} // namespace WindowSurface

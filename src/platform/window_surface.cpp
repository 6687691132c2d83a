#include "platform/window_surface.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

bool WindowSurface::prefault(QWidget *window) {
    QBackingStore *store = window ? window->backingStore() : nullptr;
    if (!store || window->size().isEmpty())
        return false;
    // The repaint that follows finds the store at the window's size already
    // and paints into this same image.
    store->resize(window->size());
    const auto *image = dynamic_cast<const QImage *>(store->paintDevice());
    if (!image || image->isNull())
        return false;
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr first = quintptr(image->constBits()) & ~(page - 1);
    const quintptr end = quintptr(image->constBits()) + quintptr(image->sizeInBytes());
    // Populating only maps pages; what is in them stays as it is.
    return madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE) == 0;
}

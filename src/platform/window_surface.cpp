#include "platform/window_surface.h"

#include <QBackingStore>
#include <QImage>
#include <QThreadPool>
#include <QWidget>

#include <optional>

#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

struct Pages {
    void *first = nullptr;
    size_t length = 0;
};

// The store at the window's size, and the whole pages its image lies in.
std::optional<Pages> surfacePages(QWidget *window) {
    QBackingStore *store = window ? window->backingStore() : nullptr;
    if (!store || window->size().isEmpty())
        return std::nullopt;
    // The repaint that follows finds the store at the window's size already
    // and paints into this same image.
    store->resize(window->size());
    const auto *image = dynamic_cast<const QImage *>(store->paintDevice());
    if (!image || image->isNull())
        return std::nullopt;
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr first = quintptr(image->constBits()) & ~(page - 1);
    const quintptr end = quintptr(image->constBits()) + quintptr(image->sizeInBytes());
    return Pages{reinterpret_cast<void *>(first), size_t(end - first)};
}

// Populating only maps pages; what is in them stays as it is. Should the
// store go meanwhile, the call fails or maps pages nobody reads: harmless.
bool populate(const Pages &pages) { return madvise(pages.first, pages.length, MADV_POPULATE_WRITE) == 0; }

} // namespace

bool WindowSurface::prefault(QWidget *window) {
    const std::optional<Pages> pages = surfacePages(window);
    return pages && populate(*pages);
}

bool WindowSurface::prefaultAside(QWidget *window) {
    const std::optional<Pages> pages = surfacePages(window);
    if (!pages)
        return false;
    QThreadPool::globalInstance()->start([pages = *pages] { populate(pages); });
    return true;
}

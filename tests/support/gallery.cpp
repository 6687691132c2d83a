#include "gallery.h"

#include "ui/app_frame.h"
#include "ui/kit/button.h"
#include "ui/kit/chip_bar.h"
#include "ui/motion.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/toast.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <algorithm>

namespace Gallery {

namespace {

QString describe(const QWidget *w) {
    const QString name = w->objectName();
    return QString::fromLatin1(w->metaObject()->className()) + (name.isEmpty() ? QString() : u'#' + name);
}

// The directions in which p, a scroll area's viewport, lets its content run
// past its edges: an area that turns one scroll bar off does not scroll that
// way (its content is meant to fit); one that turns both off is a strip moved
// by wheel or drag, and scrolls either way. None for any other widget.
Qt::Orientations viewportScrolls(const QWidget *p) {
    auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
    if (!area || area->viewport() != p)
        return {};
    const bool across = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    const bool down = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    Qt::Orientations free;
    if (across || !down)
        free |= Qt::Horizontal;
    if (down || !across)
        free |= Qt::Vertical;
    return free;
}

// The directions in which a widget may lie past the window because a scroll
// area around it scrolls that way.
Qt::Orientations scrollsAlong(const QWidget *w, const QWidget *frame) {
    Qt::Orientations free;
    for (const QWidget *p = w->parentWidget(); p && p != frame; p = p->parentWidget())
        free |= viewportScrolls(p);
    return free;
}

// Edges a text must not run past: the window's, a sheet's, popover's or
// dialog's panel, and a row of chips.
bool isEdge(const QWidget *p, const QWidget *frame) {
    return p == frame || p->objectName() == u"sheetPanel" || p->objectName() == u"dialogPanel" ||
           qobject_cast<const ChipBar *>(p);
}

bool isViewport(const QWidget *p) {
    auto *area = qobject_cast<const QAbstractScrollArea *>(p->parentWidget());
    return area && area->viewport() == p;
}

// The edge that cuts w off, on the way up to the window. A scroll area's
// viewport lets w run past it along the way it scrolls, and is an edge along
// the way it does not (a page that only scrolls down hides what runs past its
// sides for good); past it, only the part of w it shows goes on up. Null when
// w shows whole.
const QWidget *cutBy(const QWidget *w, const QWidget *frame) {
    QRect r = w->rect();
    const QWidget *child = w;
    for (const QWidget *p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
        r.translate(child->pos());
        const QRect bounds = p->rect();
        if (isEdge(p, frame) && !bounds.contains(r))
            return p;
        const Qt::Orientations free = viewportScrolls(p);
        if (isViewport(p)) {
            const bool pastSides = r.left() < bounds.left() || r.right() > bounds.right();
            const bool pastEnds = r.top() < bounds.top() || r.bottom() > bounds.bottom();
            if ((pastSides && !free.testFlag(Qt::Horizontal)) || (pastEnds && !free.testFlag(Qt::Vertical)))
                return p;
        }
        if (free.testFlag(Qt::Horizontal)) {
            r.setLeft(qMax(r.left(), bounds.left()));
            r.setRight(qMin(r.right(), bounds.right()));
        }
        if (free.testFlag(Qt::Vertical)) {
            r.setTop(qMax(r.top(), bounds.top()));
            r.setBottom(qMin(r.bottom(), bounds.bottom()));
        }
        if (r.isEmpty() || p == frame)
            return nullptr;
    }
    return nullptr;
}

// Whether r lies within window along every direction that does not scroll.
bool within(const QRect &window, const QRect &r, Qt::Orientations free) {
    const bool across = free.testFlag(Qt::Horizontal) || (r.left() >= window.left() && r.right() <= window.right());
    const bool down = free.testFlag(Qt::Vertical) || (r.top() >= window.top() && r.bottom() <= window.bottom());
    return across && down;
}

// The texts a widget shows to the user.
QStringList textsOf(const QWidget *w) {
    QStringList out;
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        if (Qt::mightBeRichText(l->text()) && l->textFormat() != Qt::PlainText) {
            QTextDocument doc;
            doc.setHtml(l->text());
            out << doc.toPlainText();
        } else {
            out << l->text();
        }
    }
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        out << b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        out << e->text() << e->placeholderText();
    if (auto *e = qobject_cast<const QPlainTextEdit *>(w))
        out << e->toPlainText() << e->placeholderText();
    out << w->accessibleName();
    out.removeAll(QString());
    return out;
}

// A label that does not wrap, narrower than its text needs, cuts it short
// (labels that elide set the shortened text themselves). Buttons are checked
// apart, below.
bool squeezed(const QWidget *w) {
    const auto *label = qobject_cast<const QLabel *>(w);
    return label && !label->text().isEmpty() && !label->wordWrap() && w->width() < w->sizeHint().width();
}

// What the window fails to show: the top route hidden or reaching past the
// window, a widget of a page that does not scroll cut off by its edge, or an
// expected text on no widget that is visible inside it.
QStringList problemsOf(const QWidget *frame, const QWidget *route, const QStringList &texts) {
    QStringList problems;
    const QRect window = frame->rect();
    if (!frame->isVisible())
        return {QStringLiteral("the window is not shown")};
    if (!route || !route->isVisible())
        return {QStringLiteral("no route is shown")};
    const QRect routeRect(route->mapTo(frame, QPoint(0, 0)), route->size());
    if (routeRect.isEmpty() || !within(window, routeRect, scrollsAlong(route, frame)))
        problems << QStringLiteral("%1 at %2,%3 %4x%5 is not within the %6x%7 window")
                        .arg(describe(route))
                        .arg(routeRect.x()).arg(routeRect.y()).arg(routeRect.width()).arg(routeRect.height())
                        .arg(window.width()).arg(window.height());
    // Text cut off by the window's edge, or by the edge of a panel, popover,
    // dialog or row of chips it sits in.
    for (const QWidget *w : route->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->isWindow() || textsOf(w).isEmpty())
            continue;
        const QWidget *edge = cutBy(w, frame);
        if (!edge)
            continue;
        const QRect r(w->mapTo(frame, QPoint(0, 0)), w->size());
        problems << (edge == frame ? QStringLiteral("%1 (\"%2\") at %3,%4 %5x%6 is cut off by the %7x%8 window")
                                         .arg(describe(w), textsOf(w).constFirst().left(40))
                                         .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                         .arg(window.width()).arg(window.height())
                                   : QStringLiteral("%1 (\"%2\") at %3,%4 %5x%6 is cut off by the edge of %7")
                                         .arg(describe(w), textsOf(w).constFirst().left(40))
                                         .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                         .arg(isViewport(edge) ? describe(edge->parentWidget()) : describe(edge)));
    }
    // A menu is a window of its own: it may run past the app's window, where
    // the desktop shows it cut or on another screen's edge.
    const QRect onScreen(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<const QMenu *>(top);
        if (!menu || !menu->isVisible())
            continue;
        const QRect r = menu->geometry();
        if (!onScreen.contains(r))
            problems << QStringLiteral("%1 at %2,%3 %4x%5 runs past the window at %6,%7 %8x%9")
                            .arg(describe(menu))
                            .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                            .arg(onScreen.x()).arg(onScreen.y()).arg(onScreen.width()).arg(onScreen.height());
    }
    const QList<QWidget *> all = frame->findChildren<QWidget *>();
    // A push button draws its caption unelided: narrower than it asks, it cuts
    // it, whatever layer it is on. (Controls that paint their own caption
    // elide it, and are left out.)
    for (const QWidget *w : all) {
        auto *b = qobject_cast<const QPushButton *>(w);
        const bool drawnByQt = b && (b->metaObject() == &QPushButton::staticMetaObject || qobject_cast<const Button *>(b));
        if (drawnByQt && b->isVisible() && !b->text().isEmpty() && b->width() < b->sizeHint().width())
            problems << QStringLiteral("%1 (\"%2\") is %3 wide, its caption needs %4")
                            .arg(describe(w), b->text().left(40)).arg(b->width()).arg(b->sizeHint().width());
    }
    for (const QWidget *w : all) {
        if (w->isVisible() && !w->visibleRegion().isEmpty() && squeezed(w))
            problems << QStringLiteral("%1 (\"%2\") is %3 wide, too narrow for its text (%4)")
                            .arg(describe(w), textsOf(w).value(0).left(40))
                            .arg(w->width())
                            .arg(w->sizeHint().width());
    }
    // A widget that paints its own words (the tour's phone pictures) names
    // the ones it had to cut short in its "cutTexts" property.
    for (const QWidget *w : all) {
        const QStringList cut = w->property("cutTexts").toStringList();
        if (!cut.isEmpty() && w->isVisible() && !w->visibleRegion().isEmpty())
            problems << QStringLiteral("%1 cuts short \"%2\"").arg(describe(w), cut.join(QStringLiteral("\", \"")));
    }
    for (const QString &text : texts) {
        const bool shown = std::any_of(all.begin(), all.end(), [&](const QWidget *w) {
            if (!w->isVisible() || w->visibleRegion().isEmpty())
                return false;
            const QStringList own = textsOf(w);
            return std::any_of(own.begin(), own.end(), [&](const QString &t) { return t.contains(text); });
        });
        if (!shown)
            problems << QStringLiteral("\"%1\" is on no visible widget").arg(text);
    }
    return problems;
}

} // namespace

void installTheme() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    Motion::setEnabled(false);
    Theme::instance().install(qApp);
}

QString outputDir() {
    QString dir = qEnvironmentVariable("TARVIK_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("tarvik-gallery"));
    QDir().mkpath(dir);
    return dir;
}

Window::Window(QSize size) : m_frame(new AppFrame) {
    installTheme();
    m_frame->resize(size);
    m_frame->show();
    if (!Navigator::root())
        Navigator::setRoot(m_frame->navigator());
}

Window::~Window() {
    if (Navigator::root() == m_frame->navigator())
        Navigator::setRoot(nullptr);
    delete m_frame;
}

Navigator *Window::navigator() const { return m_frame->navigator(); }

QString Window::toastText() const {
    // The newest shows on top of any still leaving.
    QString shown;
    for (Toast *t : navigator()->window()->findChildren<Toast *>())
        if (t->isVisible())
            shown = t->message();
    return shown;
}

void Window::show(QWidget *page) { navigator()->replaceAll(page); }

void Window::settle() {
    // Two rounds: layouts posted while the first round settles need another pass.
    for (int i = 0; i < 2; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(20);
    }
}

Picture Window::save(const QString &name, const QStringList &texts) {
    settle();
    // Grabbed first: a widget that paints its own words tells what it cut as it paints.
    const QPixmap grabbed = m_frame->grab();
    Picture picture{QDir(outputDir()).filePath(name + QStringLiteral(".png")), m_frame->size(),
                    problemsOf(m_frame, navigator()->topRoute(), texts)};
    if (!grabbed.save(picture.path))
        picture.problems << QStringLiteral("not written");
    return picture;
}

QList<Picture> Window::saveAtEachSize(const QString &name, const QStringList &texts) {
    const QSize own = m_frame->size();
    QList<Picture> pictures;
    for (const QSize size : kWindowSizes) {
        m_frame->resize(size);
        pictures << save(QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height()), texts);
    }
    m_frame->resize(own);
    QApplication::processEvents();
    return pictures;
}

Picture save(QWidget *page, const QString &name, QSize size, const QStringList &texts) {
    Window window(size);
    window.show(page);
    return window.save(name, texts);
}

QMap<QString, QRect> places(const QWidget *window, const QStringList &names) {
    QMap<QString, QRect> out;
    for (const QString &name : names) {
        const QList<QWidget *> found = window->findChildren<QWidget *>(name);
        int n = 0;
        for (const QWidget *w : found) {
            if (!w->isVisible())
                continue;
            out.insert(n == 0 ? name : name + u'#' + QString::number(n), QRect(w->mapTo(window, QPoint()), w->size()));
            ++n;
        }
    }
    return out;
}

void verify(const Picture &picture) {
    const QString name = QFileInfo(picture.path).fileName();
    QVERIFY2(picture.problems.isEmpty(), qPrintable(name + QStringLiteral(": ") + picture.problems.join(QStringLiteral("; "))));
    const QImage image(picture.path);
    QVERIFY2(!image.isNull(), qPrintable(name));
    QCOMPARE(image.size() / image.devicePixelRatio(), picture.size);
}

} // namespace Gallery

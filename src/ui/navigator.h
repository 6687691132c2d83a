#pragma once

#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QStackedWidget;
class ModalLayer;

// How a bottom sheet sits over the page.
struct SheetOptions {
    bool dismissible = true;     // a tap on the scrim or Escape closes it with no result
    bool scrollable = true;      // content taller than the room left scrolls inside the sheet
    bool handle = true;          // the grab handle above the content
    int maxWidth = 640;          // centred on wide windows
    double maxHeightFraction = 0.9;
    // What the sheet came from, in window coordinates: on a window wider than
    // the sheet, the sheet sits under it instead of in the middle.
    std::optional<QRect> anchor;
};

// The app's one navigator: a stack of routes, each a full page or a modal
// overlay (bottom sheet or dialog) drawn over the page beneath. A route closes
// with a result (an invalid QVariant for "nothing") that goes to the callback
// given when it was opened; the callback is dropped when its context object
// is gone, so a screen that closed meanwhile never hears of it.
class Navigator : public QWidget {
    Q_OBJECT
public:
    using ResultFn = std::function<void(const QVariant &result)>;

    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The global access point of the root view, the update prompt and the
    // share intake; null until the shell has built the root view.
    static Navigator *root();
    static void setRoot(Navigator *navigator);
    // The navigator that holds widget, or the root one.
    static Navigator *of(const QWidget *widget);

    void push(QWidget *page, QObject *context = nullptr, ResultFn done = {});
    // Removes every route (their callbacks are dropped) and shows page alone.
    void replaceAll(QWidget *page);
    // page takes the place of the topmost page; the routes below stay.
    void replaceTop(QWidget *page);

    // Closes the topmost route with result; the only page left never closes.
    bool pop(const QVariant &result = {});
    // Closes the route that holds widget (and every route above it, with no
    // result) and hands result to whoever opened it. False when widget is in
    // no route, or is the only page.
    bool finish(const QWidget *widget, const QVariant &result = {});
    // Closes only the route that holds widget; routes above it stay.
    bool removeRoute(const QWidget *widget, const QVariant &result = {});

    bool canPop() const { return m_routes.size() > 1; }
    int depth() const { return int(m_routes.size()); }
    // Index of the route holding widget, -1 when none.
    int routeIndexOf(const QWidget *widget) const;
    QWidget *currentPage() const;
    // The topmost route's widget: a page, or the content of a sheet or dialog.
    QWidget *topRoute() const;

    void showSheet(QWidget *content, QObject *context = nullptr, ResultFn done = {},
                   const SheetOptions &options = {});
    void showDialog(QWidget *content, QObject *context = nullptr, ResultFn done = {}, bool dismissible = true);

    // Toasts and snack bars: children of the navigator kept above every route.
    void addFloating(QWidget *widget);

signals:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Route {
        QPointer<QWidget> widget;
        ModalLayer *layer = nullptr;  // null for a page
        QPointer<QObject> context;
        bool hasContext = false;
        ResultFn done;
    };

    void addRoute(QWidget *widget, ModalLayer *layer, QObject *context, ResultFn done);
    void closeRoutes(std::vector<Route> removed, const QVariant &result);
    void removeRouteWidget(Route &route);
    void updateVisibility();
    void raiseFloating();

    QStackedWidget *m_stack;
    std::vector<Route> m_routes;
    QList<QPointer<QWidget>> m_floating;
};

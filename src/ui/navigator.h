#pragma once

#include "ui/leave_guard.h"

#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QStackedWidget;
class ModalLayer;

// How a sheet sits over the page. Below kWideWindow it is a bottom sheet; on
// a wider window it is a centred card, or, when it has an anchor (a menu or a
// short choice), a popover that drops down from the control that opened it.
struct SheetOptions {
    bool dismissible = true; // a click outside it or Escape closes it with no result
    bool scrollable = true;  // content taller than the room left scrolls inside the sheet
    bool handle = true;      // the grab handle above the content (bottom sheets only)
    int maxWidth = 640;
    double maxHeightFraction = 0.9;
    // What the sheet came from: the control is followed as the window
    // changes; the rectangle (window coordinates) serves when there is no control.
    QPointer<QWidget> anchorWidget;
    std::optional<QRect> anchor;
    int popoverWidth = 380;

    // The options of a menu or short choice opened by control.
    static SheetOptions menuFrom(QWidget *control) {
        SheetOptions options;
        options.anchorWidget = control;
        return options;
    }
    bool anchored() const { return anchorWidget || anchor; }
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
    // What becomes of the replaced page's caller: Drop closes it without a
    // word; Keep hands it to page, so it hears page's result when page closes.
    enum class Handover { Drop, Keep };
    // page takes the place of the topmost page; the routes below stay.
    void replaceTop(QWidget *page, Handover handover = Handover::Drop);

    // Closes the topmost route with result; the only page left never closes.
    bool pop(const QVariant &result = {});
    // Closes the route that holds widget (and every route above it, with no
    // result) and hands result to whoever opened it. False when widget is in
    // no route, or is the only page.
    bool finish(const QWidget *widget, const QVariant &result = {});
    // Closes only the route that holds widget; routes above it stay.
    bool removeRoute(const QWidget *widget, const QVariant &result = {});

    // What the route holding widget shows changed while it was open (a sale,
    // a payment, a status set from it or from a route above it). That route
    // and every page under it then close with true where they would close
    // with nothing (their back button) or false, so each opener reads its
    // figures again; a typed result is handed on as it is.
    static void markChanged(const QWidget *widget);
    static bool hasChanged(const QWidget *widget);

    bool canPop() const { return m_routes.size() > 1; }
    int depth() const { return int(m_routes.size()); }
    // Index of the route holding widget, -1 when none.
    int routeIndexOf(const QWidget *widget) const;
    QWidget *currentPage() const;
    // The topmost route's widget: a page, or the content of a sheet or dialog.
    QWidget *topRoute() const;

    void showSheet(QWidget *content, QObject *context = nullptr, ResultFn done = {}, const SheetOptions &options = {});
    void showDialog(QWidget *content, QObject *context = nullptr, ResultFn done = {}, bool dismissible = true);

    // Toasts and snack bars: children of the navigator kept above every route.
    void addFloating(QWidget *widget);

    // What the back arrow of the top page does (Escape, Alt+Left): presses
    // its back button when it shows one. False when there is nothing to leave.
    bool back();
    // Names button as its page's back arrow (the top bar's is already).
    static void markBack(QWidget *button);

    // Guards form (a page, or a sheet's or dialog's content) against losing
    // typed input to a back action; question gives its words when it asks.
    static LeaveGuard *guardLeave(QWidget *form, std::function<LeaveQuestion()> question);
    // Leaves the route that holds widget as a back action does (the back
    // arrow, Escape, a click outside a sheet): when a form in that route holds
    // unsaved input it asks first, and closes the route with result only on
    // "Discard". Saving closes with finish(), which never asks.
    void leave(const QWidget *widget, const QVariant &result = {});
    // Closing the whole window: when any route holds unsaved input, asks once,
    // with the question of the topmost such route, and runs close only on
    // "Discard"; true while that question stands (the window stays). False
    // when nothing would be lost, and the window may close at once.
    bool askBeforeClosing(QObject *context, std::function<void()> close);
    // Whether closing the window now would ask: a route holds unsaved input,
    // or the question stands already.
    bool wouldAskBeforeClosing() const;

    // Takes the keyboard focus off the field of widget's route that holds it
    // (on a phone, to close the keyboard) but keeps it in that route, so that
    // Escape and Enter still reach the route and its guard.
    static void takeFocusFromField(const QWidget *widget);

    // From this width a window is a desktop's: popovers and cards, two panes.
    static constexpr int kWideWindow = 600;

signals:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Route {
        QPointer<QWidget> widget;
        ModalLayer *layer = nullptr; // null for a page
        QPointer<QObject> context;
        bool hasContext = false;
        ResultFn done;
        // Where the focus was when a route opened above this one; it goes back there.
        QPointer<QWidget> focus;
        bool changed = false;
    };

    void addRoute(QWidget *widget, ModalLayer *layer, QObject *context, ResultFn done);
    void closeRoutes(std::vector<Route> removed, const QVariant &result);
    void removeRouteWidget(Route &route);
    void updateVisibility();
    void raiseFloating();
    void rememberFocus();
    void focusTop();
    // The widget that holds the route's focus when no field of it has it.
    static QWidget *focusHolder(const Route &route);
    // Asks guard's question over from; discard runs only on "Discard".
    void askToDiscard(QWidget *from, const LeaveGuard &guard, QObject *context, std::function<void()> discard);

    QStackedWidget *m_stack;
    std::vector<Route> m_routes;
    QList<QPointer<QWidget>> m_floating;
    // The question a leave or a close is asking now: a second one waits for its answer.
    QPointer<QWidget> m_leaveQuestion;
};

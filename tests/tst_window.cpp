// The app as a desktop app: where its window opens, how sheets sit on a wide
// window, and what the keyboard does, driven on real widgets.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/leave_question.h"
#include "support/screen_host.h"
#include "support/server_fixture.h"
#include "support/window_input.h"

#include "core/preferences.h"
#include "platform/window_surface.h"
#include "screens/books/create_issue_to_track_dialog.h"
#include "screens/books/issue_to_track_settings_screen.h"
#include "screens/ledger/add_transaction_screen.h"
#include "screens/ledger/category_picker_sheet.h"
#include "screens/ledger/edit_transaction_screen.h"
#include "screens/products/product_editor.h"
#include "screens/tickets/ticket_sell_screen.h"
#include "shell/ai_draft_sheet.h"
#include "shell/window_placement.h"
#include "ui/app_frame.h"
#include "ui/confirm_dialog.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/choice_tile.h"
#include "ui/kit/field_button.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/list_row.h"
#include "ui/kit/page.h"
#include "ui/kit/pill.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_field.h"
#include "ui/modal_layer.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/search_sort_bar.h"

#include <QApplication>
#include <QBackingStore>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

// Drives the app's window, navigator, sheets and kit controls through Qt Test and measures what
// the user would meet: geometry, focus, route depth and the values handed to callbacks. Most tests
// follow one pattern: build a gallery window, show or push a page, let the layouts run, send
// input, then compare. The layout step matters, because geometry and focus are read straight after
// it. The screens share one signed-in session on one local server, set up before the first test.
// The declaration here lets the presentation enum travel in a QVariant, which a test data column
// needs.
Q_DECLARE_METATYPE(ModalLayer::Presentation)

namespace {

// The application has a focus widget only while one of its windows is active. When there is none,
// the window's own remembered focus child stands in, so the tests also work in a window the
// platform has not activated. The result can be null, and the first branch does not check that the
// widget lies under the one passed in.
QWidget *focused(QWidget *inside) {
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus : inside->window()->focusWidget();
}

// Where w sits in another widget of its window.
QRect rectIn(const QWidget *target, const QWidget *w) {
    // mapTo and mapFrom work along a chain of parents, so the position goes up to the window first
    // and then down into the target. That lets two widgets in different branches be compared. Both
    // must be in the same window, or the two steps use different origins.
    return QRect(target->mapFrom(target->window(), w->mapTo(w->window(), QPoint(0, 0))), w->size());
}

// Children are listed in stacking order, so the last direct child layer is the one on top. It
// returns null when no layer is open, which callers check before use where that can happen.
ModalLayer *topLayer(Navigator *nav) {
    const QList<ModalLayer *> layers = nav->findChildren<ModalLayer *>(Qt::FindDirectChildrenOnly);
    return layers.isEmpty() ? nullptr : layers.last();
}

// A page with a menu button in its top right corner, as the home screen's header has.
struct MenuPage {
    // The button's initialiser uses the page as its parent, so the page must stay declared first.
    // This struct never deletes the page; each test hands it to its gallery window.
    QWidget *page = new QWidget;
    QPushButton *button = new QPushButton(QStringLiteral("…"), page);
    MenuPage() {
        page->setObjectName(QStringLiteral("menuPage"));
        button->setObjectName(QStringLiteral("menuButton"));
        auto *column = new QVBoxLayout(page);
        auto *row = new QHBoxLayout;
        // The stretch takes up the free width and pushes the button to the right end, which the
        // popover checks rely on when they compare right edges.
        row->addStretch(1);
        row->addWidget(button);
        column->addLayout(row);
        column->addStretch(1);
    }
};

// The position in this list is the index a pick reports, so "about" is 1. The keyboard test also
// expects the fourth value of each entry as the object name of its row, so reordering or renaming
// entries changes what that test must expect.
const QList<SheetOption> kOptions = {
    {QStringLiteral("person"), QStringLiteral("Perfil"), {}, QStringLiteral("profile")},
    {QStringLiteral("info"), QStringLiteral("Acerca de"), {}, QStringLiteral("about")},
    {QStringLiteral("logout"), QStringLiteral("Cerrar sesión"), {}, QStringLiteral("signOut"), true},
};

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once per row of
// the slot with the same name plus "_data". The server is a member so that it outlives every test
// that talks to it.
class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerFixture> m_server;

private slots:
    // Isolation comes first, before anything else of the session is touched. The account is
    // created on the fresh server and then signed in with its own credentials; if that check
    // fails, Qt Test runs none of the tests that follow.
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        m_server = std::make_unique<ServerFixture>();
        const auto account = m_server->signUp();
        QVERIFY(AppSession::signIn(*m_server, account.email, account.password));
    }

    // The window opens where the last run left it, and in the middle of the screen the first time or when that place is gone.
    void windowPlacement_data() {
        QTest::addColumn<QRect>("saved"); // an invalid one: nothing kept yet
        QTest::addColumn<QRect>("expected");
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The expected place is computed in whole pixels, as QRect does it. On a 1920 × 1080
        // screen at 0,0 the centre is 959,539, so a 1200 × 800 window lands at 360,140.
        auto centred = [&screen](QSize size) {
            QRect r(QPoint(0, 0), size);
            r.moveCenter(screen.center());
            return r;
        };
        // About 1200 × 800, never more than 90 % of the screen.
        const QSize first(qMin(1200, screen.width() * 9 / 10), qMin(800, screen.height() * 9 / 10));
        // An invalid rectangle makes the test write no preferences at all. On a 1280 × 720 screen
        // the expected size is 1152 × 648, since nine tenths is then the smaller value in both
        // directions.
        QTest::newRow("first start") << QRect() << centred(first);
        QTest::newRow("kept") << QRect(screen.topLeft() + QPoint(20, 40), QSize(500, 400))
                              << QRect(screen.topLeft() + QPoint(20, 40), QSize(500, 400));
        // QRect's right and bottom are the last pixels inside it, so a strip of 101 × 61 pixels is
        // still visible here. That is enough for the saved place to be kept unchanged.
        QTest::newRow("edge still on screen") << QRect(screen.right() - 100, screen.bottom() - 60, 500, 400)
                                              << QRect(screen.right() - 100, screen.bottom() - 60, 500, 400);
        // The size is still usable although the place is not, so the expected window keeps 500 ×
        // 400 and only its position is replaced.
        QTest::newRow("monitor gone") << QRect(screen.right() + 3000, 40, 500, 400) << centred({500, 400});
        QTest::newRow("gone, larger than this screen")
            << QRect(-5000, -5000, screen.width() + 900, screen.height() + 700) << centred(screen.size());
    }
    // The four values are written one by one under the keys that the restore reads, in a new
    // temporary directory, so no row sees what another row saved.
    void windowPlacement() {
        QFETCH(QRect, saved);
        QFETCH(QRect, expected);
        QTemporaryDir dir;
        Preferences prefs(dir.path());
        if (saved.isValid()) {
            prefs.setInteger(QStringLiteral("window_x"), saved.x());
            prefs.setInteger(QStringLiteral("window_y"), saved.y());
            prefs.setInteger(QStringLiteral("window_width"), saved.width());
            prefs.setInteger(QStringLiteral("window_height"), saved.height());
        }
        // The window is never shown, so the geometry compared is exactly what the restore set,
        // with no window manager in between.
        QWidget window;
        WindowPlacement::restore(&window, prefs);
        QCOMPARE(window.geometry(), expected);
        QVERIFY(!(window.windowState() & Qt::WindowMaximized));
    }

    // The surface mapped ahead of the first frame (here, or on a pool thread
    // while the window shows) is the one that frame paints, whole.
    void surfaceMappedBeforeFirstFrame_data() {
        QTest::addColumn<bool>("aside");
        QTest::newRow("here") << false;
        QTest::newRow("aside") << true;
    }
    void surfaceMappedBeforeFirstFrame() {
        QFETCH(bool, aside);
        // Both functions have the same signature, so one pointer stands for either and the rest of
        // the test is the same for both rows.
        const auto prefault = aside ? &WindowSurface::prefaultAside : &WindowSurface::prefault;
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        // An unusual colour filled over the whole background makes each painted pixel
        // recognisable, so a region the first frame missed would show up in the pixel checks.
        palette.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
        window.setPalette(palette);
        window.resize(640, 480);
        // A widget has no backing store until its native window exists, so the call has to report
        // failure here. Asking for winId() then creates the native window without showing it, and
        // the same call must succeed.
        QVERIFY(!prefault(&window)); // not made yet
        window.winId();
        QVERIFY(prefault(&window));
        QCOMPARE(window.backingStore()->size(), QSize(640, 480));
        // The cast yields null unless the platform paints its windows into a QImage, and the test
        // then fails at the next check instead of reading through a wrong type.
        const auto *before = dynamic_cast<const QImage *>(window.backingStore()->paintDevice());
        QVERIFY(before);
        // constBits() leaves the image's data where it is, while bits() could detach it and return
        // a new address. The address is the test's proof that the first frame used the buffer
        // prepared earlier and not a new one.
        const uchar *bits = before->constBits();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto *after = dynamic_cast<const QImage *>(window.backingStore()->paintDevice());
        QVERIFY(after && after->constBits() == bits);
        // Being exposed does not mean the frame has been painted, so this polls for the colour. It
        // looks at the bottom right corner, the last pixel of a 640 × 480 buffer; the other
        // corners and the middle are read once after it.
        QTRY_COMPARE(after->pixelColor(639, 479), QColor(0x12, 0x34, 0x56));
        for (const QPoint &at : {QPoint(0, 0), QPoint(320, 240), QPoint(639, 0), QPoint(0, 479)})
            QCOMPARE(after->pixelColor(at), QColor(0x12, 0x34, 0x56));
        // The address is compared again because painting has happened since the first comparison,
        // and a buffer replaced during it would otherwise go unnoticed.
        QVERIFY(after && after->constBits() == bits);
    }

    // Size, place and the maximised state are written when the window closes and read back by the next run.
    void windowGeometryKept() {
        // Three runs of the app are played over one directory. Each has its own Preferences
        // object, so a later run sees what the earlier one stored and not values held in memory.
        QTemporaryDir dir;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect placed(screen.topLeft() + QPoint(60, 70), QSize(640, 480));
        {
            Preferences prefs(dir.path());
            QWidget window;
            WindowPlacement::restore(&window, prefs);
            WindowPlacement::keep(&window, prefs);
            window.show();
            // The window is placed after keep() and show(), so the stored values have to come from
            // following the window and not from what the restore had set.
            window.setGeometry(placed);
            letLayoutsRun();
            window.close();
        }
        {
            Preferences prefs(dir.path());
            QWidget window;
            WindowPlacement::restore(&window, prefs);
            QCOMPARE(window.geometry(), placed);
            WindowPlacement::keep(&window, prefs);
            window.show();
            window.showMaximized();
            // The window system may apply the maximised state with a delay, so the test waits for
            // it; closing earlier could store the state from before.
            QTRY_VERIFY(window.isMaximized());
            window.close();
        }
        Preferences prefs(dir.path());
        // Un-maximised, it goes back to the size it had.
        QCOMPARE(prefs.integer(QStringLiteral("window_width")).value_or(0), placed.width());
        // A missing key becomes 0 here, which differs from the expected x, so a value that was
        // never written fails the comparison.
        QCOMPARE(prefs.integer(QStringLiteral("window_x")).value_or(0), placed.x());
        // This window is not shown either: the restore has to set the maximised flag on the window
        // itself, ready for the first show.
        QWidget window;
        WindowPlacement::restore(&window, prefs);
        QVERIFY(window.windowState() & Qt::WindowMaximized);
    }

    // The same menu is a popover from its button, a centred card without one, a bottom sheet on a narrow window; Escape and a click outside close it with no result.
    void sheetPresentation_data() {
        // Popover, card and bottom sheet each get two rows, one closed by Escape and one by a
        // click outside. At 420 the button no longer matters: with or without it the expected
        // result is a bottom sheet.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("anchored");
        QTest::addColumn<ModalLayer::Presentation>("expected");
        QTest::addColumn<bool>("byEscape");
        using P = ModalLayer::Presentation;
        QTest::newRow("menu at 1000: popover, Escape") << 1000 << true << P::Popover << true;
        QTest::newRow("menu at 700: popover, click outside") << 700 << true << P::Popover << false;
        QTest::newRow("sheet at 1000: card, click outside") << 1000 << false << P::Card << false;
        QTest::newRow("sheet at 700: card, Escape") << 700 << false << P::Card << true;
        QTest::newRow("menu at 420: bottom sheet, click outside") << 420 << true << P::BottomSheet << false;
        QTest::newRow("sheet at 420: bottom sheet, Escape") << 420 << false << P::BottomSheet << true;
    }
    // The options are opened from the button or from the page, the panel is measured against its
    // layer, and then the layer is dismissed. The geometry has to be read before the dismissal,
    // since the layer does not outlast it as a route.
    void sheetPresentation() {
        QFETCH(int, width);
        QFETCH(bool, anchored);
        QFETCH(ModalLayer::Presentation, expected);
        QFETCH(bool, byEscape);
        Gallery::Window window(QSize(width, 720));
        MenuPage menu;
        window.show(menu.page);
        letLayoutsRun();
        Navigator *nav = window.navigator();
        // The start value is neither an option's index nor the -1 expected for a dismissal, so the
        // final comparison also proves that the callback ran.
        int picked = -2;
        OptionsSheet::pick(anchored ? static_cast<QWidget *>(menu.button) : menu.page, QStringLiteral("Cuenta"), kOptions,
                           nullptr, [&](int index) { picked = index; });
        letLayoutsRun();
        ModalLayer *layer = topLayer(nav);
        QVERIFY(layer);
        QCOMPARE(layer->presentation(), expected);
        const QRect panel = layer->panel()->geometry();
        const QRect area = layer->rect();
        QVERIFY(area.contains(panel));
        // The panel's geometry is relative to the layer, so the button is converted to the same
        // coordinates before their edges are compared.
        const QRect button = rectIn(layer, menu.button);
        switch (expected) {
        case ModalLayer::Presentation::Popover:
            // Under its button, lined up with the button's end (it sits at the right).
            QVERIFY(panel.top() > button.bottom());
            // Since bottom() is the last row of pixels inside the button, a difference of 1 would
            // mean touching. Together with the check before it, this allows differences from 1 to
            // 15.
            QVERIFY(panel.top() - button.bottom() < 16);
            QCOMPARE(panel.right(), button.right());
            // The limit is 600 in the 1000 wide window and 450 in the 700 wide one, which tells a
            // popover from a panel stretched across the window.
            QVERIFY(panel.width() < width / 2 + 100);
            break;
        case ModalLayer::Presentation::Card:
            // Centres are rounded to whole pixels, so a panel and an area of odd and even size can
            // differ by one and still be centred.
            QVERIFY(qAbs(panel.center().x() - area.center().x()) <= 1);
            QVERIFY(qAbs(panel.center().y() - area.center().y()) <= 1);
            break;
        default:
            QCOMPARE(panel.bottom(), area.bottom());
            // Both rows that reach this branch are 420 wide, so the panel has to fill the window.
            // The limit of 640 does not come into play at that width.
            QCOMPARE(panel.width(), qMin(width, 640));
            break;
        }
        QWidget *focus = focused(nav);
        // isAncestorOf() is false for the widget itself, so the layer holding the focus is
        // accepted separately. Focus left on the page beneath would send the Escape below to the
        // wrong place.
        QVERIFY(focus && (focus == layer || layer->isAncestorOf(focus)));
        if (byEscape) {
            QTest::keyClick(focus, Qt::Key_Escape);
        } else {
            // Below a popover or a card, above a bottom sheet: outside in every case.
            const QPoint outside = expected == ModalLayer::Presentation::BottomSheet ? QPoint(10, 10)
                                                                                    : QPoint(10, area.bottom() - 10);
            // Guards the test itself: if a panel grew over the chosen point, the click would land
            // on it and prove nothing about a click outside.
            QVERIFY(!panel.contains(outside));
            QTest::mouseClick(layer, Qt::LeftButton, {}, outside);
        }
        QCOMPARE(picked, -1);
        // One route is left, the page itself, so the layer was removed from the navigator as well
        // as reporting its result.
        QCOMPARE(nav->depth(), 1);
    }

    // A popover follows its button as the window changes, and gives way to a bottom sheet once the window is narrow.
    void popoverFollowsWindow() {
        Gallery::Window window(QSize(1000, 720));
        MenuPage menu;
        window.show(menu.page);
        letLayoutsRun();
        OptionsSheet::pick(menu.button, {}, kOptions, nullptr, {});
        letLayoutsRun();
        // The same layer pointer is used through both resizes, so the presentation is expected to
        // change in place, without the menu being closed and opened again.
        ModalLayer *layer = topLayer(window.navigator());
        QCOMPARE(layer->presentation(), ModalLayer::Presentation::Popover);
        window.frame()->resize(800, 720);
        letLayoutsRun();
        // The button moves left with the window's edge, so equal right edges show that the panel
        // was placed again. At 800 the window is still wide enough for a popover.
        QCOMPARE(layer->panel()->geometry().right(), rectIn(layer, menu.button).right());
        window.frame()->resize(420, 720);
        letLayoutsRun();
        QCOMPARE(layer->presentation(), ModalLayer::Presentation::BottomSheet);
        QCOMPARE(layer->panel()->geometry().bottom(), layer->rect().bottom());
    }

    // Escape and Alt+Left leave a pushed page as its back arrow does; other keys and the first page stay.
    void leavingAPage_data() {
        // Keys and modifiers travel as plain integers, a type test columns accept without
        // registration, and are cast back to Qt's types when the key is sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << true;
        QTest::newRow("Left alone") << int(Qt::Key_Left) << int(Qt::NoModifier) << false;
        QTest::newRow("Shift+Escape") << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << false;
    }
    // The same key is sent to the pushed page and, if that page left, once more to the first page.
    // The result, the count of back clicks and the depth together separate a real back action from
    // a page that just vanished.
    void leavingAPage() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, leaves);
        Gallery::Window window(QSize(900, 700));
        auto *base = new QWidget;
        window.show(base);
        Navigator *nav = window.navigator();
        auto *page = new Page(QStringLiteral("Detalle"));
        auto *action = new Button(QStringLiteral("Algo"), Button::Kind::Outline, page);
        page->body()->addWidget(action);
        int backs = 0;
        // The counter shows that the key goes through the same signal as the back arrow. A page
        // that handles that signal therefore sees a keyboard exit too.
        connect(page->appBar(), &AppBar::backClicked, this, [&backs] { ++backs; });
        // An empty optional means the page is still open, while one holding an invalid QVariant
        // means it closed without a value. A bare QVariant could not tell these apart.
        std::optional<QVariant> result;
        nav->push(page, base, [&](const QVariant &r) { result = r; });
        letLayoutsRun();
        QWidget *focus = focused(nav);
        // The page itself may hold the focus, and it does not count as its own ancestor, so it is
        // compared separately.
        QVERIFY(focus && page->isAncestorOf(focus) || focus == page);
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(result.has_value(), leaves);
        QCOMPARE(backs, leaves ? 1 : 0);
        QCOMPARE(nav->depth(), leaves ? 1 : 2);
        if (leaves) {
            QVERIFY(!result->isValid());
            // The first page never leaves.
            QTest::keyClick(focused(nav), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCOMPARE(nav->depth(), 1);
        }
    }

    // A guarded form asks before a back action drops what was typed into it,
    // however it is left, and leaves at once when nothing typed would be lost.
    void leaveGuard_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("way");
        QTest::newRow("page, Escape") << QStringLiteral("page") << QStringLiteral("escape");
        QTest::newRow("page, back arrow") << QStringLiteral("page") << QStringLiteral("arrow");
        QTest::newRow("card, Escape") << QStringLiteral("sheet") << QStringLiteral("escape");
        QTest::newRow("card, click outside") << QStringLiteral("sheet") << QStringLiteral("outside");
        QTest::newRow("dialog, Escape") << QStringLiteral("dialog") << QStringLiteral("escape");
    }
    // One form is opened and left again and again through two helpers, covering in turn an
    // untouched field, text typed and removed, typed text kept and then discarded, and text marked
    // as saved.
    void leaveGuard() {
        QFETCH(QString, route);
        QFETCH(QString, way);
        Gallery::Window window(QSize(1000, 700));
        auto *base = new QWidget;
        window.show(base);
        Navigator *nav = window.navigator();
        QWidget *form = nullptr;
        std::optional<QVariant> closed;
        // Each call builds a new form, empties the result of the last one and points "form" at the
        // new widget. The returned edit belongs to that form, so an edit from an earlier call must
        // not be used once its form has closed.
        auto open = [&] {
            closed.reset();
            auto *field = new TextField(QStringLiteral("Nombre"));
            field->setName(QStringLiteral("guardedName"));
            // The text is set before the guard is attached, so "Ana" is the starting content and
            // not something the user typed.
            field->setText(QStringLiteral("Ana"));
            if (route == u"page") {
                auto *page = new Page(QStringLiteral("Ficha"));
                page->body()->addWidget(field);
                form = page;
                nav->push(form, base, [&](const QVariant &r) { closed = r; });
            } else {
                form = new QWidget;
                (new QVBoxLayout(form))->addWidget(field);
                if (route == u"sheet")
                    nav->showSheet(form, base, [&](const QVariant &r) { closed = r; });
                else
                    nav->showDialog(form, base, [&](const QVariant &r) { closed = r; });
            }
            // The guard receives a function that makes the question, not a ready one, so a
            // question is built when one is needed.
            Navigator::guardLeave(form, [] { return LeaveQuestion::forNew(QStringLiteral("¿Descartar la ficha?")); });
            letLayoutsRun();
            return field->edit();
        };
        // The cast to Page holds because the rows use the arrow only with the page route. The
        // point 4,4 lies in the corner of a 1000 × 700 window, clear of a small centred card.
        auto leave = [&] {
            if (way == u"arrow") {
                QTest::mouseClick(static_cast<Page *>(form)->appBar()->backButton(), Qt::LeftButton);
            } else if (way == u"outside") {
                ModalLayer *layer = topLayer(nav);
                QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(4, 4));
            } else {
                QTest::keyClick(focused(nav), Qt::Key_Escape);
            }
            letLayoutsRun();
        };
        // Filled in by the form itself, or typed and taken back: nothing to lose.
        QLineEdit *edit = open();
        leave();
        // The result is present but invalid: the form closed at once and handed back no value.
        QVERIFY(closed && !closed->isValid());
        edit = open();
        QTest::keyClick(edit, Qt::Key_End);
        // The text goes from "Ana" to "Anax" and back to "Ana". What counts is whether the content
        // differs from the start, not whether a key was pressed.
        QTest::keyClicks(edit, QStringLiteral("x"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        leave();
        QVERIFY(closed);

        // Typed: the form's question, and "Cancel" keeps the form and the text.
        edit = open();
        QTest::keyClicks(edit, QStringLiteral(" Maria"));
        leave();
        QVERIFY(!closed);
        QCOMPARE(leaveQuestionShown(nav), QStringLiteral("¿Descartar la ficha?"));
        // The question is itself the top route now, so its buttons are looked up there and not in
        // the form.
        QTest::mouseClick(nav->topRoute()->findChild<QPushButton *>(QStringLiteral("confirmNo")), Qt::LeftButton);
        letLayoutsRun();
        QVERIFY(!closed);
        // The index of the route holding the edit equals the last one, so the form is on top again
        // and the question has gone.
        QCOMPARE(nav->routeIndexOf(edit), nav->depth() - 1);
        QCOMPARE(edit->text(), QStringLiteral("Ana Maria"));
        // Asked again, "Discard" leaves it with nothing.
        leave();
        QVERIFY(!leaveQuestionShown(nav).isEmpty());
        QTest::mouseClick(nav->topRoute()->findChild<QPushButton *>(QStringLiteral("confirmYes")), Qt::LeftButton);
        letLayoutsRun();
        QVERIFY(closed && !closed->isValid());
        QCOMPARE(nav->depth(), 1);

        // What was typed before a save that kept the form open counts as kept.
        edit = open();
        QTest::keyClicks(edit, QStringLiteral("!"));
        // "Ana!" becomes the content to compare against, so leaving right after it needs no
        // question. The guard is looked up from the form that the latest open() call created.
        LeaveGuard::of(form)->markSaved();
        leave();
        QVERIFY(closed);
    }

    // A form that draws its fields again keeps what was typed into them: the
    // new field of the same name still holds unsaved text.
    void leaveGuardFollowsRedrawnFields() {
        Gallery::Window window(QSize(1000, 700));
        auto *base = new QWidget;
        window.show(base);
        Navigator *nav = window.navigator();
        auto *page = new Page(QStringLiteral("Ficha"));
        auto *first = new QLineEdit;
        // The object name is what links the old field to its replacement, which is a different
        // widget.
        first->setObjectName(QStringLiteral("concept_0"));
        page->body()->addWidget(first);
        nav->push(page, base);
        Navigator::guardLeave(page, [] { return LeaveQuestion::forChanges(QStringLiteral("¿Descartar?")); });
        letLayoutsRun();
        QTest::keyClicks(first, QStringLiteral("Consultoria"));
        auto *again = new QLineEdit(first->text());
        again->setObjectName(first->objectName());
        // Name and text are copied before this, as they cannot be read afterwards. Deleting at
        // once, not later, leaves a moment with no field of that name on the page, which the guard
        // has to survive.
        delete first;
        page->body()->addWidget(again);
        // The starting text of "concept_0" was empty, and the new field opens with "Consultoria".
        // Taking the new field's first text as the start would wrongly report nothing unsaved;
        // clearing it below matches the empty start again.
        QVERIFY(LeaveGuard::of(page)->unsaved());
        again->clear();
        QVERIFY(!LeaveGuard::of(page)->unsaved());
    }

    // What takes the keyboard off a field, pressed through the window: a save
    // refused by the form or by the server, a "+" that reaches the last plate
    // left. The focus stays in the page or sheet, so Escape at once asks
    // before the input is dropped.
    void escapeAfterTheFieldLetsGoAsks_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("question");
        QTest::newRow("entry editor, unknown to the server")
            << QStringLiteral("entry") << QStringLiteral("¿Descartar los cambios de la transacción?");
        QTest::newRow("new product without a price")
            << QStringLiteral("product") << QStringLiteral("¿Descartar este producto?");
        QTest::newRow("book settings with the name erased")
            << QStringLiteral("book") << QStringLiteral("¿Descartar los cambios de la configuración?");
        QTest::newRow("ticket sale, the last plate added")
            << QStringLiteral("tickets") << QStringLiteral("¿Descartar esta venta?");
    }
    // Each row brings its form to the point where the focused control gives up the keyboard, then
    // sends Escape to the window. The form's own question must appear, and answering no must bring
    // back the very same route.
    void escapeAfterTheFieldLetsGoAsks() {
        QFETCH(QString, form);
        QFETCH(QString, question);
        Gallery::Window window(Gallery::kDesktop);
        auto *base = new QWidget;
        window.show(base);
        Navigator *nav = window.navigator();
        // These names suit the entry editor; the product branch replaces both and the book branch
        // replaces only the field's.
        QString fieldName = QStringLiteral("descriptionInput");
        QString saveName = QStringLiteral("saveButton");
        if (form == u"entry") {
            Transaction entry;
            // The server holds no entry with this id, so the save is sent and comes back refused,
            // leaving the form open with its error.
            entry.id = 987654321;
            entry.amount = Cents(1840);
            entry.occurredAt = QDateTime::currentDateTime();
            nav->push(new EditTransactionScreen(AppSession::api(), entry), base, {});
        } else if (form == u"product") {
            ProductEditor::open(AppSession::api(), AppSession::session(), base, std::nullopt, std::nullopt, base, {});
            fieldName = QStringLiteral("productName");
            saveName = QStringLiteral("saveProduct");
        } else if (form == u"book") {
            nav->push(new IssueToTrackSettingsScreen(AppSession::api(), AppSession::session()), base, {});
            fieldName = QStringLiteral("nameEdit");
        } else {
            TicketEvent event;
            event.id = 1;
            event.status = QStringLiteral("active");
            TicketEventProduct plate;
            plate.id = 2;
            plate.name = QStringLiteral("Pachamanca");
            plate.price = Cents(2500);
            plate.quantity = 40;
            // With a single plate left, one press of "+" reaches the limit and disables the very
            // button that has the focus.
            plate.remaining = 1;
            event.products = {plate};
            nav->push(new TicketSellScreen(AppSession::api(), event), base, {});
        }
        letLayoutsRun();
        // The pointer is kept to prove later that this same form is on top, both after the refused
        // save and after the question.
        QWidget *route = nav->topRoute();
        if (form == u"tickets") {
            // The keyboard's way to "+": Tab to it, Space presses it.
            auto focusName = [] {
                QWidget *focus = QApplication::focusWidget();
                return focus ? focus->objectName() : QString();
            };
            // The limit of 20 ends the search if the button cannot be reached by Tab, and the
            // comparison after it then reports where the focus stopped.
            for (int i = 0; i < 20 && focusName() != u"platePlus"; ++i)
                WindowInput::key(base->window(), Qt::Key_Tab);
            QCOMPARE(focusName(), QStringLiteral("platePlus"));
            WindowInput::key(base->window(), Qt::Key_Space);
            letLayoutsRun();
            // Qt takes the focus away from a widget that becomes disabled, so this confirms that
            // the situation under test has really come about.
            QVERIFY(!route->findChild<QWidget *>(QStringLiteral("platePlus"))->isEnabled());
        } else {
            auto *field = route->findChild<QWidget *>(fieldName);
            auto *save = route->findChild<QWidget *>(saveName);
            QVERIFY(field && save);
            WindowInput::bringIntoView(field);
            letLayoutsRun();
            WindowInput::click(field);
            if (form == u"book") {
                // Select all and Backspace leave the book without a name. The other two forms get
                // text instead: the product then still lacks a price, and the entry is complete
                // but unknown to the server.
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field, Qt::Key_Backspace);
            } else {
                QTest::keyClicks(field, QStringLiteral("Gas del local"));
            }
            WindowInput::bringIntoView(save);
            letLayoutsRun();
            WindowInput::click(save);
            // This row alone waits for an answer from the server, which arrives later through the
            // event loop, hence the wait of up to ten seconds.
            if (form == u"entry")
                QTRY_VERIFY_WITH_TIMEOUT(route->findChild<QWidget *>(QStringLiteral("saveError"))->isVisible(), 10000);
            letLayoutsRun();
        }
        QCOMPARE(nav->topRoute(), route);
        // The key goes to the window and not to a chosen widget, so it travels by way of the
        // current focus. Had the focus dropped out of the form, the Escape would not reach the
        // guard.
        WindowInput::key(base->window(), Qt::Key_Escape);
        letLayoutsRun();
        QCOMPARE(leaveQuestionShown(nav), question);
        answerLeaveQuestion(nav, false);
        letLayoutsRun();
        QCOMPARE(nav->topRoute(), route);
    }

    // The new entry form opens with the amount ready for typing, and Enter saves it.
    void enterSavesNewEntry() {
        Gallery::Window window(QSize(1000, 760));
        auto *base = new QWidget;
        window.show(base);
        auto *screen = new AddTransactionScreen(AppSession::api(), AppSession::session(), AddTransactionArgs{});
        // Empty means that the form has not closed yet, which the check after the first Enter
        // needs to tell apart from a form that closed with false.
        std::optional<bool> saved;
        window.navigator()->push(screen, base, [&](const QVariant &r) { saved = r.toBool(); });
        letLayoutsRun();
        QWidget *amount = screen->findChild<QLineEdit *>(QStringLiteral("amountInput"));
        QCOMPARE(focused(screen), amount);
        QTest::keyClicks(amount, QStringLiteral("0"));
        // Not valid yet: Enter saves nothing and the form stays.
        QTest::keyClick(amount, Qt::Key_Return);
        letLayoutsRun();
        QVERIFY(!saved);
        // Removes the "0" first, so the field ends up with exactly "18,40".
        QTest::keyClick(amount, Qt::Key_Backspace);
        QTest::keyClicks(amount, QStringLiteral("18,40"));
        QTest::keyClick(amount, Qt::Key_Return);
        // The second Enter sends the entry to the server, so the result comes after a delay and
        // has to be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), 10000);
        QVERIFY(*saved);
    }

    // Enter answers a confirmation with its default button, or with the button the keyboard moved to.
    void enterInADialog_data() {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Enter: yes") << 0 << true;
        QTest::newRow("Tab to Cancel, Enter: no") << 1 << false;
    }
    // The dialog is answered by keys alone. The focus is looked up anew before each key, because
    // every Tab moves it.
    void enterInADialog() {
        QFETCH(int, tabs);
        QFETCH(bool, expected);
        Gallery::Window window(QSize(900, 700));
        auto *base = new QWidget;
        window.show(base);
        std::optional<bool> answer;
        ConfirmDialog::ask(base, {QStringLiteral("¿Eliminar?"), {}, {}, {}, true}, nullptr,
                           [&](bool yes) { answer = yes; });
        letLayoutsRun();
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(focused(base), Qt::Key_Tab);
        // Checks where Tab led before Enter is sent, so a wrong tab order is reported as such and
        // not as a wrong answer.
        if (tabs)
            QCOMPARE(focused(base)->objectName(), QStringLiteral("confirmNo"));
        QTest::keyClick(focused(base), Qt::Key_Return);
        // There is no waiting here: the answer is expected by the time the key event has been
        // handled.
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
    }

    // Each form opens with its first field holding the focus.
    void firstField_data() {
        // The second column holds the object name of the widget that must have the focus once the
        // form is open.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");
        QTest::newRow("new entry") << "entry" << "amountInput";
        QTest::newRow("category picker") << "picker" << "categorySearch";
        QTest::newRow("say sheet") << "say" << "aiDraftBrief";
        QTest::newRow("new book") << "book" << "bookName";
    }
    // Each form is opened by its own entry point, and after the layouts have run the focused
    // widget is compared by name. No key or click is sent, so the form has to place the focus by
    // itself.
    void firstField() {
        QFETCH(QString, form);
        QFETCH(QString, field);
        Gallery::Window window(QSize(1000, 760));
        auto *base = new QWidget;
        window.show(base);
        if (form == u"entry") {
            window.navigator()->push(
                new AddTransactionScreen(AppSession::api(), AppSession::session(), AddTransactionArgs{}));
        } else if (form == u"picker") {
            CategoryPickerSheet::pick(base, {Category{1, QStringLiteral("Luz")}, Category{2, QStringLiteral("Agua")}},
                                      std::nullopt, nullptr, {});
        } else if (form == u"say") {
            std::function<CallHandle(const QString &, const std::optional<QString> &, QObject *, Callback<MovementDraft>)>
                draft = [](const QString &, const std::optional<QString> &, QObject *, Callback<MovementDraft>) {
                    return CallHandle();
                };
            AiDraftSheet::show<MovementDraft>(AppSession::api(), base, draft, QStringLiteral("ej."),
                                              QStringLiteral("Dilo"), nullptr, {});
        } else {
            CreateIssueToTrackDialog::show(AppSession::api(), base, nullptr, {});
        }
        letLayoutsRun();
        QWidget *focus = focused(base);
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), field);
    }

    // Tab goes down the new entry form as it is drawn, line by line and left to right.
    void tabFollowsTheEye() {
        Gallery::Window window(QSize(1000, 900));
        auto *base = new QWidget;
        window.show(base);
        auto *screen = new AddTransactionScreen(AppSession::api(), AppSession::session(), AddTransactionArgs{});
        window.navigator()->push(screen);
        letLayoutsRun();
        QList<QWidget *> visited;
        QWidget *start = focused(screen);
        QVERIFY(start);
        // The first turn is exempt from the stop, as the focus is still at the start then. The
        // limit of 40 ends the walk when Tab never comes back round, and the comparison after the
        // loop then fails.
        for (int i = 0; i < 40; ++i) {
            QWidget *at = focused(screen);
            if (i > 0 && at == start)
                break;
            visited << at;
            QTest::keyClick(at, Qt::Key_Tab);
        }
        // A form whose Tab order held just a few widgets would pass the order checks with hardly
        // anything compared, so a minimum length is required.
        QVERIFY2(visited.size() > 5, qPrintable(QString::number(visited.size())));
        QCOMPARE(focused(screen), start); // round, and only through the form
        // The round read from the top of the page: the back arrow.
        const qsizetype top = visited.indexOf(screen->findChild<QWidget *>(QStringLiteral("back")));
        QVERIFY(top >= 0);
        // The walk began at the focused field, not at the top. With visits A, B, back, C and top
        // at 2, the list becomes back, C, A, B, so the step from the bottom of the page up to the
        // top is no longer between neighbours.
        std::rotate(visited.begin(), visited.begin() + top, visited.end());
        for (int i = 1; i < visited.size(); ++i) {
            // A date field takes Tab through its day, month and year first.
            if (visited[i] == visited[i - 1])
                continue;
            // The visited widgets have different parents, so both rectangles are converted to the
            // screen widget's coordinates before they are compared.
            const QRect before(visited[i - 1]->mapTo(screen, QPoint(0, 0)), visited[i - 1]->size());
            const QRect now(visited[i]->mapTo(screen, QPoint(0, 0)), visited[i]->size());
            // Two widgets share a line when the centre of the next lies within the height of the
            // one before. If that one spans 100 to 139, a centre at 120 is on its line and must be
            // further right, 160 is a line below, and 90 is a step upwards and fails.
            const bool sameLine = now.center().y() <= before.bottom() && now.center().y() >= before.top();
            const QString step = visited[i - 1]->objectName() + QStringLiteral(" → ") + visited[i]->objectName();
            if (sameLine)
                QVERIFY2(now.left() > before.left(), qPrintable(step));
            else
                QVERIFY2(now.center().y() > before.bottom(), qPrintable(step));
            QVERIFY(screen->isAncestorOf(visited[i]));
        }
        // Shift+Tab walks back the same way.
        QTest::keyClick(focused(screen), Qt::Key_Backtab);
        // The neighbour before the start is found with wrap-around: at index 2 of 4 it is (2 + 3)
        // % 4 = 1, and at index 0 it is the last entry. Adding the size first keeps the value from
        // going negative.
        QCOMPARE(focused(screen), visited[(visited.indexOf(start) + visited.size() - 1) % visited.size()]);
    }

    // From the keyboard alone: Tab to a menu button, Enter opens the menu, Tab goes round it and never to the page beneath, Enter picks, and the focus comes back to the button.
    void menuByKeyboard() {
        Gallery::Window window(QSize(1000, 700));
        MenuPage menu;
        window.show(menu.page);
        int picked = -2;
        // The menu opens from the button's clicked signal, so Enter has to press the button as a
        // mouse would.
        connect(menu.button, &QPushButton::clicked, this,
                [&] { OptionsSheet::pick(menu.button, {}, kOptions, nullptr, [&](int i) { picked = i; }); });
        letLayoutsRun();
        QTest::keyClick(focused(menu.page), Qt::Key_Tab);
        QCOMPARE(focused(menu.page), menu.button);
        QTest::keyClick(menu.button, Qt::Key_Return);
        letLayoutsRun();
        ModalLayer *layer = topLayer(window.navigator());
        QVERIFY(layer);
        QStringList names;
        // Five steps over three options go past the end, so the order and the wrap are both
        // covered. The focus is checked after each step because a single Tab to the page beneath
        // could be hidden by the next one.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(focused(layer), Qt::Key_Tab);
            QVERIFY(layer->isAncestorOf(focused(layer)));
            names << focused(layer)->objectName();
        }
        // The first Tab lands on the first option and the fourth comes back to it. The fifth
        // leaves the focus on "about", which is why Enter then reports index 1.
        QCOMPARE(names, QStringList({"profile", "about", "signOut", "profile", "about"}));
        QTest::keyClick(focused(layer), Qt::Key_Return);
        QCOMPARE(picked, 1);
        letLayoutsRun();
        QCOMPARE(focused(menu.page), menu.button);
    }

    // A right click in a text field near the window's corner opens Qt's own edit menu inside the window, not past its edge.
    void editMenuStaysInWindow_data() {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"lineEdit", "plainTextEdit", "textEdit"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    // The menu is opened by a hand-made context menu event in the field's bottom right corner,
    // where a menu opening down and to the right would leave the window. Its rectangle is then
    // compared with the window's in global coordinates.
    void editMenuStaysInWindow() {
        QFETCH(QString, kind);
        // Smaller than the screen and away from its edges, so the screen alone would not keep the menu in.
        Gallery::Window window(QSize(420, 320));
        window.frame()->move(60, 60);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // The stretch pushes the field to the bottom of the page, so the click falls near the
        // window's lower edge.
        column->addStretch(1);
        QWidget *edit = nullptr;
        if (kind == u"lineEdit")
            edit = new QLineEdit(QStringLiteral("Alquiler"), page);
        else if (kind == u"plainTextEdit")
            edit = new QPlainTextEdit(QStringLiteral("Alquiler"), page);
        else
            edit = new QTextEdit(QStringLiteral("Alquiler"), page);
        // Multi-line text boxes would otherwise grow to fill the page; the fixed height keeps all
        // three kinds equally low and small.
        edit->setFixedHeight(40);
        column->addWidget(edit);
        window.show(page);
        letLayoutsRun();
        // A text box takes the mouse's menu on its viewport, as a click reaches it.
        QWidget *clicked = edit;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(edit))
            clicked = area->viewport();
        const QPoint at(clicked->width() - 4, clicked->height() - 4);
        // The event carries the position twice, in the widget's coordinates and in global ones,
        // and both must name the same point. Sending it directly means the menu is already open on
        // return.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, clicked->mapToGlobal(at));
        QApplication::sendEvent(clicked, &click);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QWidget *top = edit->window();
        const QRect inside(top->mapToGlobal(QPoint(0, 0)), top->size());
        const QRect shown = menu->geometry();
        // The geometry is read before closing, and the menu is closed before the check, so a
        // failing row returns without leaving a popup open for the next one.
        menu->close();
        QVERIFY2(inside.contains(shown), qPrintable(QStringLiteral("menu at %1,%2 %3x%4, window at %5,%6 %7x%8")
                                                        .arg(shown.x()).arg(shown.y()).arg(shown.width())
                                                        .arg(shown.height()).arg(inside.x()).arg(inside.y())
                                                        .arg(inside.width()).arg(inside.height())));
    }

    // Every kit control shows the ring when the keyboard brings the focus to it, and loses it at a click.
    void focusRing_data() {
        QTest::addColumn<QString>("control");
        for (const char *name : {"button", "iconButton", "switch", "pill", "choiceTile", "fieldButton", "listRow",
                                 "labelledRow"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    // The control sits beneath a text field on an otherwise empty page, so Tab alternates between
    // the two. The ring is looked at after each change: on the control, back on the field, and
    // after a click.
    void focusRing() {
        QFETCH(QString, control);
        Gallery::Window window(QSize(700, 700));
        auto *page = new Page(QStringLiteral("Kit"));
        auto *first = new QLineEdit(page);
        first->setObjectName(QStringLiteral("first"));
        page->body()->addWidget(first);
        QWidget *w = nullptr;
        if (control == u"button")
            w = new Button(QStringLiteral("Guardar"), Button::Kind::Primary);
        else if (control == u"iconButton")
            w = new IconButton(QStringLiteral("edit"), QStringLiteral("Editar"));
        else if (control == u"switch")
            w = new Switch;
        else if (control == u"pill")
            w = new Pill(QStringLiteral("Hoy"));
        else if (control == u"choiceTile")
            w = new ChoiceTile(QStringLiteral("home"), true);
        else if (control == u"fieldButton")
            w = new FieldButton;
        else if (control == u"listRow")
            w = new ListRow(QStringLiteral("Perfil"));
        else {
            // The row is the control expected to take the focus here, not the switch inside it, so
            // the row is what the checks compare.
            auto *row = new LabelledRow(QStringLiteral("Repartir"));
            row->addSwitch();
            w = row;
        }
        w->setObjectName(QStringLiteral("control"));
        page->body()->addWidget(w);
        window.show(page);
        letLayoutsRun();
        QCOMPARE(focused(page), first);
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(focused(page), w);
        FocusRing *ring = FocusRing::current();
        QVERIFY(ring);
        QCOMPARE(ring->target(), w);
        // Both rectangles are relative to the same parent, which the comparison after this
        // confirms, so the ring has to enclose the control on all sides.
        QVERIFY(ring->geometry().contains(w->geometry()));
        QCOMPARE(ring->parentWidget(), w->parentWidget());
        // A text field shows its own border instead.
        QTest::keyClick(w, Qt::Key_Tab);
        QCOMPARE(focused(page), first);
        QVERIFY(!FocusRing::current());
        // The ring is brought back first, so that the mouse click after it has one to remove.
        QTest::keyClick(first, Qt::Key_Tab);
        QVERIFY(FocusRing::current());
        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(!FocusRing::current());
    }

    // Ctrl+F goes to the page's search box from wherever the focus is.
    void searchShortcut() {
        Gallery::Window window(QSize(900, 700));
        auto *page = new Page(QStringLiteral("Lista"));
        auto *search = new SearchSortBar(QStringLiteral("Buscar"), page);
        page->body()->addWidget(search);
        auto *button = new Button(QStringLiteral("Algo"), Button::Kind::Outline, page);
        page->body()->addWidget(button);
        window.show(page);
        letLayoutsRun();
        // A list page does not give its search box the focus by itself.
        QVERIFY(focused(page) != search->edit());
        // The focus is put on another control first, so the shortcut has to work although the key
        // event starts at the button and not at the search box.
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(focused(page), search->edit());
    }
};

// Creates the QApplication that widgets need and runs the slots. The class with Q_OBJECT is
// declared in a source file, so its generated moc code has to be included at the end, after the
// class is complete.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"

// The visual tour: opened from the sign-in help over the sign-in screen, its
// pages moved by buttons, keys, drags and the wheel, the palette's two spots,
// a short window, and the dashed outline's geometry.
#include "support/app_session.h"
#include "support/gallery.h"
#include "support/wheel.h"

#include "l10n/locale_controller.h"
#include "screens/account/walkthrough_screen.h"
#include "ui/app_frame.h"
#include "screens/signin/login_screen.h"
#include "screens/signin/sign_in_help_sheet.h"
#include "ui/navigator.h"
#include "ui/paged_view.h"
#include "ui/theme.h"
#include "ui/tour_drawing.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cmath>

namespace {

QString counterOf(WalkthroughScreen *tour) {
    QWidget *counter = tour->findChild<QWidget *>(QStringLiteral("tourCounter"));
    return counter ? counter->accessibleName() : QString();
}

QPushButton *button(WalkthroughScreen *tour, const char *name) {
    return tour->findChild<QPushButton *>(QString::fromLatin1(name));
}

// The first pixel of `a` that differs from `b`, as a rectangle holding them all.
QRect differences(const QImage &a, const QImage &b) {
    QRect out;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < qMin(x.height(), y.height()); ++row)
        for (int col = 0; col < qMin(x.width(), y.width()); ++col)
            if (x.pixel(col, row) != y.pixel(col, row))
                out |= QRect(col, row, 1, 1);
    return out;
}

// A left-button drag across the pager, as the window system delivers it:
// pressed on the page (which leaves it to the pager), moved in small steps.
// The pointer's places are given in the pager's own coordinates, which stay
// put while the pages move under it.
void dragBy(PagedView *pager, double dx, bool release = true) {
    QWidget *page = pager->page(pager->currentIndex());
    const QPoint start = pager->rect().center();
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, page->mapFrom(pager, start));
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(16); // a drag takes time; a jump in no time is a flick
        QTest::mouseMove(pager, start + QPoint(int(std::lround(dx * i / steps)), 0));
    }
    if (release) {
        QTest::qWait(120);
        QTest::mouseRelease(pager, Qt::LeftButton, Qt::NoModifier, start + QPoint(int(std::lround(dx)), 0));
    }
}

} // namespace

class TestTour : public QObject {
    Q_OBJECT

    // A tour shown alone in a window of the given size.
    struct Shown {
        std::unique_ptr<Gallery::Window> window;
        WalkthroughScreen *tour;
    };
    Shown show(QSize size = {1200, 800}) {
        Shown s{std::make_unique<Gallery::Window>(size), nullptr};
        s.window->show(new QWidget);
        s.tour = new WalkthroughScreen;
        s.window->navigator()->push(s.tour);
        QApplication::setActiveWindow(s.window->frame());
        return s;
    }

private slots:
    void initTestCase() {
        AppSession::isolate();
        Gallery::installTheme();
        SignInHelpSheet::setVisualTour([] { return new WalkthroughScreen; });
    }
    void init() { LocaleController::instance().setCode(QStringLiteral("en")); }
    void cleanup() { Theme::instance().applyPalette(QStringLiteral("green")); }
    void cleanupTestCase() { SignInHelpSheet::setVisualTour({}); }

    // "See visual tour" closes the sheet and puts the tour over the sign-in
    // screen; leaving it (Escape, then the close button) gives back the
    // sign-in screen as it was, and the next opening starts on page 1.
    void openedFromTheHelpSheet() {
        Gallery::Window window;
        auto *login = new LoginScreen(AppSession::api(), AppSession::session());
        window.show(login);
        QApplication::setActiveWindow(window.frame());
        auto *email = login->findChild<QLineEdit *>(QStringLiteral("loginEmail"));
        QVERIFY(email);
        QTest::keyClicks(email, QStringLiteral("rosa@example.com"));
        Navigator *navigator = window.navigator();

        for (const bool byEscape : {true, false}) {
            QTest::mouseClick(login->findChild<QWidget *>(QStringLiteral("signInHelp")), Qt::LeftButton);
            QVERIFY(qobject_cast<SignInHelpSheet *>(navigator->topRoute()));
            QTest::mouseClick(navigator->topRoute()->findChild<QWidget *>(QStringLiteral("helpTour")), Qt::LeftButton);
            auto *tour = qobject_cast<WalkthroughScreen *>(navigator->topRoute());
            QVERIFY(tour);
            QCOMPARE(navigator->depth(), 2);
            QCOMPARE(navigator->currentPage(), static_cast<QWidget *>(tour));
            QCOMPARE(counterOf(tour), QStringLiteral("1 of 10"));
            QTest::mouseClick(button(tour, "tourNext"), Qt::LeftButton);
            QCOMPARE(counterOf(tour), QStringLiteral("2 of 10"));

            if (byEscape)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : tour, Qt::Key_Escape);
            else
                QTest::mouseClick(tour->findChild<QWidget *>(QStringLiteral("tourClose")), Qt::LeftButton);
            QTRY_COMPARE(navigator->topRoute(), static_cast<QWidget *>(login));
            QCOMPARE(navigator->depth(), 1);
            QCOMPARE(email->text(), QStringLiteral("rosa@example.com"));
        }
    }

    // The first and the last page in each language: counter, dots, Previous
    // disabled on the first, Next turned into Finish on the last and back.
    void firstAndLastPage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("finish");
        QTest::newRow("English") << "en" << "1 of 10" << "10 of 10" << "Next" << "Finish";
        QTest::newRow("Spanish") << "es" << "1 de 10" << "10 de 10" << "Siguiente" << "Terminar";
    }
    void firstAndLastPage() {
        QFETCH(QString, language);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, next);
        QFETCH(QString, finish);
        LocaleController::instance().setCode(language);
        Shown s = show();
        WalkthroughScreen *tour = s.tour;
        QPushButton *previous = button(tour, "tourPrevious");
        QPushButton *forward = button(tour, "tourNext");
        QCOMPARE(counterOf(tour), first);
        QVERIFY(!previous->isEnabled());
        QVERIFY(previous->isVisible());
        QCOMPARE(forward->text(), next);
        QCOMPARE(tour->currentIndex(), 0);

        QTest::mouseClick(forward, Qt::LeftButton);
        QCOMPARE(tour->currentIndex(), 1);
        QVERIFY(previous->isEnabled());
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(tour->currentIndex(), 0);
        QVERIFY(!previous->isEnabled());

        for (int i = 0; i < 9; ++i)
            QTest::keyClick(tour, Qt::Key_Right);
        QCOMPARE(counterOf(tour), last);
        QCOMPARE(forward->text(), finish);
        QTest::keyClick(tour, Qt::Key_Right); // nothing after the tenth
        QCOMPARE(tour->currentIndex(), 9);
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(forward->text(), next);
        QTest::keyClick(tour, Qt::Key_Right);
        QCOMPARE(forward->text(), finish);

        QTest::mouseClick(forward, Qt::LeftButton);
        QTRY_COMPARE(s.window->navigator()->depth(), 1);
    }

    // A short drag held still before the release turns no page, however few
    // and far its moves went (a busy machine delivers them sparsely): only a
    // pointer let go while moving flicks.
    void restBeforeReleaseIsNoFlick() {
        Shown s = show();
        PagedView *pager = s.tour->pager();
        QWidget *page = pager->page(pager->currentIndex());
        const QPoint start = pager->rect().center();
        const QPoint end = start + QPoint(-150, 0);
        QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, page->mapFrom(pager, start));
        QTest::qWait(5);
        QTest::mouseMove(pager, start + QPoint(-75, 0));
        QTest::qWait(5);
        QTest::mouseMove(pager, end);
        QTest::qWait(110); // at rest
        QTest::mouseRelease(pager, Qt::LeftButton, Qt::NoModifier, end);
        QCOMPARE(pager->position(), 0.0);
        QCOMPARE(counterOf(s.tour), QStringLiteral("1 of 10"));
    }

    // The close button closes the tour from a middle page.
    void closeFromAnyPage() {
        Shown s = show();
        s.tour->pager()->setPosition(4);
        QCOMPARE(counterOf(s.tour), QStringLiteral("5 of 10"));
        QTest::mouseClick(s.tour->findChild<QWidget *>(QStringLiteral("tourClose")), Qt::LeftButton);
        QTRY_COMPARE(s.window->navigator()->depth(), 1);
    }

    // A drag moves the counter as soon as another page is at the centre,
    // before the pointer is let go; released, the pager settles on a whole
    // page; nothing lies before the first page or after the tenth.
    void dragging() {
        Shown s = show();
        PagedView *pager = s.tour->pager();
        const int w = pager->width();
        QVERIFY(w > 400);

        dragBy(pager, -0.4 * w, false);
        QCOMPARE(counterOf(s.tour), QStringLiteral("1 of 10"));
        QTest::mouseMove(pager, pager->rect().center() + QPoint(-int(0.45 * w), 0));
        QCOMPARE(counterOf(s.tour), QStringLiteral("1 of 10"));
        QTest::mouseMove(pager, pager->rect().center() + QPoint(-int(0.6 * w), 0));
        QCOMPARE(counterOf(s.tour), QStringLiteral("2 of 10")); // still held
        QVERIFY(pager->position() > 0.5 && pager->position() < 1);
        QTest::qWait(150);
        QTest::mouseRelease(pager, Qt::LeftButton, Qt::NoModifier, pager->rect().center() + QPoint(-int(0.6 * w), 0));
        QCOMPARE(pager->position(), 1.0);
        QVERIFY(button(s.tour, "tourPrevious")->isEnabled());

        dragBy(pager, 0.3 * w); // a short, slow drag back
        QCOMPARE(pager->position(), 1.0);
        QCOMPARE(counterOf(s.tour), QStringLiteral("2 of 10"));

        dragBy(pager, 0.8 * w);
        QCOMPARE(pager->position(), 0.0);
        dragBy(pager, 0.5 * w); // before the first
        QCOMPARE(pager->position(), 0.0);
        QCOMPARE(counterOf(s.tour), QStringLiteral("1 of 10"));

        pager->setPosition(9);
        dragBy(pager, -0.5 * w, false); // beyond the tenth
        QCOMPARE(pager->position(), 9.0);
        QCOMPARE(counterOf(s.tour), QStringLiteral("10 of 10"));
        QTest::mouseRelease(pager, Qt::LeftButton, Qt::NoModifier, pager->rect().center() + QPoint(-w / 2, 0));
        QCOMPARE(pager->position(), 9.0);
        QCOMPARE(button(s.tour, "tourNext")->text(), QStringLiteral("Finish"));
    }

    // A mouse wheel turns a page per notch, a touchpad's sideways glide drags
    // and settles, and the arrow keys step both ways.
    void wheelAndKeys() {
        Shown s = show();
        PagedView *pager = s.tour->pager();
        Wheel::turn(pager, -1);
        QCOMPARE(pager->position(), 1.0);
        Wheel::turn(pager, 1);
        QCOMPARE(pager->position(), 0.0);

        auto glide = [pager](int dx, Qt::ScrollPhase phase) {
            QWidget *page = pager->page(pager->currentIndex());
            const QPointF at = page->rect().center();
            QWheelEvent event(at, page->mapToGlobal(at), QPoint(dx, 0), QPoint(dx, 0), Qt::NoButton, Qt::NoModifier,
                              phase, false);
            qt_sendSpontaneousEvent(page, &event);
        };
        const int w = pager->width();
        glide(-w / 4, Qt::ScrollUpdate);
        glide(-w / 3, Qt::ScrollUpdate);
        QVERIFY(pager->position() > 0.5);
        QCOMPARE(counterOf(s.tour), QStringLiteral("2 of 10"));
        glide(0, Qt::ScrollEnd);
        QCOMPARE(pager->position(), 1.0);
        glide(w / 5, Qt::ScrollUpdate);
        QTRY_COMPARE(pager->position(), 1.0); // settles once the glide rests

        QTest::keyClick(s.tour, Qt::Key_Right);
        QCOMPARE(counterOf(s.tour), QStringLiteral("3 of 10"));
        QTest::keyClick(s.tour, Qt::Key_Left);
        QTest::keyClick(s.tour, Qt::Key_Left);
        QCOMPARE(counterOf(s.tour), QStringLiteral("1 of 10"));
        QTest::keyClick(s.tour, Qt::Key_Left);
        QCOMPARE(counterOf(s.tour), QStringLiteral("1 of 10"));
    }

    // A palette switch recolours the current dot and the tint spots of pages
    // 1, 7, 9 and 10; every other pixel of the tour stays as it was.
    void paletteSwitch() {
        Shown s = show();
        WalkthroughScreen *tour = s.tour;
        s.tour->pager()->setPosition(1);
        QWidget *dots = tour->findChild<QWidget *>(QStringLiteral("tourDots"));
        // Each grab once the re-polish that follows a palette switch has settled.
        QTest::qWait(50);
        const QImage green = tour->grab().toImage();
        Theme::instance().applyPalette(QStringLiteral("purple"));
        QTest::qWait(50);
        const QImage purple = tour->grab().toImage();
        const QRect changed = differences(green, purple);
        QVERIFY(!changed.isEmpty());
        QVERIFY2(QRect(dots->mapTo(tour, QPoint(0, 0)), dots->size()).contains(changed),
                 qPrintable(QStringLiteral("changed outside the dots: %1,%2 %3x%4")
                                .arg(changed.x()).arg(changed.y()).arg(changed.width()).arg(changed.height())));
        // The current dot (the second, wide one) is in the palette's primary colour.
        const QImage dotsNow = dots->grab().toImage();
        const QPoint wide(3 + 6 + 6 + 10, 3);
        QCOMPARE(QColor(dotsNow.pixel(wide)), AppColors::indigo());

        const QList<int> tinted{0, 6, 8, 9};
        for (int page = 0; page < WalkthroughScreen::kStepCount; ++page) {
            QWidget *phone = s.tour->pager()->page(page)->findChild<QWidget *>(QStringLiteral("tourPhone"));
            Theme::instance().applyPalette(QStringLiteral("green"));
            const QImage before = phone->grab().toImage();
            Theme::instance().applyPalette(QStringLiteral("purple"));
            const QImage after = phone->grab().toImage();
            QCOMPARE(differences(before, after).isEmpty(), !tinted.contains(page));
        }
    }

    // In a short window the page scrolls, by the wheel or a vertical drag,
    // and the phone keeps its size.
    void shortWindow() {
        Shown s = show({900, 520});
        auto *page = qobject_cast<QAbstractScrollArea *>(s.tour->pager()->page(0));
        QVERIFY(page);
        QWidget *phone = page->findChild<QWidget *>(QStringLiteral("tourPhone"));
        QTRY_VERIFY(page->verticalScrollBar()->maximum() > 0);
        QCOMPARE(phone->size(), QSize(264, 512));
        Wheel::turn(page, -2);
        QVERIFY(page->verticalScrollBar()->value() > 0);
        QCOMPARE(s.tour->currentIndex(), 0); // the wheel scrolled, it did not turn the page

        page->verticalScrollBar()->setValue(0);
        const QPoint start = page->rect().center();
        QTest::mousePress(page->viewport(), Qt::LeftButton, Qt::NoModifier, start);
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(page->viewport(), start - QPoint(0, 20 * i));
        QTest::mouseRelease(page->viewport(), Qt::LeftButton, Qt::NoModifier, start - QPoint(0, 120));
        QCOMPARE(page->verticalScrollBar()->value(), qMin(120, page->verticalScrollBar()->maximum()));
        QCOMPARE(s.tour->pager()->position(), 0.0);
    }

    // The dashes along a 13 px rounded box: 5 px on, 4 px off from the
    // contour's start, the last one cut where the contour ends; a second
    // contour starts its own count.
    void dashGeometry_data() {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("lastCut");
        // Length: the straight parts plus a whole circle of radius 13 (81.68).
        QTest::newRow("100 x 38: ends 1.68 into a dash") << QSizeF(100, 38) << 29 << true;  // 253.68
        QTest::newRow("100 x 40: ends in a gap") << QSizeF(100, 40) << 29 << false;         // 257.68
        QTest::newRow("26 x 26: a circle") << QSizeF(26, 26) << 10 << true;                 // 81.68
    }
    void dashGeometry() {
        QFETCH(QSizeF, box);
        QFETCH(int, count);
        QFETCH(bool, lastCut);
        const QPainterPath outline = tourDashOutline(QRectF(QPointF(3, 4), box));
        // The contour as the path measures it, its corners being curves close to quarter circles.
        const double length = outline.length();
        QVERIFY(std::abs(length - (2 * (box.width() - 26) + 2 * (box.height() - 26) + 2 * M_PI * 13)) < 0.5);
        const QList<TourDash> dashes = tourDashes(outline);
        QCOMPARE(dashes.size(), count);
        for (int i = 0; i < dashes.size(); ++i) {
            QCOMPARE(dashes[i].contour, 0);
            QCOMPARE(dashes[i].from, 9.0 * i);
            if (i + 1 < dashes.size())
                QCOMPARE(dashes[i].to - dashes[i].from, 5.0);
        }
        const TourDash &last = dashes.last();
        QVERIFY(last.from < length);
        if (lastCut)
            QVERIFY2(qFuzzyCompare(last.to, length) && last.to - last.from < 5,
                     qPrintable(QStringLiteral("%1 to %2 of %3").arg(last.from).arg(last.to).arg(length)));
        else
            QCOMPARE(last.to - last.from, 5.0);

        QPainterPath two = tourDashOutline(QRectF(QPointF(0, 0), box));
        two.addPath(tourDashOutline(QRectF(QPointF(0, 100), box)));
        const QList<TourDash> both = tourDashes(two);
        QCOMPARE(both.size(), 2 * count);
        QCOMPARE(both[count].contour, 1);
        QCOMPARE(both[count].from, 0.0);
    }

    // An amount shrinks to fit a narrow slot and never grows in a wide one.
    void amountShrinks() {
        const TourStyle style = tourStyle(800, Qt::black, 24);
        const QString amount = QStringLiteral("S/ 1,456.78");
        QCOMPARE(tourAmountSize(style, amount, 1000), 24.0);
        const double natural = style.width(amount);
        const double shrunk = tourAmountSize(style, amount, natural / 2);
        QVERIFY(shrunk < 13 && shrunk > 11);
        TourStyle fitted = style;
        fitted.size = shrunk;
        QVERIFY(fitted.width(amount) <= natural / 2 + 1);
    }
};

QTEST_MAIN(TestTour)
#include "tst_tour.moc"

// Theme, navigator, sheets, dialogs, toasts and the control kit, driven as real widgets.
#include "support/gallery.h"
#include "support/private_paths.h"
#include "support/snack_bars.h"
#include "support/wheel.h"

#include "screens/routes/route_table.h"

#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "ui/app_frame.h"
#include "ui/auto_paging.h"
#include "ui/confirm_dialog.h"
#include "ui/cross_fade.h"
#include "ui/date_picker_dialog.h"
#include "ui/icon.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/day_field.h"
#include "ui/kit/day_tile.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/fit_text.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/list_page.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/list_row.h"
#include "ui/kit/natural_scroll_area.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/page.h"
#include "ui/kit/progress_bar.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/spinner.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/motion.h"
#include "ui/navigator.h"
#include "ui/options_sheet.h"
#include "ui/reading_notice.h"
#include "ui/search_texts.h"
#include "ui/show_more_footer.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/toast.h"
#include "ui/two_line_text.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Counts its paints, to see whether a palette switch reaches it.
class PaintCounter : public QWidget {
public:
    PaintCounter() { Theme::repaintOnChange(this); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

QWidget *plainPage(const QString &name) {
    auto *page = new QWidget;
    page->setObjectName(name);
    return page;
}

QList<Toast *> toastsOf(QWidget *host) {
    return host->findChildren<Toast *>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly);
}

// A page of kit pieces (rows of buttons, fields) whose last row stands at
// the foot of the window.
QWidget *pageWithFoot(const QList<QList<QWidget *>> &rows) {
    auto *page = plainPage(QStringLiteral("form"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, Metrics::kSpace16);
    column->addStretch(1);
    for (const QList<QWidget *> &row : rows) {
        auto *line = new QHBoxLayout;
        for (QWidget *w : row)
            line->addWidget(w);
        column->addLayout(line);
    }
    return page;
}

Button *namedButton(const char *name, Button::Kind kind) {
    auto *button = new Button(QString::fromLatin1(name), kind);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// What the snack bar tests lay out: a form's foot, a sheet's, a column of
// actions, a refused field over Save; and what a bar leaves where it
// stands: a list's rows, a Save scrolled away, a page's Save under a sheet.
enum class SnackScene { PageFoot, SheetFoot, ActionColumn, RefusedField, ListRows, ScrolledAway, UnderSheet };

void buildSnackScene(Gallery::Window &window, SnackScene scene) {
    Navigator *nav = window.navigator();
    switch (scene) {
    case SnackScene::PageFoot:
    case SnackScene::UnderSheet:
        window.show(pageWithFoot({{namedButton("save", Button::Kind::Primary)}}));
        if (scene == SnackScene::UnderSheet) {
            auto *sheet = plainPage(QStringLiteral("sheet"));
            (new QVBoxLayout(sheet))->addWidget(new TextField(QStringLiteral("Nombre"), sheet));
            nav->showSheet(sheet);
        }
        return;
    case SnackScene::SheetFoot: {
        window.show(plainPage(QStringLiteral("base")));
        auto *sheet = plainPage(QStringLiteral("sheet"));
        auto *column = new QVBoxLayout(sheet);
        column->addWidget(new TextField(QStringLiteral("Nombre"), sheet));
        auto *row = new QHBoxLayout;
        for (Button *b : {namedButton("cancel", Button::Kind::Outline), namedButton("save", Button::Kind::Primary)}) {
            b->setParent(sheet);
            b->setCompact(true);
            row->addWidget(b);
        }
        column->addLayout(row);
        nav->showSheet(sheet);
        return;
    }
    case SnackScene::ActionColumn:
        window.show(pageWithFoot({{namedButton("preview", Button::Kind::Outline)},
                                  {namedButton("save", Button::Kind::Gradient)},
                                  {namedButton("send", Button::Kind::Tonal), namedButton("mark", Button::Kind::Tonal)}}));
        return;
    case SnackScene::RefusedField: {
        auto *series = new TextField(QStringLiteral("Serie de facturas"));
        series->setName(QStringLiteral("series"));
        series->setFailing(true);
        window.show(pageWithFoot({{series}, {namedButton("save", Button::Kind::Primary)}}));
        return;
    }
    case SnackScene::ListRows: {
        QList<QList<QWidget *>> rows;
        for (int i = 0; i < 14; ++i)
            rows.append({namedButton("row", Button::Kind::Row)});
        window.show(pageWithFoot(rows));
        return;
    }
    case SnackScene::ScrolledAway: {
        auto *page = plainPage(QStringLiteral("form"));
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto *area = new QScrollArea(page);
        area->setFixedHeight(400);
        auto *content = new QWidget;
        content->setFixedSize(380, 1200);
        // Below the view, where the window's foot is.
        Button *save = namedButton("save", Button::Kind::Primary);
        save->setParent(content);
        save->setGeometry(Metrics::kPageSide, 760, 300, 54);
        area->setWidget(content);
        column->addWidget(area);
        column->addStretch(1);
        window.show(page);
        return;
    }
    }
}

// Nobody but the owner may read, write or enter it.
bool ownerOnly(const QString &path) {
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & others);
}

bool close(const QColor &a, const QColor &b) {
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

// A see-through colour laid over another, as it shows on screen.
QColor over(const QColor &top, const QColor &under) {
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

// The smallest list page: n numbered cards, and what the base asked of it.
class SampleList : public ListPage {
public:
    explicit SampleList(int n) : ListPage(QStringLiteral("sample"), QStringLiteral("inventory_2")), m_count(n) {
        addSearch(QStringLiteral("sampleSearch"));
        addFab(QStringLiteral("sampleNew"), QStringLiteral("add"));
    }
    QList<int> made;
    QList<bool> reloads;
    int renders = 0;
    bool loading = false;
    void draw() { render(); }

protected:
    int cardCount() const override { return m_count; }
    QWidget *cardAt(int index) override {
        made.append(index);
        auto *card = new QWidget(grid());
        card->setFixedHeight(20);
        return card;
    }
    void reload(bool quiet) override { reloads.append(quiet); }
    void render() override {
        ++renders;
        setEmptyTexts(QStringLiteral("search_off"), QStringLiteral("Nada"));
        showList(loading, std::nullopt, m_count == 0);
    }

private:
    int m_count;
};

} // namespace

class TestUi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        PrivatePaths::use();
        Gallery::installTheme();
    }
    void cleanup() {
        Theme::instance().applyPalette(QStringLiteral("green"));
        LocaleController::instance().setCode(QStringLiteral("es"));
        ReadingNotice::setHintInterval(4000);
    }

    // The arrow picture the style sheet names is drawn lazily: it must be on
    // disk, and painted, by the time the first combo box shows.
    void comboArrowDrawnWhenFirstShown() {
        const QRegularExpression url(QStringLiteral("down-arrow \\{ image: url\\(([^)]+)\\)"));
        const QString path = url.match(qApp->styleSheet()).captured(1);
        QVERIFY(!path.isEmpty());
        // In the app's owner-only folder, not the shared system temp folder.
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY2(path.startsWith(appData + u'/'), qPrintable(path));
        // (The checkout itself may lie under the temp folder, so only the
        // folder the picture sits in is compared.)
        QVERIFY(QFileInfo(path).absolutePath() != QDir(QDir::tempPath()).absolutePath());
        QVERIFY(ownerOnly(QFileInfo(path).path()));
        QWidget window;
        window.resize(240, 80);
        auto *combo = new QComboBox(&window);
        combo->addItem(QStringLiteral("America/Lima"));
        combo->setGeometry(10, 10, 220, 52);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QFile::exists(path));
        QVERIFY(ownerOnly(path));
        const QImage shot = combo->grab().toImage();
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = shot.width() - 44; x < shot.width(); ++x)
                ink += qGray(shot.pixel(x, y)) < 160;
        QVERIFY2(ink > 4, "no arrow painted");
    }

    // The month bar's arrows keep their glyph under the pointer: the hovered arrow's fill stands apart from the
    // glyph, and the glyph is still drawn on it.
    void calendarArrowsShowOnHover() {
        QWidget window;
        window.resize(420, 380);
        auto *picker = new DatePickerDialog(QDate(2026, 5, 15), {}, {}, &window);
        picker->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor glyph = picker->calendar()->palette().color(QPalette::HighlightedText);
        const auto apart = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
        };
        for (const char *name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
            auto *arrow = picker->findChild<QToolButton *>(QLatin1String(name));
            QVERIFY(arrow);
            arrow->setAttribute(Qt::WA_UnderMouse, true);
            arrow->update();
            const QImage shot = arrow->parentWidget()->grab(arrow->geometry()).toImage();
            // The fill is the colour most of the button shows; the glyph's pixels are nearer its colour than the fill.
            QHash<QRgb, int> counts;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    ++counts[shot.pixel(x, y)];
            QRgb fill = counts.cbegin().key();
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts.value(fill))
                    fill = it.key();
            const QColor f = QColor::fromRgb(fill);
            QVERIFY2(apart(f, glyph) > 120, qPrintable(QStringLiteral("%1 on %2").arg(glyph.name(), f.name())));
            int inked = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (apart(QColor::fromRgb(it.key()), glyph) * 2 < apart(f, glyph))
                    inked += it.value();
            QVERIFY2(inked > 10, name);
        }
    }

    // Date, number and choice fields take the wheel only while they have the
    // focus: over an unfocused one the wheel scrolls the page, leaves the
    // value and gives no focus; focused, the wheel changes the value.
    void wheelNeedsFocus_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("date") << "date";
        QTest::newRow("number") << "number";
        QTest::newRow("choice") << "choice";
    }
    void wheelNeedsFocus() {
        QFETCH(QString, kind);
        QScrollArea page;
        page.setWidgetResizable(true);
        page.resize(320, 240);
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->addSpacing(80);
        QWidget *field = nullptr;
        std::function<QString()> value;
        if (kind == QLatin1String("date")) {
            auto *date = new QDateEdit(QDate(2024, 5, 10));
            value = [date] { return date->date().toString(Qt::ISODate); };
            field = date;
        } else if (kind == QLatin1String("number")) {
            auto *number = new QSpinBox;
            number->setRange(0, 100);
            number->setValue(50);
            value = [number] { return QString::number(number->value()); };
            field = number;
        } else {
            auto *choice = new QComboBox;
            choice->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
            choice->setCurrentIndex(1);
            value = [choice] { return choice->currentText(); };
            field = choice;
        }
        layout->addWidget(field);
        layout->addSpacing(800);
        auto *other = new QLineEdit;
        layout->addWidget(other);
        page.setWidget(column);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        other->setFocus();
        const QString before = value();

        Wheel::turn(field, -1);
        QCOMPARE(value(), before);
        QVERIFY(!field->hasFocus());
        const int scrolled = page.verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        field->setFocus();
        Wheel::turn(field, -1);
        QVERIFY(value() != before);
        QCOMPARE(page.verticalScrollBar()->value(), scrolled);
    }

    // Exact names pick their palette; anything else is green.
    void paletteSelection_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QColor>("primary");
        QTest::newRow("none") << QString() << "green" << QColor(0x038554);
        QTest::newRow("empty") << "" << "green" << QColor(0x038554);
        QTest::newRow("capital G") << "Green" << "green" << QColor(0x038554);
        QTest::newRow("unknown") << "teal" << "green" << QColor(0x038554);
        QTest::newRow("blue") << "blue" << "blue" << QColor(0x1A4E8A);
        QTest::newRow("purple") << "purple" << "purple" << QColor(0x6B46C1);
        QTest::newRow("yellow") << "yellow" << "yellow" << QColor(0xB7791F);
        QTest::newRow("black") << "black" << "black" << QColor(0x2B2F36);
    }
    void paletteSelection() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QFETCH(QColor, primary);
        QCOMPARE(brandPalette(name).name, expected);
        QCOMPARE(brandPalette(name).primary, primary);
        QCOMPARE(brandPalettes().size(), 7);
    }

    // A switch rewrites all four brand colours and tells listeners once; the same palette again tells nobody.
    void paletteSwitch() {
        Theme &theme = Theme::instance();
        QSignalSpy spy(&theme, &Theme::changed);
        theme.applyPalette(QStringLiteral("blue"));
        QCOMPARE(spy.count(), 1);
        theme.applyPalette(QStringLiteral("blue"));
        QCOMPARE(spy.count(), 1);
        theme.applyPalette(QStringLiteral("red"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(AppColors::indigo(), QColor(0x9B1C2E));
        QCOMPARE(AppColors::navy(), QColor(0x3B0D14));
        QCOMPARE(AppColors::indigoBright(), QColor(0xC8394C));
        QCOMPARE(AppColors::brandTint(), QColor(0xFBE9EC));
        QCOMPARE(themeColor(ColorRole::Primary), QColor(0x9B1C2E));
        theme.applyPalette(QStringLiteral("nope"));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(theme.palette().name, QStringLiteral("green"));
    }

    // The gradient runs bright, primary, dark at 0, 0.55 and 1 of the current palette.
    void brandGradient() {
        Theme::instance().applyPalette(QStringLiteral("black"));
        const QGradientStops stops = AppColors::brandGradient(QRectF(0, 0, 100, 50)).stops();
        QCOMPARE(stops.size(), 3);
        QCOMPARE(stops[0], QGradientStop(0.0, QColor(0x4A505A)));
        QCOMPARE(stops[1], QGradientStop(0.55, QColor(0x2B2F36)));
        QCOMPARE(stops[2], QGradientStop(1.0, QColor(0x14161A)));
    }

    // A cross-fade lays the old face over the widget and fades it out: the
    // first frame is the old face, the last the new one alone; a second
    // change starts from the face of that moment; with motion off nothing.
    void crossFadeGoesFromOldFaceToNew() {
        Gallery::Window window(QSize(360, 200));
        auto *page = new QWidget;
        auto *button = new Button(QStringLiteral("Total · S/ 3.50"), Button::Kind::Primary, page);
        button->setGeometry(10, 60, 300, 54);
        window.show(page);
        const QImage before = button->grab().toImage();
        const auto fades = [button] { return button->findChildren<QWidget *>(QStringLiteral("crossFade")).size(); };
        const auto motionOff = qScopeGuard([] { Motion::setEnabled(false); });
        Motion::setEnabled(true);
        CrossFade::before(button, 200);
        button->setCaption(QStringLiteral("Total · S/ 17.00"));
        QCOMPARE(fades(), 1);
        QCOMPARE(button->grab().toImage(), before);
        CrossFade::before(button, 200);
        button->setCaption(QStringLiteral("Total · S/ 20.50"));
        QCOMPARE(fades(), 1);
        QTRY_COMPARE(fades(), 0);
        const QImage after = button->grab().toImage();
        QVERIFY(after != before);
        Motion::setEnabled(false);
        CrossFade::before(button, 200);
        QCOMPARE(fades(), 0);
    }

    // A palette switch repaints live widgets and recolours the styled buttons
    // and the labels in a brand colour, faded ones at 80 %.
    void switchRepaints() {
        Gallery::Window window(QSize(360, 300));
        auto *page = new QWidget;
        auto *counter = new PaintCounter;
        counter->setParent(page);
        counter->setGeometry(0, 0, 40, 40);
        auto *button = new Button(QStringLiteral("Guardar"), Button::Kind::Primary, page);
        button->setGeometry(10, 100, 300, 54);
        // Inside a button, as on a tappable card, a label writes in the button's text role.
        auto *card = new QPushButton(page);
        card->setGeometry(0, 160, 200, 40);
        auto *label = new TextLabel(QStringLiteral("Total"), TextStyle::Title, ColorRole::Primary, card);
        auto *faded = new TextLabel(QStringLiteral("Total"), TextStyle::Title, ColorRole::Text, page);
        faded->setFaded(true);
        faded->setColorRole(ColorRole::Primary);
        faded->move(0, 200);
        auto ink = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };
        window.show(page);
        QTRY_VERIFY(counter->paints > 0);
        auto buttonColour = [button] { return button->grab().toImage().pixelColor(8, 27); };
        QVERIFY(close(buttonColour(), QColor(0x038554)));
        QCOMPARE(ink(label), QColor(0x038554));
        QCOMPARE(ink(faded), QColor::fromRgb(0x03, 0x85, 0x54, 204));

        const int before = counter->paints;
        Theme::instance().applyPalette(QStringLiteral("purple"));
        QTRY_VERIFY(counter->paints > before);
        QVERIFY2(close(buttonColour(), QColor(0x6B46C1)), qPrintable(buttonColour().name()));
        QCOMPARE(ink(label), QColor(0x6B46C1));
        QCOMPARE(ink(faded), QColor::fromRgb(0x6B, 0x46, 0xC1, 204));
        faded->setFaded(false);
        QCOMPARE(ink(faded), QColor(0x6B46C1));
        // The text is painted in that colour.
        const QImage shot = label->grab().toImage();
        bool painted = false;
        for (int y = 0; y < shot.height() && !painted; ++y)
            for (int x = 0; x < shot.width() && !painted; ++x)
                painted = close(shot.pixelColor(x, y), QColor(0x6B46C1));
        QVERIFY(painted);
        QVERIFY(Theme::instance().styleSheet().contains(QStringLiteral("#6b46c1")));
    }

    // Texts owned by the kit follow a language switch at once.
    void languageSwitchUpdatesTexts() {
        ErrorState state;
        QCOMPARE(state.retryButton()->text(), QStringLiteral("Reintentar"));
        LocaleController::instance().setCode(QStringLiteral("en"));
        QCOMPARE(state.retryButton()->text(), QStringLiteral("Retry"));
        bool titled = false;
        for (QLabel *label : state.findChildren<QLabel *>())
            titled |= label->text() == QStringLiteral("Couldn't load your data");
        QVERIFY(titled);
    }

    // A toast leaves by itself after its duration; 3 s unless told otherwise.
    void toastLeaves() {
        Gallery::Window window;
        window.show(plainPage(QStringLiteral("home")));
        QWidget *host = window.navigator();
        QElapsedTimer clock;
        clock.start();
        say(window.navigator()->currentPage(), QStringLiteral("Ticket copiado"));
        QCOMPARE(toastsOf(host).size(), 1);
        QVERIFY(toastsOf(host).first()->isVisible());
        QVERIFY(!toastsOf(host).first()->isBad());
        QTRY_VERIFY_WITH_TIMEOUT(toastsOf(host).isEmpty(), 5000);
        // Qt may fire a long single-shot timer up to 5 % early.
        QVERIFY2(clock.elapsed() >= 2850, qPrintable(QString::number(clock.elapsed())));
    }

    // A second toast lies over the first; each leaves after its own duration.
    void toastsStack() {
        Gallery::Window window;
        window.show(plainPage(QStringLiteral("home")));
        Navigator *nav = window.navigator();
        say(nav->currentPage(), QStringLiteral("Primero"), false, 300);
        say(nav->currentPage(), QStringLiteral("Segundo"), true, 1200);
        const QList<Toast *> both = toastsOf(nav);
        QCOMPARE(both.size(), 2);
        QCOMPARE(both[0]->geometry(), both[1]->geometry());
        // Later children are drawn on top.
        QCOMPARE(both[1]->message(), QStringLiteral("Segundo"));
        QVERIFY(both[1]->isBad());
        QTRY_COMPARE_WITH_TIMEOUT(toastsOf(nav).size(), 1, 1000);
        QCOMPARE(toastsOf(nav).first()->message(), QStringLiteral("Segundo"));
        QTRY_VERIFY_WITH_TIMEOUT(toastsOf(nav).isEmpty(), 2000);
    }

    // A snack bar rises above the action buttons at the foot of the route on
    // top (a page's, a sheet's, a column of them), and above a refused field
    // over them, and leaves where it stands over what is no such button: a
    // list's rows, a Save scrolled out of view, a page's Save under a sheet.
    void snackBarClearOfTheFoot_data() {
        QTest::addColumn<int>("scene");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("clear");
        QTest::newRow("a page's Save") << int(SnackScene::PageFoot) << Gallery::kPhone << QStringList{"save"};
        QTest::newRow("a sheet's Cancel and Save")
            << int(SnackScene::SheetFoot) << Gallery::kPhone << QStringList{"cancel", "save"};
        QTest::newRow("a column of actions, phone")
            << int(SnackScene::ActionColumn) << Gallery::kPhone << QStringList{"preview", "save", "send", "mark"};
        QTest::newRow("a column of actions, 1200x800")
            << int(SnackScene::ActionColumn) << QSize(1200, 800) << QStringList{"preview", "save", "send", "mark"};
        QTest::newRow("a refused field over Save")
            << int(SnackScene::RefusedField) << Gallery::kPhone << QStringList{"seriesField", "save"};
        QTest::newRow("a list's rows") << int(SnackScene::ListRows) << Gallery::kPhone << QStringList();
        QTest::newRow("a Save scrolled away") << int(SnackScene::ScrolledAway) << Gallery::kPhone << QStringList();
        QTest::newRow("a page's Save under a sheet") << int(SnackScene::UnderSheet) << QSize(1200, 800) << QStringList();
    }
    void snackBarClearOfTheFoot() {
        QFETCH(int, scene);
        QFETCH(QSize, size);
        QFETCH(QStringList, clear);
        Gallery::Window window(size);
        window.show(plainPage(QStringLiteral("empty")));
        SnackBar::show(window.navigator()->currentPage(), QStringLiteral("Guardado"));
        QVERIFY(SnackBars::onView(window.frame()));
        const QRect rest = SnackBars::placeOf(SnackBars::onView(window.frame()));
        buildSnackScene(window, SnackScene(scene));
        QApplication::processEvents();
        SnackBar::show(window.navigator()->topRoute(), QStringLiteral("Guardado"));
        Toast *bar = SnackBars::onView(window.frame());
        QVERIFY(bar);
        QList<QWidget *> buttons;
        for (const QString &name : clear) {
            buttons << window.navigator()->topRoute()->findChild<QWidget *>(name);
            QVERIFY2(buttons.last() && buttons.last()->isVisible(), qPrintable(name));
        }
        QCOMPARE(SnackBars::covered(buttons), QStringList());
        if (clear.isEmpty())
            QCOMPARE(SnackBars::placeOf(bar), rest);
        else
            QVERIFY(SnackBars::placeOf(bar).top() >= 0);
    }

    // A toast takes no taps and stays above a sheet opened after it; no context shows nothing.
    void toastIsTransparent() {
        say(nullptr, QStringLiteral("nadie"));
        Gallery::Window window;
        auto *page = plainPage(QStringLiteral("home"));
        auto *button = new QPushButton(QStringLiteral("debajo"), page);
        button->setGeometry(0, 0, 390, 120);
        window.show(page);
        say(page, QStringLiteral("Hola"), false, 5000);
        Toast *toast = toastsOf(window.navigator()).first();
        const QPoint inside = toast->geometry().center();
        QCOMPARE(window.navigator()->childAt(inside), button);
        window.navigator()->showSheet(plainPage(QStringLiteral("sheet")));
        QVERIFY(window.navigator()->children().indexOf(toast) > window.navigator()->children().indexOf(
                                                                      window.navigator()->findChild<QWidget *>(QStringLiteral("sheetLayer"))));
    }

    // A way is offered only once registered; each area's table is its own even
    // where two areas' targets share a number; a factory that builds nothing
    // pushes nothing.
    void routeTablesOpenOnlyWhatIsRegistered() {
        enum class Here { Page, Empty };
        enum class There { Page };
        using HerePages = PageRoutes<Here>;
        using ThereWays = OpenerRoutes<There>;
        Gallery::Window window;
        window.show(plainPage(QStringLiteral("home")));
        Navigator *nav = window.navigator();
        QVERIFY(!HerePages::has(Here::Page));
        QVERIFY(!HerePages::open(Here::Page, nav));

        HerePages::set(Here::Page, [] { return plainPage(QStringLiteral("pushed")); });
        HerePages::set(Here::Empty, [] { return nullptr; });
        QVERIFY(!ThereWays::has(There::Page));
        QVERIFY(!ThereWays::open(There::Page, nav->currentPage(), {}, nullptr));
        QVERIFY(!HerePages::open(Here::Page, nullptr));
        QVERIFY(!HerePages::open(Here::Empty, nav));
        QCOMPARE(nav->currentPage()->objectName(), QStringLiteral("home"));
        QVERIFY(HerePages::open(Here::Page, nav));
        QCOMPARE(nav->currentPage()->objectName(), QStringLiteral("pushed"));

        QVariant heard;
        ThereWays::set(There::Page, [](QWidget *, const QVariant &arg, QObject *, Navigator::ResultFn done) { done(arg); });
        QVERIFY(ThereWays::open(There::Page, nav->currentPage(), 7, nullptr, [&heard](const QVariant &r) { heard = r; }));
        QCOMPARE(heard.toInt(), 7);
        HerePages::set(Here::Page, {});
        QVERIFY(!HerePages::has(Here::Page));
    }

    // A pushed page closes with a result that reaches whoever pushed it.
    void pushAndPopReturnResults() {
        Gallery::Window window;
        window.show(plainPage(QStringLiteral("home")));
        Navigator *nav = window.navigator();
        QWidget *home = nav->currentPage();
        QVariant got;
        int calls = 0;
        QPointer<QWidget> detail = plainPage(QStringLiteral("detail"));
        nav->push(detail, home, [&](const QVariant &r) {
            got = r;
            ++calls;
        });
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(nav->currentPage(), detail.data());
        QVERIFY(nav->finish(detail, true));
        QCOMPARE(calls, 1);
        QCOMPARE(got, QVariant(true));
        QCOMPARE(nav->currentPage(), home);
        QTRY_VERIFY(detail.isNull());
        // The only page never closes.
        QVERIFY(!nav->pop());
        QCOMPARE(nav->depth(), 1);
    }

    // Closing a page also closes what lies above it, with no result for those; pop() closes the top with nothing.
    void finishClosesRoutesAbove() {
        Gallery::Window window;
        window.show(plainPage(QStringLiteral("home")));
        Navigator *nav = window.navigator();
        QVariantList results;
        auto *second = plainPage(QStringLiteral("second"));
        nav->push(second, nullptr, [&](const QVariant &r) { results << QStringLiteral("second=%1").arg(r.toString()); });
        nav->push(plainPage(QStringLiteral("third")), nullptr,
                  [&](const QVariant &r) { results << QStringLiteral("third=%1").arg(r.isValid()); });
        nav->finish(second, 42);
        QCOMPARE(results, QVariantList({QStringLiteral("third=0"), QStringLiteral("second=42")}));
        QCOMPARE(nav->depth(), 1);
        nav->push(plainPage(QStringLiteral("fourth")), nullptr, [&](const QVariant &r) { results << r; });
        QVERIFY(nav->pop());
        QCOMPARE(results.last(), QVariant());
    }

    // A result for an opener that is gone is dropped; replacing the stack drops every callback.
    void deadContextsHearNothing() {
        Gallery::Window window;
        window.show(plainPage(QStringLiteral("home")));
        Navigator *nav = window.navigator();
        int calls = 0;
        auto *context = new QObject;
        auto *page = plainPage(QStringLiteral("detail"));
        nav->push(page, context, [&](const QVariant &) { ++calls; });
        delete context;
        nav->finish(page, true);
        QCOMPARE(calls, 0);

        nav->push(plainPage(QStringLiteral("a")), nullptr, [&](const QVariant &) { ++calls; });
        nav->showSheet(plainPage(QStringLiteral("sheet")), nullptr, [&](const QVariant &) { ++calls; });
        auto *fresh = plainPage(QStringLiteral("signIn"));
        nav->replaceAll(fresh);
        QCOMPARE(calls, 0);
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(nav->currentPage(), fresh);
        QCOMPARE(nav->topRoute(), fresh);
    }

    // replaceTop swaps the top page and keeps the pages below it.
    void replaceTopKeepsPagesBelow() {
        Gallery::Window window;
        auto *chooser = plainPage(QStringLiteral("chooser"));
        window.show(chooser);
        Navigator *nav = window.navigator();
        nav->push(plainPage(QStringLiteral("home")));
        auto *signIn = plainPage(QStringLiteral("signIn"));
        nav->replaceTop(signIn);
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(nav->currentPage(), signIn);
        QCOMPARE(nav->routeIndexOf(chooser), 0);
    }

    // The top bar's back button shows above another page and closes its page with no result.
    void appBarBack() {
        Gallery::Window window;
        auto *home = new Page(QStringLiteral("Inicio"));
        window.show(home);
        QVERIFY(!home->appBar()->backButton()->isVisible());
        auto *detail = new Page(QStringLiteral("Detalle"));
        bool closed = false;
        QVariant got = 1;
        window.navigator()->push(detail, home, [&](const QVariant &r) {
            closed = true;
            got = r;
        });
        QTRY_VERIFY(detail->appBar()->backButton()->isVisible());
        QTest::mouseClick(detail->appBar()->backButton(), Qt::LeftButton);
        QVERIFY(closed);
        QVERIFY(!got.isValid());
    }

    // A change made on a page (or above it) turns its back (or false) into true,
    // for it and the pages under it, so each opener reloads; a typed result passes
    // as it is, a sheet in between keeps its own answer, and an unchanged page
    // still gives nothing.
    void changedPagesCloseWithTrue() {
        Gallery::Window window;
        auto *home = new Page(QStringLiteral("Inicio"));
        window.show(home);
        Navigator *nav = window.navigator();
        QVariantList heard;
        auto push = [&](Page *page, const QString &name) {
            nav->push(page, home, [&heard, name](const QVariant &r) { heard << QVariant(name + u'=' + r.toString()); });
            QTRY_VERIFY(page->appBar()->backButton()->isVisible());
        };
        auto *list = new Page(QStringLiteral("Lista"));
        push(list, QStringLiteral("list"));
        auto *event = new Page(QStringLiteral("Evento"));
        push(event, QStringLiteral("event"));
        auto *picker = plainPage(QStringLiteral("picker"));
        nav->showSheet(picker, home, [&heard](const QVariant &r) { heard << QVariant(QStringLiteral("picker=") + r.toString()); });
        auto *sell = new Page(QStringLiteral("Vender"));
        push(sell, QStringLiteral("sell"));
        Navigator::markChanged(sell->body()->parentWidget());
        QVERIFY(Navigator::hasChanged(sell) && Navigator::hasChanged(event) && Navigator::hasChanged(list));
        QVERIFY(!Navigator::hasChanged(picker));
        QTest::mouseClick(sell->appBar()->backButton(), Qt::LeftButton);
        QVERIFY(nav->finish(picker));
        QVERIFY(nav->finish(event, 42));
        QVERIFY(nav->finish(list, false));
        QCOMPARE(heard, QVariantList({QStringLiteral("sell=true"), QStringLiteral("picker="), QStringLiteral("event=42"),
                                      QStringLiteral("list=true")}));

        heard.clear();
        auto *quiet = new Page(QStringLiteral("Detalle"));
        push(quiet, QStringLiteral("quiet"));
        QVERIFY(!Navigator::hasChanged(quiet));
        QTest::mouseClick(quiet->appBar()->backButton(), Qt::LeftButton);
        QCOMPARE(heard, QVariantList({QStringLiteral("quiet=")}));
    }

    // A focused button disabled while it works, or hidden as its row is drawn
    // again, neither scrolls the page to its first field nor selects that
    // field's text; the disabled one has the focus again once enabled, and Tab
    // still goes on from there.
    void goneControlLeavesThePageInPlace() {
        Gallery::Window window;
        window.show(plainPage(QStringLiteral("home")));
        auto *page = new Page(QStringLiteral("Form"));
        auto *first = new TextField(QStringLiteral("Name"), page);
        first->setText(QStringLiteral("Rosa"));
        page->body()->addWidget(first);
        page->body()->addSpacing(2000);
        auto *save = new QPushButton(QStringLiteral("Save"), page);
        auto *after = new QPushButton(QStringLiteral("After"), page);
        page->body()->addWidget(save);
        page->body()->addWidget(after);
        window.navigator()->push(page);
        QApplication::setActiveWindow(window.frame());
        QScrollBar *bar = page->scrollArea()->verticalScrollBar();
        const auto press = [&](QWidget *control) {
            page->scrollArea()->ensureWidgetVisible(control);
            control->setFocus(Qt::MouseFocusReason);
        };
        press(save);
        QTRY_VERIFY(bar->value() > 0);
        const int at = bar->value();
        save->setEnabled(false);
        QCOMPARE(bar->value(), at);
        QVERIFY(!first->edit()->hasFocus() && !first->edit()->hasSelectedText());
        save->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), save);
        QTest::keyClick(save, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);

        press(after);
        const int atAfter = bar->value();
        after->hide();
        QCOMPARE(bar->value(), atAfter);
        QVERIFY(!first->edit()->hasFocus() && !first->edit()->hasSelectedText());
        QCOMPARE(QApplication::focusWidget(), page);
    }

    // A sheet returns the picked option; dismissing it (Escape, a tap on the scrim) returns -1.
    void sheetReturnsResult() {
        Gallery::Window window;
        window.show(plainPage(QStringLiteral("home")));
        Navigator *nav = window.navigator();
        const QList<SheetOption> options = {
            {QStringLiteral("groups"), QStringLiteral("Clientes"), {}, QStringLiteral("customers")},
            {QStringLiteral("category"), QStringLiteral("Categorías"), {}, QStringLiteral("categories")},
        };
        int picked = -2;
        OptionsSheet::pick(nav->currentPage(), QStringLiteral("Más opciones"), options, nav->currentPage(),
                           [&](int index) { picked = index; });
        auto *row = nav->findChild<ListRow *>(QStringLiteral("categories"));
        QVERIFY(row);
        QTRY_VERIFY(row->isVisible());
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(picked, 1);
        QCOMPARE(nav->depth(), 1);

        picked = -2;
        OptionsSheet::pick(nav->currentPage(), {}, options, nullptr, [&](int index) { picked = index; });
        // The layer of the first sheet may still be on its way out: take the newest.
        QWidget *layer = nav->findChildren<QWidget *>(QStringLiteral("sheetLayer")).last();
        QTest::keyClick(layer, Qt::Key_Escape);
        QCOMPARE(picked, -1);

        picked = -2;
        OptionsSheet::pick(nav->currentPage(), {}, options, nullptr, [&](int index) { picked = index; });
        QTRY_VERIFY(!nav->findChildren<QWidget *>(QStringLiteral("sheetLayer")).isEmpty());
        QWidget *open = nav->findChildren<QWidget *>(QStringLiteral("sheetLayer")).last();
        QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(picked, -1);
    }

    // A page pushed from a sheet hides the sheet until the page closes.
    void pageAboveSheet() {
        Gallery::Window window;
        window.show(plainPage(QStringLiteral("home")));
        Navigator *nav = window.navigator();
        auto *content = plainPage(QStringLiteral("sheet"));
        nav->showSheet(content);
        QWidget *layer = nav->findChild<QWidget *>(QStringLiteral("sheetLayer"));
        QVERIFY(layer->isVisible());
        auto *page = plainPage(QStringLiteral("above"));
        nav->push(page);
        QVERIFY(!layer->isVisible());
        nav->finish(page);
        QVERIFY(layer->isVisible());
        QCOMPARE(nav->topRoute(), content);
    }

    // A confirmation answers yes or no; dismissing it answers no.
    void confirmDialog_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("expected");
        QTest::newRow("yes") << "confirmYes" << true;
        QTest::newRow("no") << "confirmNo" << false;
        QTest::newRow("escape") << "" << false;
    }
    void confirmDialog() {
        QFETCH(QString, button);
        QFETCH(bool, expected);
        Gallery::Window window;
        window.show(plainPage(QStringLiteral("home")));
        Navigator *nav = window.navigator();
        std::optional<bool> answer;
        ConfirmDialog::ask(nav->currentPage(), {QStringLiteral("¿Eliminar?"), {}, {}, {}, true}, nullptr,
                           [&](bool yes) { answer = yes; });
        if (button.isEmpty()) {
            QTest::keyClick(nav->findChild<QWidget *>(QStringLiteral("dialogLayer")), Qt::Key_Escape);
        } else {
            auto *b = nav->findChild<QPushButton *>(button);
            QTRY_VERIFY(b->isVisible());
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QVERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
        QCOMPARE(nav->depth(), 1);
    }

    // The reading notice cannot be closed by the user, steps through its hints once, and closes only itself, once.
    void readingNotice() {
        ReadingNotice::setHintInterval(60);
        Gallery::Window window;
        window.show(plainPage(QStringLiteral("home")));
        Navigator *nav = window.navigator();
        ReadingNotice notice = ReadingNotice::show(nav->currentPage());
        QWidget *layer = nav->findChild<QWidget *>(QStringLiteral("dialogLayer"));
        QTest::keyClick(layer, Qt::Key_Escape);
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(nav->depth(), 2);

        auto *hint = nav->findChild<QLabel *>(QStringLiteral("readingHint"));
        QCOMPARE(hint->text(), QStringLiteral("Estamos importando tus datos…"));
        QTRY_COMPARE(hint->text(), QStringLiteral("Ya casi. Un momento más…"));
        QTest::qWait(300);
        QCOMPARE(hint->text(), QStringLiteral("Ya casi. Un momento más…"));
        LocaleController::instance().setCode(QStringLiteral("en"));
        QCOMPARE(hint->text(), QStringLiteral("Almost there. One more moment…"));

        // Something opened above the notice survives its dismissal.
        ConfirmDialog::ask(nav->currentPage(), {QStringLiteral("?")}, nullptr, {});
        ReadingNotice copy = notice;
        notice.dismiss();
        copy.dismiss();
        QVERIFY(!notice.isOpen());
        QCOMPARE(nav->depth(), 2);
        QVERIFY(nav->topRoute()->objectName() == QStringLiteral("confirmDialog"));
    }

    // A busy button shows no caption and ignores taps; it comes back as it was.
    void busyButton() {
        Button button(QStringLiteral("Guardar"));
        button.resize(200, 54);
        QSignalSpy clicks(&button, &QPushButton::clicked);
        button.setBusy(true);
        QVERIFY(button.text().isEmpty());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 0);
        button.setBusy(false);
        QCOMPARE(button.text(), QStringLiteral("Guardar"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
    }

    // The grid follows the page's width: row pairs, then columns filled on
    // their own, then one column; the same cards throughout, the footer last.
    void cardGridLaysTheSameCards() {
        QWidget page;
        page.resize(700, 600);
        auto *grid = new CardGrid(&page);
        grid->setGeometry(0, 0, 668, 600);
        grid->followWidth(&page);
        QSignalSpy relaid(grid, &CardGrid::columnsChanged);
        QList<QWidget *> cards;
        for (int i = 0; i < 5; ++i) {
            auto *card = new QWidget;
            card->setMinimumHeight(i == 0 ? 120 : 40);
            cards.append(card);
        }
        grid->setCards(cards, new ShowMoreFooter(5, 9));
        page.show();
        auto at = [grid](QWidget *w) { return w->mapTo(grid, QPoint(0, 0)); };
        QCOMPARE(grid->columns(), 2);
        QTRY_VERIFY(at(cards[1]).x() > at(cards[0]).x());
        QCOMPARE(at(cards[1]).y(), at(cards[0]).y());
        QVERIFY(at(cards[2]).y() >= at(cards[0]).y() + 120); // under the taller of its row

        grid->setFill(CardGrid::Fill::Columns);
        QTRY_COMPARE(at(cards[2]).x(), at(cards[0]).x());
        QCOMPARE(at(cards[3]).x(), at(cards[1]).x());
        QTRY_VERIFY(at(cards[3]).y() < at(cards[2]).y()); // no gap left beside the tall card
        QCOMPARE(at(cards[2]).y(), at(cards[0]).y() + 120 + Metrics::kGridGap);
        // In columns too the cards stay the grid's: another parent styles a card again.
        for (QWidget *card : cards)
            QCOMPARE(card->parentWidget(), grid);
        const QList<QWidget *> shifted{cards[1], cards[0], cards[2], cards[3], cards[4]};
        grid->setCards(shifted, grid->footer());
        QTRY_VERIFY(at(cards[0]).x() > at(cards[1]).x());
        QCOMPARE(at(cards[1]).y(), 0);
        QCOMPARE(cards[0]->parentWidget(), grid);
        grid->setCards(cards, grid->footer());
        QTRY_COMPARE(at(cards[0]).x(), 0);

        page.resize(500, 600);
        QTRY_COMPARE(grid->columns(), 1);
        QCOMPARE(relaid.count(), 1);
        QCOMPARE(grid->cards(), cards);
        QTRY_VERIFY(at(cards[4]).y() > at(cards[3]).y());
        QCOMPARE(at(cards[4]).x(), at(cards[0]).x());
        QTRY_VERIFY(grid->footer()->mapTo(grid, QPoint(0, 0)).y() > at(cards[4]).y());
    }

    // The body shows one state at a time, and its Retry asks for a reload.
    void listPageBodyShowsOneState() {
        ListPageBody body(QStringLiteral("sample"), QStringLiteral("inventory_2"));
        body.resize(400, 600);
        body.show();
        QSignalSpy retry(&body, &ListPageBody::retry);
        auto shown = [&body] {
            QStringList out;
            for (QWidget *w : {static_cast<QWidget *>(body.spinner()), static_cast<QWidget *>(body.errorState()),
                               static_cast<QWidget *>(body.emptyState()), static_cast<QWidget *>(body.scrollArea())})
                if (w->isVisible())
                    out << w->objectName();
            return out;
        };
        QCOMPARE(shown(), QStringList{QStringLiteral("sampleSpinner")});
        body.showError(QStringLiteral("Sin conexión"));
        QCOMPARE(shown(), QStringList{QStringLiteral("sampleError")});
        QCOMPARE(body.errorState()->message(), QStringLiteral("Sin conexión"));
        QTest::mouseClick(body.findChild<QPushButton *>(QStringLiteral("sampleRetry")), Qt::LeftButton);
        QCOMPARE(retry.count(), 1);
        body.showEmpty();
        QCOMPARE(shown(), QStringList{QStringLiteral("sampleEmpty")});
        body.showContent();
        QCOMPARE(shown(), QStringList{QStringLiteral("sampleScroll")});
        QCOMPARE(body.state(), ListPageBody::State::Content);
    }

    // A page's render() hands the body its loading flag, error and emptiness:
    // loading wins over a stale error, an error over an empty list.
    void listPageBodyStateOrder_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<ListPageBody::State>("state");
        QTest::newRow("loading over all") << true << true << true << ListPageBody::State::Loading;
        QTest::newRow("error over empty") << false << true << true << ListPageBody::State::Error;
        QTest::newRow("empty") << false << false << true << ListPageBody::State::Empty;
        QTest::newRow("list") << false << false << false << ListPageBody::State::Content;
    }
    void listPageBodyStateOrder() {
        QFETCH(bool, loading);
        QFETCH(bool, failed);
        QFETCH(bool, empty);
        QFETCH(ListPageBody::State, state);
        ListPageBody body(QStringLiteral("sample"), QStringLiteral("inventory_2"));
        body.showContent();
        const std::optional<QString> error = failed ? std::optional<QString>(QStringLiteral("Sin conexión")) : std::nullopt;
        body.showState(loading, error, empty);
        QCOMPARE(body.state(), state);
        if (state == ListPageBody::State::Error)
            QCOMPARE(body.errorState()->message(), QStringLiteral("Sin conexión"));
    }

    // A paged grid made the way list pages make it: the first page in order
    // with its named footer, the fill check bringing the rest into a tall
    // view, and no cards while the list is not on view.
    void cardGridPagedCards() {
        ListPageBody body(QStringLiteral("sample"), QStringLiteral("inventory_2"));
        body.resize(400, 900);
        auto *grid = new CardGrid(body.content());
        body.contentLayout()->addWidget(grid);
        AutoPaging paging([] { return 14; }, &body);
        paging.attach(body.scrollArea());
        QList<int> made;
        bool shown = true;
        auto fill = [&] {
            made.clear();
            grid->setPagedCards(shown, paging, [&](int i) {
                made.append(i);
                auto *card = new QWidget(grid);
                card->setFixedHeight(40);
                return card;
            }, QStringLiteral("sampleFooter"));
        };
        connect(&paging, &AutoPaging::pageLimitChanged, &body, fill);
        body.showContent();
        body.show();
        fill();
        QCOMPARE(made, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QCOMPARE(grid->cards().size(), 10);
        QVERIFY(grid->footer());
        QCOMPARE(grid->footer()->objectName(), QStringLiteral("sampleFooter"));
        QTRY_COMPARE(grid->cards().size(), 14);
        QVERIFY(!grid->footer());
        shown = false;
        fill();
        QVERIFY(made.isEmpty());
        QVERIFY(grid->cards().isEmpty());
    }

    // Keyed cards are made once: the same keys bring back the same cards
    // without a card made, a shifted list makes only its new keys, a key
    // met twice gives each place its own card, and forgotten keys make all
    // again; cards off the list are hidden.
    void cardGridKeepsKeyedCards() {
        ListPageBody body(QStringLiteral("sample"), QStringLiteral("inventory_2"));
        body.resize(400, 300);
        auto *grid = new CardGrid(body.content());
        body.contentLayout()->addWidget(grid);
        AutoPaging paging([] { return 30; }, &body);
        body.showContent();
        body.show();
        QList<int> made;
        const auto fill = [&](std::function<qint64(int)> key) {
            made.clear();
            grid->setPagedCards(
                true, paging,
                [&](int i) {
                    made.append(i);
                    auto *card = new QWidget(grid);
                    card->setFixedHeight(40);
                    return card;
                },
                QStringLiteral("sampleFooter"), false, key);
            return grid->cards();
        };
        const QList<QWidget *> first = fill([](int i) { return i; });
        QCOMPARE(made.size(), 10);
        QCOMPARE(fill([](int i) { return i; }), first);
        QVERIFY(made.isEmpty());
        const QList<QWidget *> shifted = fill([](int i) { return i + 5; });
        QCOMPARE(made, QList<int>({5, 6, 7, 8, 9}));
        QCOMPARE(shifted.mid(0, 5), first.mid(5));
        QVERIFY(first.at(0)->isHidden());
        QCOMPARE(fill([](int i) { return i; }), first);
        QVERIFY(made.isEmpty());
        const QList<QWidget *> twice = fill([](int) { return 7; });
        QCOMPARE(made, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QCOMPARE(QSet<QWidget *>(twice.cbegin(), twice.cend()).size(), 10);
        grid->forgetCards();
        fill([](int i) { return i; });
        QCOMPARE(made.size(), 10);
    }

    // A list page makes only the cards its paging shows, hands Retry a loud
    // reload and F5 a quiet one, keeps the trimmed search and starts over on
    // it, and floats its button in the bottom right corner.
    void listPageOwnsTheList() {
        Gallery::Window window(QSize(420, 700));
        auto *page = new SampleList(25);
        window.show(page);
        page->draw();
        QCOMPARE(page->listBody()->state(), ListPageBody::State::Content);
        QCOMPARE(page->made.mid(0, 10), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QCOMPARE(page->grid()->footer()->objectName(), QStringLiteral("sampleFooter"));
        QTRY_VERIFY(page->grid()->cards().size() > 10);

        page->loading = true;
        page->draw();
        QCOMPARE(page->listBody()->state(), ListPageBody::State::Loading);
        page->listBody()->showError(QStringLiteral("Sin conexión"));
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("sampleRetry")), Qt::LeftButton);
        QTest::keyClick(page->searchBar()->edit(), Qt::Key_F5);
        QCOMPARE(page->reloads, QList<bool>({false, true}));

        const int renders = page->renders;
        QTest::keyClicks(page->searchBar()->edit(), QStringLiteral("  tela "));
        QCOMPARE(page->query(), QStringLiteral("tela"));
        QVERIFY(page->renders > renders);
        QCOMPARE(page->paging()->pageLimit(), AutoPaging::kFirstPage);

        Button *fab = page->fab();
        QCOMPARE(fab->objectName(), QStringLiteral("sampleNew"));
        QCOMPARE(fab->geometry().right(), page->width() - 1 - Metrics::kListSide);
        QCOMPARE(fab->geometry().bottom(), page->height() - 1 - Metrics::kListSide);
    }

    // A list with a width of its own for two columns, and a footer in one
    // column only: narrower, one column under the footer; from that width on
    // two across, growing as it scrolls with nothing under the cards; back to
    // one column, the footer returns.
    void listPageFooterInOneColumnOnly() {
        Gallery::Window window(QSize(700, 700));
        auto *page = new SampleList(400);
        page->grid()->followWidth(page, 720);
        page->grid()->setFooterWhenTwoAcross(false);
        window.show(page);
        page->draw();
        QCOMPARE(page->columns(), 1);
        QVERIFY(page->grid()->footer());

        window.frame()->resize(720, 700);
        QTRY_COMPARE(page->columns(), 2);
        QVERIFY(!page->grid()->footer());
        QTRY_VERIFY(page->grid()->cards().size() > AutoPaging::kFirstPage);
        QVERIFY(page->paging()->hasMore());

        window.frame()->resize(700, 700);
        QTRY_COMPARE(page->columns(), 1);
        QVERIFY(page->grid()->footer());
    }

    // A control in a colour role paints that role: a tonal button its wash, a
    // notice its wash and border, a bordered card its border, a tile its
    // wash; the palette's own role follows a palette switch.
    void controlsTakeAColourRole() {
        Gallery::Window window(QSize(420, 600));
        auto *page = new QWidget;
        auto *approve = new Button(QStringLiteral("Aprobar"), Button::Kind::Tonal, page);
        approve->setRole(ColorRole::Income);
        approve->setGeometry(10, 10, 200, 44);
        auto *brand = new Button(QStringLiteral("Ver"), Button::Kind::Tonal, page);
        brand->setRole(ColorRole::Primary);
        brand->setGeometry(220, 10, 150, 44);
        auto *filled = new Button(QStringLiteral("Cobrar"), Button::Kind::Primary, page);
        filled->setRole(ColorRole::AccentPurple);
        filled->setGeometry(10, 60, 300, 54);
        auto *notice = new NoticeBox(page);
        notice->setRole(ColorRole::AccentOrange);
        notice->setText(QStringLiteral("Por vencer"));
        notice->setGeometry(10, 130, 300, 60);
        auto *card = new Card(page);
        card->setLook(Card::Look::Bordered, ColorRole::Danger);
        card->setGeometry(10, 200, 300, 60);
        auto *tile = new InitialsTile(QStringLiteral("Ana Díaz"), 38, page);
        tile->setRole(ColorRole::AccentBlue);
        tile->move(10, 270);
        window.show(page);
        const QColor surface = themeColor(ColorRole::Surface);
        const QColor background = themeColor(ColorRole::Background);
        // Read off the page, as the window shows it.
        auto pixel = [page](QWidget *w, int x, int y) {
            return page->grab().toImage().pixelColor(w->mapTo(page, QPoint(x, y)));
        };
        // A button's wash is laid on the white it stands on in cards and sheets.
        QTRY_VERIFY(close(pixel(approve, 6, 22), over(washed(ColorRole::Income, Wash::Soft), surface)));
        QVERIFY(close(pixel(brand, 6, 22), over(washed(ColorRole::Primary, Wash::Soft), surface)));
        QVERIFY(close(pixel(filled, 8, 27), themeColor(ColorRole::AccentPurple)));
        QVERIFY(close(pixel(notice, 280, 50), over(washed(ColorRole::AccentOrange, Wash::Soft), background)));
        QVERIFY(close(pixel(notice, 30, 0), themeColor(ColorRole::AccentOrange)));
        QVERIFY(close(pixel(card, 40, 0), themeColor(ColorRole::Danger)));
        QVERIFY(close(pixel(card, 40, 30), surface));
        QVERIFY(close(pixel(tile, 19, 3), over(washed(ColorRole::AccentBlue, Wash::Soft), background)));

        Theme::instance().applyPalette(QStringLiteral("purple"));
        QTRY_VERIFY(close(pixel(brand, 6, 22), over(washed(ColorRole::Primary, Wash::Soft), surface)));
        QVERIFY(!close(pixel(brand, 6, 22), pixel(approve, 6, 22)));
    }

    // A line too long for its box shrinks its font to the box, no further
    // than 8 pixels; one that fits keeps it; either way it reads whole.
    void fitTextShrinksToItsWidth() {
        const QString amount = QStringLiteral("S/ 12,480.50");
        FitText text(amount, TextStyle::TitleMedium, ColorRole::Income);
        const QFont natural = text.naturalFont();
        const int wide = QFontMetrics(natural).horizontalAdvance(amount);
        text.resize(wide + 10, text.height());
        QCOMPARE(text.fittedFont().pixelSize(), natural.pixelSize());
        text.resize(wide / 2, text.height());
        QVERIFY(QFontMetrics(text.fittedFont()).horizontalAdvance(amount) <= wide / 2);
        QVERIFY(text.fittedFont().pixelSize() >= natural.pixelSize() / 2 - 1);
        text.resize(4, text.height());
        QCOMPARE(text.fittedFont().pixelSize(), 8);
        QCOMPARE(text.accessibleName(), amount);
        QCOMPARE(text.toolTip(), amount);
    }

    // A share is kept between nothing and all, a share that is no number
    // reads as nothing, and any share above nothing shows its round end.
    void progressBarShare_data() {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("kept");
        QTest::newRow("below") << -0.5 << 0.0;
        QTest::newRow("not a number") << std::nan("") << 0.0;
        QTest::newRow("a little") << 0.01 << 0.01;
        QTest::newRow("half") << 0.5 << 0.5;
        QTest::newRow("above") << 1.5 << 1.0;
    }
    void progressBarShare() {
        QFETCH(double, given);
        QFETCH(double, kept);
        ProgressBar bar(given, ColorRole::Danger);
        QCOMPARE(bar.fraction(), kept);
        bar.resize(200, bar.height());
        const QImage picture = bar.grab().toImage();
        const QColor start = picture.pixelColor(bar.height() / 2, bar.height() / 2);
        QCOMPARE(close(start, themeColor(ColorRole::Danger)), kept > 0);
        QCOMPARE(close(picture.pixelColor(150, bar.height() / 2), themeColor(ColorRole::Danger)), kept >= 0.75);
    }

    // The tile's looks: by name, washed in a role, on the brand or on a
    // colour of its own; round or square; its text as written when given.
    void initialsTileLooks() {
        Gallery::Window window(QSize(300, 200));
        auto *page = new QWidget;
        auto *tile = new InitialsTile(QStringLiteral("Bodega Rosa"), 40, page);
        window.show(page);
        auto middleLeft = [tile] { return tile->grab().toImage().pixelColor(3, 20); };
        QVERIFY(close(middleLeft(), InitialsTile::background(QStringLiteral("Bodega Rosa"))));
        QCOMPARE(tile->accessibleName(), QStringLiteral("BR"));
        tile->setRole(ColorRole::AccentPurple);
        QVERIFY(close(middleLeft(), over(washed(ColorRole::AccentPurple, Wash::Soft), themeColor(ColorRole::Background))));
        tile->setBrand(QColor(0x0E9384));
        QVERIFY(close(middleLeft(), QColor(0x0E9384)));
        tile->setRound(true);
        QVERIFY(!close(tile->grab().toImage().pixelColor(1, 1), QColor(0x0E9384)));
        tile->setText(QStringLiteral("?"));
        QCOMPARE(tile->text(), QStringLiteral("?"));
        QCOMPARE(tile->accessibleName(), QStringLiteral("?"));
        tile->setText(QString());
        QCOMPARE(tile->text(), QStringLiteral("BR"));
        tile->setRole(std::nullopt);
        QVERIFY(close(middleLeft(), InitialsTile::background(QStringLiteral("Bodega Rosa"))));
    }

    // The current day tile is filled with the palette's colour; one that
    // cannot be chosen takes no click.
    void dayTile() {
        Gallery::Window window(QSize(300, 200));
        auto *page = new QWidget;
        auto *current = new DayTile(QStringLiteral("10"), QStringLiteral("10 a. m."), TextStyle::BodyStrong, page);
        current->setGeometry(10, 10, 60, 52);
        current->setCurrent(true);
        auto *blocked = new DayTile(QStringLiteral("11"), QStringLiteral("11 a. m."), TextStyle::BodyStrong, page);
        blocked->setGeometry(80, 10, 60, 52);
        blocked->setEnabled(false);
        window.show(page);
        QCOMPARE(current->accessibleName(), QStringLiteral("10 10 a. m."));
        QVERIFY(close(current->grab().toImage().pixelColor(6, 26), themeColor(ColorRole::Primary)));
        QVERIFY(!close(blocked->grab().toImage().pixelColor(6, 26), themeColor(ColorRole::Primary)));
        QSignalSpy clicks(blocked, &QAbstractButton::clicked);
        QTest::mouseClick(blocked, Qt::LeftButton);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(blocked->cursor().shape(), Qt::ArrowCursor);
    }

    // A filled pill writes in white on its role; a compact one is a small
    // count; an icon makes room for itself before the text.
    void statusPillVariants() {
        StatusPill count(QStringLiteral("3"), ColorRole::Danger);
        count.setFilled(true);
        count.setCompact(true);
        count.adjustSize();
        QCOMPARE(count.height(), 16);
        QCOMPARE(count.colorRole(), ColorRole::OnPrimary);
        QVERIFY(close(count.grab().toImage().pixelColor(count.width() / 2, 2), themeColor(ColorRole::Danger)));
        StatusPill plain(QStringLiteral("Miembro"), ColorRole::Muted);
        const int bare = plain.sizeHint().width();
        plain.setIconName(QStringLiteral("person"));
        QCOMPARE(plain.sizeHint().width(), bare + Metrics::kIconSmall + Metrics::kSpace6);
    }

    // A notice's cross asks to close it; the owner hides it.
    void noticeCloses() {
        NoticeBox notice(NoticeBox::Tone::Danger);
        notice.setText(QStringLiteral("Correo o contraseña incorrectos."));
        QVERIFY(!notice.closeButton());
        notice.setClosable(true);
        notice.resize(300, 80);
        notice.show();
        QSignalSpy closed(&notice, &NoticeBox::closed);
        QTest::mouseClick(notice.closeButton(), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QVERIFY(notice.closeButton()->geometry().right() < notice.width());
    }

    // A day field writes its day short or long, or its placeholder; a
    // clearable one offers the clear button only while a day is set.
    void dayField() {
        const QDate day(2026, 12, 14);
        DayField plain(DayField::Format::Short);
        plain.setDay(day);
        QCOMPARE(plain.value(), DateText::date(day));
        QVERIFY(!plain.clearButton());

        DayField birth(DayField::Format::Long);
        birth.setClearable(true);
        birth.resize(320, 52);
        birth.show();
        QSignalSpy cleared(&birth, &DayField::cleared);
        birth.setDay(QDate(), QStringLiteral("Elegir fecha"));
        QVERIFY(birth.value().isEmpty());
        QCOMPARE(birth.placeholder(), QStringLiteral("Elegir fecha"));
        QVERIFY(!birth.clearButton()->isVisible());
        birth.setDay(day, QStringLiteral("Elegir fecha"));
        QCOMPARE(birth.value(), DateText::longDate(day));
        QVERIFY(birth.clearButton()->isVisible());
        QVERIFY(birth.rect().contains(birth.clearButton()->geometry()));
        QTest::mouseClick(birth.clearButton(), Qt::LeftButton);
        QCOMPARE(cleared.count(), 1);
    }

    // The scroll area asks for its content's whole height at its width, and
    // no less than its least height.
    void naturalScrollAsksForItsContent() {
        NaturalScrollArea scroll;
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        for (int i = 0; i < 5; ++i) {
            auto *row = new QWidget(content);
            row->setFixedHeight(50);
            column->addWidget(row);
        }
        scroll.setWidget(content);
        scroll.resize(300, 100);
        QCOMPARE(scroll.sizeHint().height(), column->totalHeightForWidth(scroll.viewport()->width()) > 0
                                                 ? column->totalHeightForWidth(scroll.viewport()->width())
                                                 : content->sizeHint().height());
        QVERIFY(scroll.sizeHint().height() >= 250);
        scroll.setLeastHeight(96);
        QCOMPARE(scroll.minimumSizeHint().height(), 96);
    }

    // A name in a grid card is as tall as the lines it draws at the card's
    // width, one or two, though the grid's cells ask their heights without a
    // width; the second line of a longer name ends in an ellipsis.
    void twoLineTextSizesItsCard() {
        ListPageBody body(QStringLiteral("sample"), QStringLiteral("inventory_2"));
        body.resize(360, 800);
        auto *grid = new CardGrid(body.content());
        body.contentLayout()->addWidget(grid);
        QList<QWidget *> cards;
        QList<TwoLineText *> names;
        for (const QString &text : {QStringLiteral("Arroz extra 5 kg"),
                                    QStringLiteral("Aceite vegetal de girasol, botella familiar con asa de un litro, "
                                                   "en oferta hasta agotar el stock de la tienda")}) {
            auto *card = new Card(grid);
            auto *name = new TwoLineText(text, TextStyle::BodyStrong, ColorRole::Text, card);
            card->body()->addWidget(name);
            cards << card;
            names << name;
        }
        grid->setCards(cards);
        body.showContent();
        body.show();
        const int line = QFontMetrics(themeFont(TextStyle::BodyStrong)).lineSpacing();
        QTRY_COMPARE(names[1]->height(), 2 * line);
        QCOMPARE(names[0]->height(), line);
        const QStringList drawn = names[1]->lines(names[1]->width());
        QCOMPARE(drawn.size(), 2);
        QVERIFY(drawn.last().endsWith(QChar(0x2026)));
    }

    // The segmented control reports only a change of segment.
    void segmentedControl() {
        SegmentedControl control({QStringLiteral("Todos"), QStringLiteral("Ingresos"), QStringLiteral("Gastos")});
        control.setObjectName(QStringLiteral("filter"));
        control.resize(300, 46);
        QSignalSpy spy(&control, &SegmentedControl::currentChanged);
        QTest::mouseClick(control.findChild<QPushButton *>(QStringLiteral("filter_0")), Qt::LeftButton);
        QCOMPARE(spy.count(), 0);
        QTest::mouseClick(control.findChild<QPushButton *>(QStringLiteral("filter_2")), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), 2);
        QCOMPARE(control.currentIndex(), 2);
        QVERIFY(control.segment(2)->isChecked());
        QVERIFY(!control.segment(0)->isChecked());
    }

    // A field shows its error under the box, and its eye button reveals a password.
    void textField() {
        TextField field(QStringLiteral("Contraseña"));
        field.setName(QStringLiteral("password"));
        field.setPassword(true);
        QCOMPARE(field.edit()->objectName(), QStringLiteral("password"));
        QCOMPARE(field.edit()->echoMode(), QLineEdit::Password);
        QTest::mouseClick(field.findChild<QAbstractButton *>(QStringLiteral("revealPassword")), Qt::LeftButton);
        QCOMPARE(field.edit()->echoMode(), QLineEdit::Normal);

        QSignalSpy typed(&field, &TextField::textChanged);
        QTest::keyClicks(field.edit(), QStringLiteral("abc"));
        QCOMPARE(typed.count(), 3);
        field.setError(QStringLiteral("Al menos 6 caracteres"));
        bool shown = false;
        for (QLabel *label : field.findChildren<QLabel *>())
            shown |= label->text() == QStringLiteral("Al menos 6 caracteres") && !label->isHidden();
        QVERIFY(shown);
        field.setError({});
        for (QLabel *label : field.findChildren<QLabel *>())
            QVERIFY(label->text() != QStringLiteral("Al menos 6 caracteres") || label->isHidden());
    }

    // Count badges: nothing at 0, the number up to 99, then "99+".
    void badgeText_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << -1 << "";
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("one") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
    }
    void badgeText() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(IconButton::badgeText(count), text);
    }

    // A long list's search texts made a slice at a time: a key typed before
    // they are all made, or after the list changed while they were, finds
    // what a search of the list on view finds, no more and no less.
    void searchTextsMadeInSlices_data() {
        QTest::addColumn<int>("turns"); // of the event loop before the key; -1: until all are made
        QTest::addColumn<QString>("change");
        QTest::newRow("key before the first slice") << 0 << "none";
        QTest::newRow("key mid-way") << 2 << "none";
        QTest::newRow("key once all are made") << -1 << "none";
        QTest::newRow("list replaced mid-way") << 2 << "replaced";
        QTest::newRow("list replaced and forgotten mid-way") << 2 << "forgotten";
        QTest::newRow("list replaced and made anew mid-way") << 2 << "prepared anew";
        QTest::newRow("a record edited mid-way") << 2 << "edited";
        QTest::newRow("list replaced, as long, once all are made") << -1 << "forgotten";
    }
    void searchTextsMadeInSlices() {
        QFETCH(int, turns);
        QFETCH(QString, change);
        // Long enough for many slices; every tenth record holds "Mar".
        QStringList list;
        for (int i = 0; i < 30000; ++i)
            list << (i % 10 == 0 ? QStringLiteral("Mar %1").arg(i) : QStringLiteral("Sol %1").arg(i));
        const auto text = [](const QString &name) { return SearchTexts::of({name}); };
        SearchTexts texts;
        texts.prepare(list, text);
        if (turns < 0)
            QTRY_VERIFY(texts.made());
        for (int i = 0; i < turns; ++i)
            QCoreApplication::processEvents();
        if (turns > 0)
            QVERIFY2(!texts.made(), "the key is to come while the texts are being made");
        if (change != QLatin1String("none") && change != QLatin1String("edited")) {
            QStringList other; // as long, other records: "Mar" where the first had "Sol"
            for (int i = 0; i < list.size(); ++i)
                other << (i % 10 == 3 ? QStringLiteral("Mar %1").arg(i) : QStringLiteral("Sol %1").arg(i));
            list = other;
        }
        if (change == QLatin1String("edited"))
            list[7] = QStringLiteral("MARINA");
        if (change == QLatin1String("forgotten") || change == QLatin1String("prepared anew"))
            texts.forget();
        if (change == QLatin1String("prepared anew")) {
            texts.prepare(list, text);
            QCoreApplication::processEvents();
        }
        texts.follow(list, text);
        QVERIFY(texts.made());
        for (const QString &query : {QStringLiteral("mar"), QStringLiteral("sol 29999"), QStringLiteral("marina")}) {
            QList<qsizetype> found, expected;
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (texts.holds(i, query))
                    found << i;
                if (list.at(i).toLower().contains(query))
                    expected << i;
            }
            QCOMPARE(found, expected);
        }
        // Nothing is left to be made behind the key's back.
        QCoreApplication::processEvents();
        QVERIFY(texts.made());
    }

    // A search typed on and rubbed out, key by key, finds at each key what a
    // look through the whole list finds, from a query's kept finds or not;
    // a list forgotten and replaced is looked through anew, even at a query
    // asked before.
    void searchTextsFindAsTypedAndRubbedOut() {
        QStringList list;
        for (int i = 0; i < 3000; ++i)
            list << QStringLiteral("%1 %2").arg(i % 7 == 0 ? "Marta" : i % 5 == 0 ? "Mario" : "Sol").arg(i);
        const auto text = [](const QString &name) { return SearchTexts::of({name}); };
        const auto whole = [&list](const QString &query) {
            QList<qsizetype> out;
            for (qsizetype i = 0; i < list.size(); ++i)
                if (list.at(i).toLower().contains(query))
                    out << i;
            return out;
        };
        SearchTexts texts;
        const QStringList typed{"m", "ma", "mar", "mart", "marta", "marta 1", "marta 12", "marta 1", "marta",
                                "mar", "mari", "mario", "mar", "", "1", "12", "1", "", "sol 29", "sol 2999"};
        for (const QString &query : typed)
            QCOMPARE(texts.found(list, text, query), whole(query));
        list.replace(0, QStringLiteral("Mariela"));
        list.replace(14, QStringLiteral("Sol"));
        texts.forget();
        for (const QString &query : {QStringLiteral("mar"), QStringLiteral("mari"), QStringLiteral("marta")})
            QCOMPARE(texts.found(list, text, query), whole(query));
    }

    // Icons come from the Material font by ligature name; unknown names are recognised.
    void icons() {
        QVERIFY(Icon::exists(QStringLiteral("receipt_long")));
        QVERIFY(Icon::exists(QStringLiteral("cloud_off")));
        QVERIFY(!Icon::exists(QStringLiteral("no_such_icon_here")));
        const QImage image = Icon::pixmap(QStringLiteral("lock"), Qt::black, 24).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(inked > 30);
    }

    // The gallery's cut check: a text wider than a scroll area is cut by it
    // unless the area scrolls sideways; a text that fits is never flagged.
    void galleryFindsTextCutByAViewport_data() {
        QTest::addColumn<int>("labelWidth");
        QTest::addColumn<int>("sideways"); // Qt::ScrollBarPolicy
        QTest::addColumn<bool>("cut");
        QTest::newRow("wider, scrolls down only") << 400 << int(Qt::ScrollBarAlwaysOff) << true;
        QTest::newRow("wider, scrolls sideways too") << 400 << int(Qt::ScrollBarAsNeeded) << false;
        QTest::newRow("fits, scrolls down only") << 150 << int(Qt::ScrollBarAlwaysOff) << false;
    }
    void galleryFindsTextCutByAViewport() {
        QFETCH(int, labelWidth);
        QFETCH(int, sideways);
        QFETCH(bool, cut);
        Gallery::Window window(QSize(360, 300));
        auto *page = new QWidget;
        auto *area = new QScrollArea(page);
        area->setObjectName(QStringLiteral("narrowArea"));
        area->setGeometry(20, 20, 200, 200);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy(sideways));
        auto *content = new QWidget;
        content->setFixedSize(labelWidth, 400);
        auto *label = new QLabel(QStringLiteral("Balance of the month"), content);
        label->setGeometry(0, 10, labelWidth, 30);
        area->setWidget(content);
        window.show(page);
        const QStringList problems = window.save(QStringLiteral("ui_cut_by_viewport")).problems;
        const bool flagged = std::any_of(problems.begin(), problems.end(), [](const QString &p) {
            return p.contains(u"Balance of the month") && p.contains(u"narrowArea");
        });
        QVERIFY2(flagged == cut, qPrintable(problems.join(u'\n')));
    }
};

QTEST_MAIN(TestUi)
#include "tst_ui.moc"

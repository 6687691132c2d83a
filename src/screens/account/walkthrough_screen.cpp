/*
 * Builds a full-screen tour: a row of pages, each with a phone picture, a title and a text, under
 * a counter and above dots and two buttons. The pager holds the position. Buttons and arrow keys
 * only ask it to move, and its currentChanged signal sets m_index and calls render(), which brings
 * the counter, dots and captions into line. Phone pictures are looked up by a key made of page,
 * language and tint, and a chain of zero-delay timers prepares them one by one after the screen is
 * shown. The setup methods must run in the constructor's order, since each appends to the same
 * column and render() uses the widgets of them all.
 */
#include "screens/account/walkthrough_screen.h"

#include "l10n/locale_controller.h"
#include "screens/account/tour_mockups.h"
#include "ui/fonts.h"
#include "ui/kit/button.h"
#include "ui/kit/icon_button.h"
#include "ui/metrics.h"
#include "ui/motion.h"
#include "ui/navigator.h"
#include "ui/paged_view.h"
#include "ui/theme.h"
#include "ui/tour_drawing.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Also the width of an idle dot, which makes it a circle.
constexpr int kTourDotHeight = 6;
constexpr int kTourDotWide = 20;
constexpr int kTourDotMargin = 3; // either side of each dot
// Passed through Motion::ms before use, and a result of 0 makes the dots jump instead of slide.
constexpr int kTourDotMs = 240;
constexpr int kTourCloseSize = 40;
// Past this the texts and buttons stop growing with the window.
constexpr int kTourTextWidth = 440;
// Room for the two buttons alone; setupFoot() adds the side margins on top.
constexpr int kTourFootWidth = 480;

// One page of the tour: its texts and the picture its phone shows.
struct TourStep {
    QString title;
    QString body;
    bool tinted; // the picture has spots in the palette's tint
    // Called again for each accent and each picture, so it must give the same result for the same
    // tint.
    std::function<TourMockup(const QColor &tint)> mockup;
};

// The order here is the page order. The list must have kStepCount entries (ten here): the pager
// gets one page per entry, while the counter, the dots and the last-page check count with
// kStepCount. The texts are plain strings, so a page keeps the ones it was built with.
QList<TourStep> tourSteps() {
    // Wraps a maker that takes no tint so that it fits TourStep::mockup. Entries built with it
    // have tinted false; those that pass their maker directly have it true. Keep the two in step,
    // because TourPhoneView::key() includes the tint only when tinted is set.
    auto fixed = [](TourMockup (*make)()) { return [make](const QColor &) { return make(); }; };
    return {
        {tr2("Asuntos a controlar: empresa o personal", "Issues to track: company or personal"),
         tr2("Cada negocio, proyecto o casa vive en su propio asunto a controlar. Márcalo como empresa o personal y "
             "agrega tu RUC/DNI, ubicación y logo.",
             "Every business, project or home lives in its own issue to track. Mark it company or personal and add "
             "your tax ID/ID, location and logo."),
         true, mockupActivities},
        {tr2("Registra ingresos y gastos", "Log income and expenses"),
         tr2("Añade cada movimiento con monto, fecha y una nota corta. Verás el saldo del día y del mes de un vistazo.",
             "Add each entry with amount, date and a short note. See today's and the month's balance at a glance."),
         false, fixed(mockupTrack)},
        {tr2("Cotizaciones profesionales", "Professional quotes"),
         tr2("Arma el presupuesto con el servicio y sus costos, y envía un PDF elegante o un enlace para que tu cliente "
             "firme desde el celular.",
             "Build the quote with the service and its costs, then send an elegant PDF or a link for your client to "
             "sign from their phone."),
         false, fixed(mockupQuotes)},
        {tr2("Ventas y productos", "Sales and products"),
         tr2("Vende desde tu catálogo de productos: el stock se descuenta y la ganancia se calcula sola.",
             "Sell from your product catalog: stock is drawn down and profit is calculated automatically."),
         false, fixed(mockupSales)},
        {tr2("Clientes reutilizables", "Reusable customers"),
         tr2("Guarda a tus clientes una vez y reúsalos en ventas y cotizaciones sin volver a escribirlos.",
             "Save your customers once and reuse them across sales and quotes without retyping."),
         false, fixed(mockupCustomers)},
        {tr2("Ordena por categorías", "Organize with categories"),
         tr2("Etiqueta tus movimientos por categoría (sueldos, ventas, alquiler…) para saber en qué se va el dinero.",
             "Tag entries by category (payroll, sales, rent…) to understand where your money goes."),
         false, fixed(mockupCategories)},
        {tr2("Miembros y roles", "Members and roles"),
         tr2("Como admin, invita a más personas: contadores, socios o familiares. Cada uno con su rol y sus propios "
             "permisos.",
             "As admin, invite others — accountants, partners, family. Each one has their own role and permissions."),
         true, mockupMembers},
        {tr2("Trabaja en tu moneda", "Work in your currency"),
         tr2("Elige la moneda al crear el asunto a controlar (PEN, USD, EUR). Todos los totales se muestran en ella.",
             "Pick the currency when you create the issue to track (PEN, USD, EUR). Every total is shown in it."),
         false, fixed(mockupCurrency)},
        {tr2("Adjunta comprobantes", "Attach receipts"),
         tr2("Sube el recibo, la boleta o el PDF a cada movimiento. Se quedan guardados para cuando los necesites.",
             "Upload the receipt, invoice or PDF to any entry. It stays with the record whenever you need it."),
         true, mockupAttachments},
        {tr2("Reportes en PDF", "PDF reports"),
         tr2("Descarga tu historial en PDF por rango de fechas, con totales por categoría y, si quieres, los "
             "comprobantes adjuntos incluidos.",
             "Download your history as a PDF for any date range, with category totals and — if you want — the "
             "attached receipts embedded."),
         true, mockupReports},
    };
}

// Centred text that wraps at most `measure` wide, with a line height of its
// own (the kit's labels keep the font's). It takes the column's whole width,
// so its height always follows the width it is given.
class TourText : public QWidget {
public:
    TourText(const QString &text, const QFont &font, ColorRole role, double lineHeight, int measure)
        : m_text(text), m_font(font), m_role(role), m_lineHeight(lineHeight), m_measure(measure) {
        setAccessibleName(text);
        // With a fixed vertical policy and height-for-width, the layout gives the text the height
        // its wrapped lines need, no more and no less.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QString text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    // Rounded up so that the last line is not clipped: three body lines at 13 px and 1.45 need
    // 56.55 px and get 57.
    int heightForWidth(int width) const override { return int(std::ceil(lines(width).size() * step())); }
    QSize sizeHint() const override { return {m_measure, heightForWidth(m_measure)}; }
    // Zero lets the column become narrower than the measure; the real minimum height is set in
    // resizeEvent().
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // The layout's minimum follows the lines at the width given, so a narrow
    // page scrolls instead of squeezing the text.
    void resizeEvent(QResizeEvent *) override {
        const int height = heightForWidth(width());
        // Setting the minimum makes the layout run again, so it is done only when the number of
        // lines has changed the height.
        if (minimumHeight() != height)
            setMinimumHeight(height);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setFont(m_font);
        p.setPen(themeColor(m_role));
        double y = 0;
        // Wraps with the same lines() and step() as heightForWidth(), so what is drawn fits the
        // height that was asked for.
        for (const QString &line : lines(width())) {
            p.drawText(QRectF(0, y, width(), step()), Qt::AlignCenter, line);
            y += step();
        }
    }

private:
    // Needs a font sized in pixels, as tourFont() makes them; pixelSize() is -1 for a font sized
    // in points.
    double step() const { return m_font.pixelSize() * m_lineHeight; }
    QStringList lines(int width) const {
        QTextLayout layout(m_text, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        QStringList out;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The narrower of widget and measure decides: a 600 px widget with a measure of 440
            // wraps at 440 and centres the lines in 600, while a 300 px one wraps at 300. The
            // lower bound of 1 covers a widget that has no width yet.
            line.setLineWidth(qMax(1, qMin(width, m_measure)));
            // The space at which a line breaks belongs to that line; left in, it would push the
            // centred text off centre.
            out << m_text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return out;
    }

    QString m_text;
    QFont m_font;
    ColorRole m_role;
    double m_lineHeight;
    int m_measure;
};

// Sizes in pixels, which TourText::step() depends on.
QFont tourFont(int pixels, QFont::Weight weight) {
    QFont font(appFontFamily());
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The phone of one page: its picture, painted once and kept (the shadows are
// painted by the page behind it, as they reach past the phone).
class TourPhoneView : public QWidget {
public:
    TourPhoneView(int index, const TourStep &step) : m_index(index), m_step(step) {
        // warmPictures() finds the phone by this name and casts the result to TourPhoneView, so no
        // other widget inside a page may carry it.
        setObjectName(QStringLiteral("tourPhone"));
        setFixedSize(kTourPhoneSize);
        setAttribute(Qt::WA_TranslucentBackground);
        Theme::repaintOnChange(this);
    }
    // Builds the whole mockup to read one colour; TourColumn uses it to pick the shadows.
    QColor accent() const { return m_step.mockup(tint()).accent; }
    // Whatever changes the picture must be part of this key. A tinted page ends in the colour, as
    // in "|#rrggbb", and gets a new key when the palette changes; an untinted page ends in a bare
    // "|" and keeps its key. The pixel ratio is handed to tourPhonePicture() separately.
    QString key() const {
        return QStringLiteral("tour%1|%2|%3")
            .arg(m_index)
            .arg(LocaleController::instance().code(), m_step.tinted ? tint().name() : QString());
    }
    // Used by paintEvent() to draw and by warmPictures() just to have the picture made ahead of
    // time.
    QImage picture() const { return tourPhonePicture(key(), devicePixelRatioF(), m_step.mockup(tint()).paint); }

protected:
    // What the picture had to cut short is told to whoever checks the screen
    // (the gallery), as a label's text would be.
    void paintEvent(QPaintEvent *) override {
        QPainter(this).drawImage(QPointF(0, 0), picture());
        // Read after picture() has run, so that the picture for this key already exists when its
        // cuts are asked for.
        setProperty("cutTexts", tourPictureCuts(key()));
    }

private:
    static QColor tint() { return AppColors::brandTint(); }
    int m_index;
    TourStep m_step;
};

// The column of a page: the phone, its title and its text, centred in the
// page's height; it paints the phone's shadows behind the phone.
class TourColumn : public QWidget {
public:
    // The phone must be a direct child of this column: paintEvent() uses its pos() as a point in
    // the column. tourPage() sees to that by adding it to the column's layout, which also makes
    // the column its owner.
    explicit TourColumn(TourPhoneView *phone) : m_phone(phone) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QImage shadows = tourPhoneShadows(m_phone->accent(), devicePixelRatioF());
        // The shadow image starts kTourShadowRoom to the left of and above the phone, hence the
        // shift back by that much.
        p.drawImage(QPointF(m_phone->pos()) - QPointF(kTourShadowRoom, kTourShadowRoom), shadows);
    }

private:
    TourPhoneView *m_phone;
};

// One page: the column in a scroll area of its own, for windows too short for it.
QScrollArea *tourPage(int index, const TourStep &step) {
    // Returned without a parent; setupPager() hands it to the pager.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("tourPage_%1").arg(index + 1));
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the column follow the viewport's width, which the text wrapping relies on, and fill
    // its height, which the two stretches share. When the minimum heights add up to more than the
    // viewport, the page scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll area would otherwise take the focus on a click or a tab; this leaves it to the
    // screen and its buttons.
    scroll->setFocusPolicy(Qt::NoFocus);

    auto *phone = new TourPhoneView(index, step);
    auto *column = new TourColumn(phone);
    column->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(Metrics::kPageSide, Metrics::kSpace8, Metrics::kPageSide, Metrics::kSpace8);
    layout->setSpacing(0);
    // Equal stretches here and at the end centre the content, and shrink to nothing in a short
    // window.
    layout->addStretch(1);
    layout->addWidget(phone, 0, Qt::AlignHCenter);
    layout->addSpacing(Metrics::kSpace20);
    auto *title = new TourText(step.title, tourFont(18, QFont::ExtraBold), ColorRole::Text, 1.2, kTourTextWidth);
    title->setObjectName(QStringLiteral("tourTitle"));
    layout->addWidget(title);
    layout->addSpacing(Metrics::kSpace6);
    // The measure loses the same 6 px per side as the row's margins: in a wide window the title
    // wraps at 440 px and the body at 428.
    auto *body = new TourText(step.body, tourFont(13, QFont::Normal), ColorRole::Muted, 1.45,
                              kTourTextWidth - 2 * Metrics::kSpace6);
    body->setObjectName(QStringLiteral("tourBody"));
    // The text sits 6 px further in than the title.
    auto *bodyRow = new QHBoxLayout;
    bodyRow->setContentsMargins(Metrics::kSpace6, 0, Metrics::kSpace6, 0);
    bodyRow->addWidget(body);
    layout->addLayout(bodyRow);
    layout->addStretch(1);
    scroll->setWidget(column);
    return scroll;
}

} // namespace

// "3 of 10" in a white pill.
class TourCounter : public QWidget {
public:
    TourCounter() {
        setObjectName(QStringLiteral("tourCounter"));
        m_font = tourFont(11, QFont::Bold);
    }
    QString text() const { return m_text; }
    // The width depends on the text ("10 of 10" is wider than "9 of 10"), so the layout has to ask
    // for sizeHint() again.
    void setText(const QString &text) {
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(m_font);
        return {metrics.horizontalAdvance(m_text) + 2 * Metrics::kSpace12, metrics.height() + 2 * Metrics::kSpace6};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 1 px pen is centred on its path, so half a pixel of inset keeps the whole border
        // inside the widget.
        const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(TourColor::of(TourColor::kCounterBorder), 1));
        p.setBrush(TourColor::of(TourColor::kWhite));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.setFont(m_font);
        p.setPen(TourColor::of(TourColor::kCounterText));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QFont m_font;
};

// One dot per page; the current one wide and in the palette's primary
// colour, the change drawn over 240 ms.
class TourDots : public QWidget {
public:
    // Needs a count of at least 1, because the first dot starts as the current one.
    explicit TourDots(int count) : m_from(size_t(count), 0.0), m_to(size_t(count), 0.0), m_slide(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("tourDots"));
        // Matches m_current being 0, so a first setCurrent(0) returns early and nothing slides
        // when the screen opens.
        m_from[0] = m_to[0] = 1.0;
        m_slide->setStartValue(0.0);
        m_slide->setEndValue(1.0);
        // The value runs evenly from 0 to 1; share() applies the easing.
        QObject::connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_progress = v.toDouble();
            update();
        });
        setFixedSize(sizeHint());
        Theme::repaintOnChange(this);
    }
    int current() const { return m_current; }
    // Starts a new slide from whatever is on screen. If it comes halfway between dots 0 and 1,
    // both hold a share of 0.5, and they shrink from there while the new dot grows, with no jump.
    void setCurrent(int index) {
        if (index == m_current)
            return;
        // Must come before m_to and m_progress change, since share() reads both. Each pass reads
        // and writes only entry i, so updating in place is fine.
        for (size_t i = 0; i < m_from.size(); ++i)
            m_from[i] = share(int(i));
        std::fill(m_to.begin(), m_to.end(), 0.0);
        m_to[size_t(index)] = 1.0;
        m_current = index;
        m_slide->stop();
        const int ms = Motion::ms(kTourDotMs);
        // Without motion the progress goes straight to 1, so share() returns the new target at
        // once.
        m_progress = ms > 0 ? 0.0 : 1.0;
        if (ms > 0) {
            m_slide->setDuration(ms);
            m_slide->start();
        }
        update();
    }
    // Where dot i is drawn, for the tests and the eye alike.
    QRectF dotRect(int i) const {
        // Centres the row by its resting width, which also holds during a slide because the shares
        // add up to 1. With dot 0 current and the widget at its natural width, dot 2 starts at 26
        // + 12 + 3 = 41.
        double x = (width() - naturalWidth()) / 2.0;
        for (int k = 0; k < i; ++k)
            x += dotWidth(k) + 2 * kTourDotMargin;
        return {x + kTourDotMargin, 0, dotWidth(i), double(kTourDotHeight)};
    }
    QSize sizeHint() const override {
        const int count = int(m_from.size());
        // Every dot takes 6 px plus 3 on either side, and one of them the extra 14 px: ten dots
        // need 120 + 14 = 134.
        return {count * (kTourDotHeight + 2 * kTourDotMargin) + (kTourDotWide - kTourDotHeight), kTourDotHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor idle = TourColor::of(TourColor::kDotIdle);
        const QColor on = AppColors::indigo();
        for (int i = 0; i < int(m_from.size()); ++i) {
            const double t = share(i);
            // Colour follows the same share as width, so a dot that is half grown is also half
            // coloured.
            p.setBrush(QColor::fromRgbF(float(idle.redF() + (on.redF() - idle.redF()) * t),
                                        float(idle.greenF() + (on.greenF() - idle.greenF()) * t),
                                        float(idle.blueF() + (on.blueF() - idle.blueF()) * t)));
            p.drawRoundedRect(dotRect(i), kTourDotHeight / 2.0, kTourDotHeight / 2.0);
        }
    }

private:
    // How far dot i is the current one, from 0 to 1. At a progress of 0.25 the easing gives
    // 0.0625: the growing dot is 6.875 px wide and the shrinking one 19.125, together 26 as at
    // rest.
    double share(int i) const {
        const double eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(m_progress);
        return m_from[size_t(i)] + (m_to[size_t(i)] - m_from[size_t(i)]) * eased;
    }
    double dotWidth(int i) const { return kTourDotHeight + (kTourDotWide - kTourDotHeight) * share(i); }
    double naturalWidth() const { return sizeHint().width(); }

    // Shares at the start of the slide; m_to holds those at its end, with 1 for the current dot
    // and 0 for the others.
    std::vector<double> m_from;
    std::vector<double> m_to;
    QVariantAnimation *m_slide;
    // 1 means at rest on m_to.
    double m_progress = 1.0;
    int m_current = 0;
};

// The column layout has to exist before the setup methods, which fetch it through layout().
// render() comes last because it writes to the counter, the dots and both buttons.
WalkthroughScreen::WalkthroughScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("walkthroughScreen"));
    // The shortcuts work only while the focus is on the screen or inside it, so the screen itself
    // must be able to take it.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setupTopBar();
    setupPager();
    setupFoot();
    setupKeys();
    render();
}

void WalkthroughScreen::setupTopBar() {
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(Metrics::kPageSide, Metrics::kSpace12, Metrics::kSpace12, Metrics::kSpace8);
    m_counter = new TourCounter;
    bar->addWidget(m_counter, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    m_close = new IconButton(QStringLiteral("close"), tr2("Cerrar", "Close"));
    m_close->setObjectName(QStringLiteral("tourClose"));
    m_close->setRole(ColorRole::Muted);
    m_close->setDiameter(kTourCloseSize);
    Navigator::markBack(m_close);
    connect(m_close, &QAbstractButton::clicked, this, &WalkthroughScreen::close);
    bar->addWidget(m_close, 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout *>(layout())->addLayout(bar);
}

void WalkthroughScreen::setupPager() {
    m_pager = new PagedView;
    m_pager->setObjectName(QStringLiteral("tourPager"));
    const QList<TourStep> steps = tourSteps();
    for (int i = 0; i < steps.size(); ++i)
        m_pager->addPage(tourPage(i, steps[i]));
    // Connected after the pages are added, so no signal sent while adding them can reach render()
    // before setupFoot() has made the dots and buttons. This is the one place that changes m_index
    // after construction.
    connect(m_pager, &PagedView::currentChanged, this, [this](int index) {
        m_index = index;
        render();
    });
    // The stretch gives the pager all the height that the top bar and the foot leave over.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_pager, 1);
}

void WalkthroughScreen::setupFoot() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    m_dots = new TourDots(kStepCount);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addSpacing(Metrics::kSpace12);

    auto *foot = new QWidget;
    // The row's side margins lie inside this widget, so they are added for the buttons to reach
    // the full 480 px.
    foot->setMaximumWidth(kTourFootWidth + 2 * Metrics::kPageSide);
    auto *row = new QHBoxLayout(foot);
    row->setContentsMargins(Metrics::kPageSide, 0, Metrics::kPageSide, Metrics::kSpace16);
    row->setSpacing(Metrics::kSpace12);
    m_previous = new Button(QString(), Button::Kind::Outline);
    m_previous->setObjectName(QStringLiteral("tourPrevious"));
    // The tour keeps the app's own green whatever the palette.
    m_previous->setRole(ColorRole::Brand);
    m_next = new Button(QString(), Button::Kind::Primary);
    m_next->setObjectName(QStringLiteral("tourNext"));
    m_next->setRole(ColorRole::Brand);
    row->addWidget(m_previous, 1);
    row->addWidget(m_next, 1);
    // As wide as the window up to its limit, centred past it.
    foot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    // The large factor leaves the side stretches almost nothing, under half a pixel each at 400
    // px, until the foot reaches its maximum width; from then on they share the rest equally.
    centred->addWidget(foot, 1000);
    centred->addStretch(1);
    column->addLayout(centred);
    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    // On the last page, where render() captions it as finishing, this button closes the tour.
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_index == kStepCount - 1)
            close();
        else
            step(1);
    });
}

void WalkthroughScreen::setupKeys() {
    auto bind = [this](QKeySequence key, auto action) {
        auto *shortcut = new QShortcut(key, this);
        // Keeps the keys from acting while the focus is elsewhere in the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::Key_Left), [this] { step(-1); });
    // Unlike the right-hand button, this key does not close the tour on the last page.
    bind(QKeySequence(Qt::Key_Right), [this] { step(1); });
    // Enter presses the button that has the focus, else the right-hand one.
    auto enter = [this] {
        // The cast gives null when nothing or something other than a button has the focus, such as
        // the screen itself, and then m_next is pressed. click() does nothing on a disabled
        // button.
        auto *focused = qobject_cast<QAbstractButton *>(focusWidget());
        (focused && isAncestorOf(focused) ? focused : static_cast<QAbstractButton *>(m_next))->click();
    };
    // Qt tells the main Return key from the keypad's Enter, so both are bound.
    bind(QKeySequence(Qt::Key_Return), enter);
    bind(QKeySequence(Qt::Key_Enter), enter);
}

// Counts from the page the pager is heading for, not from m_index, so that a second press during a
// slide from 2 to 3 asks for 4. Nothing is clamped here: with a target of 0, the Left key passes
// -1 on to animateTo().
void WalkthroughScreen::step(int by) { m_pager->animateTo(m_pager->targetIndex() + by); }

// Does nothing when the screen is not inside a navigator.
void WalkthroughScreen::close() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this);
}

// Derives everything from m_index and can be repeated at will. The counter shows it from 1, so
// index 2 reads "3 of 10".
void WalkthroughScreen::render() {
    const bool last = m_index == kStepCount - 1;
    m_counter->setText(tr2(QStringLiteral("%1 de %2"), QStringLiteral("%1 of %2")).arg(m_index + 1).arg(kStepCount));
    m_dots->setCurrent(m_index);
    m_previous->setCaption(tr2("Anterior", "Previous"));
    // Affects the button alone; the Left key goes to step() directly.
    m_previous->setEnabled(m_index > 0);
    m_next->setCaption(last ? tr2("Terminar", "Finish") : tr2("Siguiente", "Next"));
}

void WalkthroughScreen::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), TourColor::of(TourColor::kPage));
}

void WalkthroughScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Waits for the event loop, so that showing the screen is not held up by painting pictures.
    QTimer::singleShot(0, this, &WalkthroughScreen::warmPictures);
}

// Prepares one picture per turn of the event loop, so input and drawing get their chance in
// between. m_warmed lasts as long as the screen, so showing it again carries on where it stopped,
// or ends at once when all turns are used. The timers are tied to this object and do not fire once
// it is gone.
void WalkthroughScreen::warmPictures() {
    if (m_warmed >= kStepCount)
        return;
    // The page in view and its neighbours first, then the rest in order.
    const int order = m_warmed++;
    // Odd turns look ahead and even ones back: 0, +1, -1, +2, -2 and so on. From page 0 of ten
    // that gives 0, 1, 9, 2, 8 up to 5, each page once as long as m_index stays put. Adding
    // kStepCount before the remainder keeps the index from going negative.
    const int index = (m_index + (order % 2 ? (order + 1) / 2 : -(order / 2)) + kStepCount) % kStepCount;
    // The phone views have no meta-object of their own; their name finds them.
    if (auto *phone = m_pager->page(index)->findChild<QWidget *>(QStringLiteral("tourPhone")))
        static_cast<TourPhoneView *>(phone)->picture();
    QTimer::singleShot(0, this, &WalkthroughScreen::warmPictures);
}

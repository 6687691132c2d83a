/*
 * Shows a searchable list of trades in a sheet and reports the one picked, or a trade typed by the
 * user. show() builds the picker and hands it to the navigator; each change of the search text
 * makes render() rebuild the rows from scratch. A click on a row goes through pick(), which
 * finishes the sheet with the text, and the callback given to show() turns that result into an
 * optional string. The rows also set the sheet's height, so render() asks for a new layout each
 * time.
 */
#include "screens/books/business_type_picker.h"

#include "l10n/locale_controller.h"
#include "ui/icon.h"
#include "ui/kit/text_field.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A row of the list: the trade and, on the current one, a check mark; the
// typed-trade row leads with an add icon and reads in bold.
class TradeRow : public QAbstractButton {
public:
    // The check mark is a plain flag fixed at construction, not the button's own checked state; a
    // row is replaced rather than updated.
    TradeRow(const QString &text, const QString &leading, bool checked, bool bold, QWidget *parent)
        : QAbstractButton(parent), m_leading(leading), m_checked(checked), m_bold(bold) {
        setText(text);
        // The full text, since the painted one may be cut short with an ellipsis.
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {280, 48}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(themeColor(ColorRole::Background));
            p.drawRoundedRect(QRectF(rect()), Metrics::kRadius12, Metrics::kRadius12);
        }
        QRect textRect = rect().adjusted(12, 0, -12, 0);
        if (!m_leading.isEmpty()) {
            Icon::paint(&p, QRectF(12, (height() - 22) / 2.0, 22, 22), m_leading, AppColors::indigo());
            // The icon covers 12 to 34, so the text starts at 46, leaving a gap of 12.
            textRect.setLeft(46);
        }
        if (m_checked) {
            Icon::paint(&p, QRectF(width() - 34, (height() - 22) / 2.0, 22, 22), QStringLiteral("check"),
                        AppColors::indigo());
            // Keeps long text clear of the check mark: in a row 280 wide the mark covers 246 to
            // 268 and the text's right edge is set to 238.
            textRect.setRight(width() - 42);
        }
        const QFont font = themeFont(m_bold ? TextStyle::CardTitle : TextStyle::Body);
        p.setFont(font);
        p.setPen(themeColor(ColorRole::Text));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(text(), Qt::ElideRight, textRect.width()));
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_leading;
    bool m_checked;
    bool m_bold;
};

// Tells the sheet its height for a width, so it is as tall as its rows up to
// the sheet's limit and scrolls beyond it.
class Column : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // A layout must be installed before this is called. With no spacing or margins the height
        // is the sum of the rows, so three rows of 48 give 144.
        QLayout *rows = layout();
        return rows->hasHeightForWidth() ? rows->totalHeightForWidth(width) : rows->sizeHint().height();
    }
};

} // namespace

// The texts are both what the rows show and what a pick returns, so they stay the same in either
// language. A trade's position goes into its row's object name: inserting or reordering entries
// renames the rows after them.
const QStringList &BusinessTypePicker::trades() {
    static const QStringList list{
        QStringLiteral("Abarrotes / bodega"),
        QStringLiteral("Minimarket"),
        QStringLiteral("Panadería y pastelería"),
        QStringLiteral("Restaurante"),
        QStringLiteral("Juguería / cafetería"),
        QStringLiteral("Pollería"),
        QStringLiteral("Licorería"),
        QStringLiteral("Ferretería"),
        QStringLiteral("Ferretería eléctrica"),
        QStringLiteral("Repuestos de moto"),
        QStringLiteral("Repuestos de auto"),
        QStringLiteral("Taller mecánico"),
        QStringLiteral("Farmacia / botica"),
        QStringLiteral("Ropa y confecciones"),
        QStringLiteral("Calzado"),
        QStringLiteral("Celulares y accesorios"),
        QStringLiteral("Librería y bazar"),
        QStringLiteral("Juguetería"),
        QStringLiteral("Ferretería agrícola / agroveterinaria"),
        QStringLiteral("Veterinaria"),
        QStringLiteral("Peluquería / barbería"),
        QStringLiteral("Salón de belleza"),
        QStringLiteral("Óptica"),
        QStringLiteral("Florería"),
        QStringLiteral("Catering y eventos"),
        QStringLiteral("Fotografía y video"),
        QStringLiteral("Imprenta y publicidad"),
        QStringLiteral("Carpintería"),
        QStringLiteral("Gasfitería / electricista"),
        QStringLiteral("Transporte y mudanzas"),
        QStringLiteral("Alquiler de equipos"),
        QStringLiteral("Consultoría y servicios profesionales"),
    };
    return list;
}

BusinessTypePicker::BusinessTypePicker(const QString &current) : m_current(current) {
    setObjectName(QStringLiteral("businessTypePicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kListSide, Metrics::kSpace4, Metrics::kListSide, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace12);
    m_title = new QLabel(tr2(QStringLiteral("¿Qué vende tu negocio?"), QStringLiteral("What does the business sell?")),
                         this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(themeFont(TextStyle::TitleMedium));
    m_title->setContentsMargins(Metrics::kSpace4, 0, Metrics::kSpace4, 0);
    column->addWidget(m_title);
    // Created before the first render(), which reads its text.
    m_search = new TextField({}, this);
    m_search->setName(QStringLiteral("tradeSearch"));
    m_search->setLeadingIcon(QStringLiteral("search"));
    m_search->setPlaceholder(tr2(QStringLiteral("ej. abarrotes, ferretería, catering, repuestos de moto"),
                                 QStringLiteral("e.g. groceries, hardware, catering, motorbike parts")));
    column->addWidget(m_search);
    m_rows = new Column;
    m_rows->setObjectName(QStringLiteral("tradeRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Vertically the scroll area's own size hint is ignored: it takes the space left over, and
    // heightForWidth() counts the rows instead.
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The scroll area takes ownership of m_rows, which is why it is created without a parent. This
    // call can also switch on the background fill, so the line that switches it off has to stay
    // below.
    m_scroll->setWidget(m_rows);
    // The scroll area fills its widget with the window colour; the sheet is white.
    m_rows->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    connect(m_search, &TextField::textChanged, this, [this] { render(); });
    // Waits for the next turn of the event loop, since the picker is not yet in its sheet here.
    // The edit is the timer's context, so nothing runs if it is gone by then.
    QTimer::singleShot(0, m_search->edit(), [edit = m_search->edit()] { edit->setFocus(Qt::OtherFocusReason); });
    Theme::repaintOnChange(this);
    // Fills the list for the first time; with an empty search it holds every trade.
    render();
}

void BusinessTypePicker::render() {
    // Taking an item out of a layout hands it over, and a layout item does not own its widget, so
    // both are deleted.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Two forms of the text: query keeps the capitals for the value to return, key is lower-cased
    // for matching.
    const QString query = m_search->text().trimmed();
    const QString key = query.toLower();
    QStringList rows;
    bool exact = false;
    for (const QString &trade : trades()) {
        const QString lower = trade.toLower();
        if (key.isEmpty() || lower.contains(key))
            rows << trade;
        // A typed trade that equals a listed one in all but case gets no row of its own.
        // "ferretería" lists the three trades containing it and is exact; "ferre" lists the same
        // three, with the typed row above them.
        if (!key.isEmpty() && lower == key)
            exact = true;
    }
    m_shown.clear();
    m_typed.reset();
    if (!query.isEmpty() && !exact) {
        // m_typed holds the bare text, while m_shown gets the label with its quotation marks.
        m_typed = query;
        const QString label = tr2(QStringLiteral("Usar “"), QStringLiteral("Use “")) + query + QStringLiteral("”");
        auto *typed = new TradeRow(label, QStringLiteral("add"), false, true, m_rows);
        typed->setObjectName(QStringLiteral("typedTrade"));
        // The text is captured by value because the row outlives this call. The click returns it
        // without the label around it.
        connect(typed, &QAbstractButton::clicked, this, [this, query] { pick(query); });
        m_rowsLayout->addWidget(typed);
        typed->show();
        m_shown << label;
    }
    for (int i = 0; i < rows.size(); ++i) {
        const QString trade = rows[i];
        // Compared exactly, capitals included. A current trade that was typed and is not in the
        // list leaves every row unchecked.
        auto *row = new TradeRow(trade, {}, trade == m_current, false, m_rows);
        // Numbered by the place in the full list, not among the rows shown: "Restaurante" is
        // trade_3 even when the search leaves it alone.
        row->setObjectName(QStringLiteral("trade_%1").arg(trades().indexOf(trade)));
        row->setProperty("current", trade == m_current);
        connect(row, &QAbstractButton::clicked, this, [this, trade] { pick(trade); });
        m_rowsLayout->addWidget(row);
        // Shown now, not on the next turn, so the sheet's height counts it.
        row->show();
        m_shown << trade;
    }
    // The sheet's height follows its rows.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    // A list scrolled down before the change would otherwise keep its offset and could hide the
    // first matches.
    m_scroll->verticalScrollBar()->setValue(0);
}

// The height that shows everything without scrolling. The column has three parts, hence two gaps,
// and the rows are measured at the width left inside the side margins.
int BusinessTypePicker::heightForWidth(int width) const {
    const QMargins m = layout()->contentsMargins();
    const int inner = width - m.left() - m.right();
    return m.top() + m.bottom() + 2 * layout()->spacing() + m_title->sizeHint().height() +
           m_search->sizeHint().height() + m_rows->heightForWidth(inner);
}

void BusinessTypePicker::pick(const QString &trade) {
    // Outside a navigator there is nothing to finish, and the pick has no effect.
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, trade);
}

void BusinessTypePicker::show(QWidget *from, const QString &current, QObject *context,
                              std::function<void(std::optional<QString>)> done) {
    Navigator *navigator = Navigator::of(from);
    // Without a navigator no picker is created and done is never called.
    if (!navigator)
        return;
    SheetOptions options;
    // The picker scrolls its rows itself, so that the title and the search field stay in place.
    options.scrollable = false;
    options.maxHeightFraction = 0.85;
    navigator->showSheet(
        new BusinessTypePicker(current), context,
        [done = std::move(done)](const QVariant &result) {
            if (!done)
                return;
            // A picked trade arrives as a valid value; an invalid one means that none was picked
            // and becomes nullopt, so the caller can tell a dismissal from a text.
            if (result.isValid())
                done(result.toString());
            else
                done(std::nullopt);
        },
        options);
}

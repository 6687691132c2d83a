/*
 * Lets the user narrow and tap categories, and hands the choice back through the navigator as one
 * QVariant. The constructor builds the search field and an empty row area, and render() refills
 * that area from matching() at the start and after each change of the text. A tapped row, or Enter
 * on a lone match, finishes the sheet with a category id or with the string "none". pick() turns
 * that back into its answer: an invalid variant means dismissed, a string means "No category", a
 * number is an id. The senders and pick() must therefore agree on these types.
 */
#include "screens/ledger/category_picker_sheet.h"

#include "l10n/app_localizations.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CategoryPickerSheet::CategoryPickerSheet(QList<Category> categories, std::optional<qint64> currentId, QWidget *parent)
    : QWidget(parent), m_categories(std::move(categories)), m_currentId(currentId) {
    setObjectName(QStringLiteral("categoryPickerSheet"));
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kListSide, Metrics::kSpace4, Metrics::kListSide, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("categorySearch"));
    m_search->setPlaceholderText(l.text(QStringLiteral("Buscar una categoría"), QStringLiteral("Search a category")));
    m_search->addAction(Icon::icon(QStringLiteral("search"), themeColor(ColorRole::Muted), Metrics::kIconMedium),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(44);
    column->addWidget(m_search);
    m_rows = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(Metrics::kSpace2);
    column->addWidget(m_rows);
    connect(m_search, &QLineEdit::textChanged, this, &CategoryPickerSheet::render);
    // Enter takes the one category the search leaves.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // The matches are worked out afresh from the text instead of being read from the rows. The
        // text must also be more than blanks, or Enter in an untouched field would pick the
        // category of a list that holds just one.
        const QList<Category> shown = matching(m_categories, m_search->text());
        if (shown.size() == 1 && !m_search->text().trimmed().isEmpty())
            Navigator::of(this)->finish(this, QVariant(shown.first().id));
    });
    // This has to follow the creation of both m_search and m_rowsLayout, since render() reads the
    // one and fills the other.
    render();
    m_search->setFocus();
}

// A blank query gives back the whole list in its own order. Otherwise the query may sit anywhere
// in the name, so " CA " finds "Barcas". Accents count: "cafe" does not find "Café".
QList<Category> CategoryPickerSheet::matching(const QList<Category> &categories, const QString &query) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return categories;
    QList<Category> out;
    for (const Category &c : categories)
        if (c.name.toLower().contains(q))
            out.append(c);
    return out;
}

// Builds one tappable row under m_rows; the caller names it and adds it to the layout. An empty id
// marks the "No category" row.
QWidget *CategoryPickerSheet::row(const QString &name, const QString &icon, bool current, std::optional<qint64> id) {
    auto *button = new Button({}, Button::Kind::Row, m_rows);
    button->setMinimumHeight(44);
    button->setProperty("current", current);
    auto *line = new QHBoxLayout(button);
    line->setContentsMargins(Metrics::kSpace12, Metrics::kSpace6, Metrics::kSpace12, Metrics::kSpace6);
    line->setSpacing(Metrics::kRowGap);
    const ColorRole role = current ? ColorRole::Primary : ColorRole::Muted;
    line->addWidget(new IconView(icon, 22, role, button));
    auto *label = new TextLabel(name, TextStyle::Body, current ? ColorRole::Primary : ColorRole::Text, button);
    // Names are free text, so markup in one, such as "<b>", is shown as typed and not formatted.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setWeight(current ? QFont::ExtraBold : QFont::DemiBold);
    label->setFont(f);
    // The label covers most of the button, so it lets the mouse through for the tap to reach the
    // button's clicked signal.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(label, 1);
    if (current)
        line->addWidget(new IconView(QStringLiteral("check"), Metrics::kIconMedium, ColorRole::Primary, button));
    connect(button, &QPushButton::clicked, this,
            [this, id] { Navigator::of(this)->finish(this, id ? QVariant(*id) : QVariant(QStringLiteral("none"))); });
    return button;
}

void CategoryPickerSheet::render() {
    // takeAt() hands the layout item over, so it is deleted here, while its widget goes once
    // control is back in the event loop. Until then the old rows are still children of m_rows.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const AppLocalizations &l = AppLocalizations::current();
    // This row is added outside the filter, so it stays on offer whatever the query, and it is the
    // checked one when the entry has no category.
    QWidget *none = row(l.text(QStringLiteral("Sin categoría"), QStringLiteral("No category")),
                        QStringLiteral("label_off"), !m_currentId, std::nullopt);
    none->setObjectName(QStringLiteral("categoryRowNone"));
    m_rowsLayout->addWidget(none);
    const QList<Category> shown = matching(m_categories, m_search->text());
    for (const Category &c : shown) {
        QWidget *r = row(c.name, QStringLiteral("label"), m_currentId && *m_currentId == c.id, c.id);
        r->setObjectName(QStringLiteral("categoryRow_%1").arg(c.id));
        m_rowsLayout->addWidget(r);
    }
    if (shown.isEmpty()) {
        auto *empty = new TextLabel(
            l.text(QStringLiteral("Ninguna categoría coincide."), QStringLiteral("No category matches that.")),
            TextStyle::Small, ColorRole::Muted, m_rows);
        empty->setObjectName(QStringLiteral("categoryNoMatch"));
        empty->setAlignment(Qt::AlignCenter);
        m_rowsLayout->addWidget(empty);
    }
}

void CategoryPickerSheet::pick(QWidget *from, const QList<Category> &categories, std::optional<qint64> currentId,
                               QObject *context, std::function<void(std::optional<CategoryPick>)> done) {
    // Without a navigator around from, no sheet opens and done is not called.
    Navigator *nav = Navigator::of(from);
    if (!nav)
        return;
    SheetOptions options = SheetOptions::menuFrom(from);
    options.maxHeightFraction = 0.72;
    nav->showSheet(
        new CategoryPickerSheet(categories, currentId), context,
        [done](const QVariant &result) {
            if (!done)
                return;
            if (!result.isValid())
                return done(std::nullopt);
            // The type is tested before the number is read, because "none" read as a number gives
            // 0 and would pass for the category with id 0.
            if (result.typeId() == QMetaType::QString)
                return done(CategoryPick{});
            done(CategoryPick{result.toLongLong()});
        },
        options);
}

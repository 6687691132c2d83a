/*
 * Asks for a state's tax rate and a note on what it is made of. ask opens the dialog through the
 * Navigator; save closes it with the two texts in a list, and Cancel closes it with no result. The
 * callback in ask turns that list into a TypedRate, or anything else into nullopt. The texts
 * travel exactly as typed, with no check of the number on the way.
 */
#include "screens/tax/sales_tax_rate_dialog.h"

#include "l10n/locale_controller.h"
#include "screens/tax/sales_tax_screen.h"
#include "ui/kit/button.h"
#include "ui/kit/text_field.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kRateDialogWidth = 420;
constexpr int kRateDialogConfirmWidth = 110;
} // namespace

SalesTaxRateDialog::SalesTaxRateDialog(const QString &state, const QString &rate, const QString &note,
                                       const std::optional<double> &baseRate, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("salesTaxRateDialog"));
    // A minimum, not a fixed width, so longer content may still widen the dialog.
    setMinimumWidth(kRateDialogWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace24, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace14);
    column->addWidget(
        new TextLabel(state + QStringLiteral(" · ") + tr2("Tasa", "Rate"), TextStyle::Title, ColorRole::Text, this));
    m_rate = new TextField(tr2("Tasa", "Rate"), this);
    m_rate->setName(QStringLiteral("salesTaxRateInput"));
    m_rate->setText(rate);
    m_rate->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_rate->setTrailing(new TextLabel(QStringLiteral("%"), TextStyle::Body, ColorRole::Muted));
    column->addWidget(m_rate);
    m_note = new TextField(tr2("De qué se compone", "What it is made of"), this);
    m_note->setName(QStringLiteral("salesTaxNoteInput"));
    m_note->setPlaceholder(tr2("6.5 estado + 3.75 Seattle", "6.5 state + 3.75 Seattle"));
    m_note->setText(note);
    column->addWidget(m_note);
    // The line is left out when no base rate is known. The two-argument arg fills both places in
    // one pass, and the last percent sign is plain text: with state WA and a rate text of 6.5 it
    // reads "WA's own base rate is 6.5%."
    if (baseRate) {
        auto *base = new TextLabel(
            tr2("La tasa base de %1 es %2%. Lo local va encima, y eso lo pones tú.",
                "%1's own base rate is %2%. The local part goes on top, and that part is yours to add.")
                .arg(state, SalesTaxScreen::rateText(*baseRate)),
            TextStyle::Small, ColorRole::Muted, this);
        base->setObjectName(QStringLiteral("salesTaxBaseLine"));
        base->setWordWrap(true);
        column->addWidget(base);
    }

    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kSpace10);
    row->addStretch();
    auto *cancel = new Button(tr2("Cancelar", "Cancel"), Button::Kind::Text, this);
    cancel->setObjectName(QStringLiteral("salesTaxRateCancel"));
    row->addWidget(cancel);
    auto *save = new Button(tr2("Guardar", "Save"), Button::Kind::Primary, this);
    save->setObjectName(QStringLiteral("salesTaxRateSave"));
    save->setCompact(true);
    save->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    save->setMinimumWidth(kRateDialogConfirmWidth);
    save->setDefault(true);
    row->addWidget(save);
    column->addLayout(row);

    // Finishing without a value is what ask recognises as a cancel.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->finish(this);
    });
    connect(save, &QPushButton::clicked, this, &SalesTaxRateDialog::save);
    // Submitting either field does the same as the Save button.
    connect(m_rate, &TextField::submitted, this, &SalesTaxRateDialog::save);
    connect(m_note, &TextField::submitted, this, &SalesTaxRateDialog::save);
    Navigator::guardLeave(this, [] {
        return LeaveQuestion::forChanges(tr2("¿Descartar los cambios de la tasa?", "Discard the changes to this rate?"));
    });
    // The zero timer waits until control is back in the event loop, after the constructor has
    // returned and the caller has had its chance to show the dialog. The edit is also the timer's
    // context, so nothing runs if it is destroyed first. Selecting the text lets typing replace
    // the old rate.
    QTimer::singleShot(0, m_rate->edit(), [edit = m_rate->edit()] {
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    });
}

// The order matters, rate first and note second, because ask reads the list by position.
void SalesTaxRateDialog::save() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->finish(this, QVariantList{m_rate->text(), m_note->text()});
}

void SalesTaxRateDialog::ask(QWidget *from, const QString &state, const QString &rate, const QString &note,
                             const std::optional<double> &baseRate, QObject *context,
                             std::function<void(std::optional<TypedRate>)> done) {
    // Without a navigator no dialog opens and done is not called.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showDialog(new SalesTaxRateDialog(state, rate, note, baseRate), context,
                          [done = std::move(done)](const QVariant &result) {
                              if (!done)
                                  return;
                              // The size tells a save from a cancel: a result without a list gives
                              // an empty one, while a save always gives two entries, even when
                              // both fields were cleared. Saving "10.25" with "6.5 state + 3.75
                              // Seattle" therefore reaches done as a TypedRate of those two texts.
                              const QVariantList fields = result.toList();
                              if (fields.size() == 2)
                                  done(TypedRate{fields.at(0).toString(), fields.at(1).toString()});
                              else
                                  done(std::nullopt);
                          });
}

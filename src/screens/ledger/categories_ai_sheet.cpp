/*
 * Fetches category proposals for a kind of business, lets the user tick them and creates the
 * ticked ones one after another. m_error and m_proposals together tell which state the sheet is
 * in: failed, waiting, nothing new, or a list. render rebuilds the body for that state and ends in
 * renderTicks, which alone is enough when only a tick or the busy state changes. The ticks
 * themselves live in m_picked, by name, and the rows just show them. A creation run does not
 * depend on the sheet; if the sheet is still there at the end, it is finished with the number
 * created.
 */
#include "screens/ledger/categories_ai_sheet.h"

#include "api/api_service.h"
#include "api/error_text.h"
#include "api/ledger_api.h"
#include "l10n/locale_controller.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/natural_scroll_area.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/spinner.h"
#include "ui/kit/text_label.h"
#include "ui/kit/tick_box.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {

// A few proposals, however short the window; also the room of the wait and of
// a refusal up to four lines long, so that neither moves the sheet.
constexpr int kProposalsLeastHeight = 96;

// One proposal: the whole row toggles it, the box included.
class ProposalRow : public Button {
public:
    // The button's own caption stays empty because the name and purpose are child labels that can
    // wrap. m_name is kept as the key by which renderTicks looks up the row's tick.
    ProposalRow(const CategoryDraft &draft, QWidget *parent)
        : Button(QString(), Button::Kind::Row, parent), m_name(draft.name) {
        // As tall as its wrapped texts at the width it is given.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(Metrics::kSpace4, Metrics::kSpace8, Metrics::kSpace8, Metrics::kSpace8);
        row->setSpacing(Metrics::kSpace10);
        m_box = new TickBox(this);
        m_box->setObjectName(QStringLiteral("proposalBox"));
        row->addWidget(m_box, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(Metrics::kTextGap);
        auto *name = new TextLabel(draft.name, TextStyle::BodyStrong, ColorRole::Text, this);
        name->setWordWrap(true);
        // The labels let presses through to the row. The tick box does not, so its clicks are
        // passed on to the row below.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        if (!draft.purpose.isEmpty()) {
            auto *purpose = new TextLabel(draft.purpose, TextStyle::Small, ColorRole::Muted, this);
            purpose->setWordWrap(true);
            purpose->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(purpose);
        }
        row->addLayout(texts, 1);
        // The box and the row answer alike; the sheet decides the ticks.
        connect(m_box, &QAbstractButton::clicked, this, [this] { click(); });
    }
    QString name() const { return m_name; }
    TickBox *box() const { return m_box; }
    void setTicked(bool ticked) {
        // With the box's signals blocked, showing a tick is not mistaken for a change made by the
        // user. A box that was clicked directly may have flipped by itself already; this brings it
        // back in line with m_picked.
        const QSignalBlocker block(m_box);
        m_box->setChecked(ticked);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    // The texts wrap, so the row's height depends on its width and is worked out by the layout.
    int heightForWidth(int w) const override { return layout()->heightForWidth(w); }

private:
    QString m_name;
    TickBox *m_box;
};

} // namespace

QString CategoriesAiSheet::createCaption(int count) {
    return tr2(QStringLiteral("Crear %1 categorías"), QStringLiteral("Create %1 categories")).arg(count);
}

QString CategoriesAiSheet::createdMessage(int count) {
    return tr2(QStringLiteral("Se crearon %1 categorías."), QStringLiteral("%1 categories created.")).arg(count);
}

CategoriesAiSheet::CategoriesAiSheet(ApiService &api, const QString &businessType, QWidget *parent)
    : QWidget(parent), m_api(api), m_businessType(businessType) {
    setObjectName(QStringLiteral("categoriesAiSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace10);

    auto *head = new QHBoxLayout;
    head->setSpacing(Metrics::kSpace10);
    head->addWidget(new IconView(QStringLiteral("auto_awesome"), Metrics::kIconLarge, ColorRole::Primary, this));
    auto *title = new TextLabel(
        tr2(QStringLiteral("Categorías para este negocio"), QStringLiteral("Categories for this business")),
        TextStyle::Title, ColorRole::Text, this);
    title->setWordWrap(true);
    head->addWidget(title, 1);
    column->addLayout(head);
    auto *lead = new TextLabel(tr2(QStringLiteral("Marca las que quieras. No se crea nada hasta que lo hagas."),
                                   QStringLiteral("Tick the ones you want. Nothing is created until you do.")),
                               TextStyle::Small, ColorRole::Muted, this);
    lead->setWordWrap(true);
    column->addWidget(lead);

    // The sheet grows to all the proposals, but gives way to the create
    // button when the window is too short, and scrolls.
    auto *scroll = new NaturalScrollArea(this);
    scroll->setObjectName(QStringLiteral("proposalsScroll"));
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scroll->setLeastHeight(kProposalsLeastHeight);
    scroll->viewport()->setAutoFillBackground(false);
    m_scroll = scroll;
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    m_state = new QVBoxLayout(holder);
    m_state->setContentsMargins(0, 0, 0, 0);
    m_state->setSpacing(Metrics::kSpace2);
    scroll->setWidget(holder);
    holder->setAutoFillBackground(false); // setWidget turned it on; the sheet is white
    column->addWidget(scroll, 1);

    m_create = new Button(QString(), Button::Kind::Primary, this);
    m_create->setObjectName(QStringLiteral("createProposals"));
    connect(m_create, &QPushButton::clicked, this, &CategoriesAiSheet::create);
    column->addSpacing(Metrics::kSpace6);
    column->addWidget(m_create);

    // Drawn before the request goes out, so that the wait is on view and m_stateBox already exists
    // when the answer comes.
    render();
    load();
}

// Every proposal starts out ticked. A failure leaves m_proposals unset, which keeps the create
// button hidden while the error is shown. The QPointer covers an answer that arrives after the
// sheet is gone.
void CategoriesAiSheet::load() {
    QPointer<CategoriesAiSheet> self(this);
    m_load = m_api.ledger().draftCategories(m_businessType, this, [self](Result<QList<CategoryDraft>> r) {
        if (!self)
            return;
        if (r.ok()) {
            self->m_proposals = r.value();
            for (const CategoryDraft &d : r.value())
                self->m_picked.insert(d.name);
        } else {
            self->m_error = errorText(r.error());
        }
        self->render();
    });
}

void CategoriesAiSheet::render() {
    // The old box is deleted only when control returns to the event loop. m_stateBox points to the
    // new one from here on, so renderTicks does not touch the old rows.
    if (m_stateBox)
        m_stateBox->deleteLater();
    m_stateBox = new QWidget(m_state->parentWidget());
    m_stateBox->setObjectName(QStringLiteral("proposalsState"));
    auto *box = new QVBoxLayout(m_stateBox);
    box->setContentsMargins(0, Metrics::kSpace6, 0, 0);
    box->setSpacing(Metrics::kSpace2);
    m_state->addWidget(m_stateBox);

    // The error is tested first because m_proposals is unset after a failed load too, and the
    // sheet would otherwise look as if it were still waiting.
    if (m_error) {
        auto *panel = new NoticeBox(NoticeBox::Tone::Danger, m_stateBox);
        panel->setObjectName(QStringLiteral("proposalsError"));
        panel->setText(*m_error);
        panel->textLabel()->setObjectName(QStringLiteral("proposalsErrorText"));
        box->addWidget(panel);
    } else if (!m_proposals) {
        box->addSpacing(Metrics::kSpace12);
        box->addWidget(new Spinner(28, ColorRole::Primary, m_stateBox), 0, Qt::AlignHCenter);
        auto *thinking = new TextLabel(
            tr2(QStringLiteral("Pensando en este negocio…"), QStringLiteral("Thinking about this business…")),
            TextStyle::Small, ColorRole::Muted, m_stateBox);
        thinking->setObjectName(QStringLiteral("proposalsThinking"));
        thinking->setAlignment(Qt::AlignCenter);
        box->addWidget(thinking);
        box->addSpacing(Metrics::kSpace12);
    } else if (m_proposals->isEmpty()) {
        auto *none = new TextLabel(
            tr2(QStringLiteral("Nada nuevo — ya tienes las categorías que este tipo de negocio necesita."),
                QStringLiteral("Nothing new — you already have the categories this kind of business needs.")),
            TextStyle::Body, ColorRole::Muted, m_stateBox);
        none->setObjectName(QStringLiteral("proposalsNothingNew"));
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        box->addSpacing(Metrics::kSpace12);
        box->addWidget(none);
        box->addSpacing(Metrics::kSpace12);
    } else {
        for (int i = 0; i < m_proposals->size(); ++i) {
            auto *row = new ProposalRow(m_proposals->at(i), m_stateBox);
            row->setObjectName(QStringLiteral("proposal_%1").arg(i));
            // The handler runs long after this loop, so it takes its own copy of the name.
            const QString name = m_proposals->at(i).name;
            connect(row, &QAbstractButton::clicked, this, [this, name] { toggle(name); });
            box->addWidget(row);
        }
        // Takes up any spare height, so that a short list stays together at the top.
        box->addStretch(1);
    }
    renderTicks();
    // The scroll area keeps its content's growth to itself; the sheet must hear of it to resize.
    m_scroll->updateGeometry();
}

void CategoriesAiSheet::renderTicks() {
    // The rows are the box's only direct buttons (ProposalRow has no meta-object of its own to look for).
    for (QAbstractButton *button : m_stateBox->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        auto *row = static_cast<ProposalRow *>(button);
        row->setTicked(m_picked.contains(row->name()));
        row->setEnabled(!m_busy);
    }
    // Without a list there is nothing to create, so the button is hidden. With a list it stays in
    // view and is merely disabled while no name is ticked or a run is under way.
    const bool offered = m_proposals && !m_proposals->isEmpty();
    m_create->setVisible(offered);
    m_create->setCaption(createCaption(int(m_picked.size())));
    m_create->setEnabled(!m_busy && !m_picked.isEmpty());
    m_create->setBusy(m_busy);
}

// Ticks are kept by name, so two proposals with the same name are ticked and unticked together.
// During a run taps are ignored and the rows keep showing what is being created.
void CategoriesAiSheet::toggle(const QString &name) {
    if (m_busy || !m_proposals)
        return;
    if (m_picked.contains(name))
        m_picked.remove(name);
    else
        m_picked.insert(name);
    renderTicks();
}

void CategoriesAiSheet::create() {
    if (m_busy || !m_proposals || m_picked.isEmpty())
        return;
    // Raised before the first request, so a second click cannot start another run.
    m_busy = true;
    m_error.reset();
    renderTicks();

    // The creations outlive the sheet: a dismissed sheet lets them finish
    // quietly, so the run is bound to the client, not to the sheet.
    struct Run {
        QStringList names;
        int next = 0;
        int created = 0;
        QPointer<CategoriesAiSheet> sheet;
        std::function<void()> step;
    };
    auto run = std::make_shared<Run>();
    // The names are copied in the order of the proposals, since the run may go on after the sheet
    // and its members are gone.
    for (const CategoryDraft &d : *m_proposals)
        if (m_picked.contains(d.name))
            run->names << d.name;
    run->sheet = this;
    ApiService *api = &m_api;
    // step is stored inside the Run it works on, so a strong pointer in it would keep the run
    // alive for good. The local pointer holds the run during the first step, and after that the
    // callback of the request under way does; once no callback is left, the run is freed.
    std::weak_ptr<Run> weak = run;
    run->step = [api, weak] {
        auto r = weak.lock();
        if (!r)
            return;
        // Every name has been tried. If the sheet was dismissed in the meantime, the run ends here
        // without a message.
        if (r->next >= r->names.size()) {
            CategoriesAiSheet *sheet = r->sheet;
            if (!sheet)
                return;
            const int created = r->created;
            Navigator *navigator = Navigator::of(sheet);
            // The message goes on the navigator where there is one, because the sheet is closed
            // right after it.
            SnackBar::show(navigator ? static_cast<QWidget *>(navigator) : sheet, createdMessage(created));
            if (navigator)
                navigator->finish(sheet, created);
            return;
        }
        // next moves on before the request is sent, so the answer finds the following name. With
        // three names of which the second is refused, next goes to 1, 2 and 3, created ends at 2,
        // and the fourth step closes the sheet. A refusal does not stop the run; it is just not
        // counted.
        const QString name = r->names.at(r->next++);
        api->ledger().createCategory(name, api, [r](Result<Category> result) {
            if (result.ok())
                ++r->created;
            r->step();
        });
    };
    run->step();
}

// When no navigator is found from the calling widget, nothing is shown and done is not called.
void CategoriesAiSheet::show(ApiService &api, QWidget *from, const QString &businessType, QObject *context,
                             std::function<void(std::optional<int>)> done) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    SheetOptions options;
    options.maxHeightFraction = 0.85;
    // The proposals scroll on their own, so the create button stays in view.
    options.scrollable = false;
    navigator->showSheet(
        new CategoriesAiSheet(api, businessType), context,
        [done = std::move(done)](const QVariant &result) {
            // An invalid result means that the sheet was left without a run finishing it. It has
            // to be told apart before toInt, which gives 0 for it, the same as for a run in which
            // every name was refused.
            if (done)
                done(result.isValid() ? std::optional<int>(result.toInt()) : std::nullopt);
        },
        options);
}

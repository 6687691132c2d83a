/*
 * Builds sample pages, one per control of the kit, that lay out the control's variants side by
 * side under Spanish headings. kitWidgetPage takes a picture's name, makes a titled page and
 * passes the page's body layout to the function that fills it for that control. Those functions
 * share a few small helpers: one opens a headed column, one adds a row to a column, and others
 * make ready-set pills, cards and grids. The samples are fixed texts and states, and no state
 * carries over from one page to the next except the constant table of titles. Controls are created
 * without a parent and come under the page's ownership as they are added to its layouts.
 */
#include "support/gallery_kit.h"

#include "ui/kit/button.h"
#include "ui/kit/card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/choice_tile.h"
#include "ui/kit/day_tile.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/error_state.h"
#include "ui/kit/field_button.h"
#include "ui/kit/fit_text.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/list_page_body.h"
#include "ui/kit/notice_box.h"
#include "ui/kit/page.h"
#include "ui/kit/pill.h"
#include "ui/kit/progress_bar.h"
#include "ui/kit/section_header.h"
#include "ui/kit/status_pill.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_label.h"
#include "ui/kit/tick_box.h"
#include "ui/metrics.h"
#include "ui/show_more_footer.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QVBoxLayout>

#include <tuple>

namespace {

// A titled group of variants.
QVBoxLayout *group(QVBoxLayout *body, const QString &title) {
    // The column is already part of body when it is returned, so a caller only adds to it and must
    // not add it to a layout again. Groups appear on the page in the order of the calls.
    body->addWidget(new SectionHeader(title));
    auto *column = new QVBoxLayout;
    column->setSpacing(10);
    body->addLayout(column);
    return column;
}

// The row is nested in column before it is returned, so it may still be empty at that point.
// Callers either close it with addStretch, which keeps the controls packed to the left, or give
// each control a stretch factor of 1 so that they share the width.
QHBoxLayout *line(QVBoxLayout *column) {
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    column->addLayout(row);
    return row;
}

// The pill comes back without a parent; the caller has to add it to a layout. The icon name and
// the compact flag are passed on even when left at their defaults, so one helper serves the wide
// pills with an icon as well as the small chips.
Pill *choice(const QString &text, bool chosen, ColorRole accent, const QString &icon = {}, bool compact = false) {
    auto *pill = new Pill(text, Pill::Kind::Choice);
    pill->setChosen(chosen);
    pill->setAccent(accent);
    pill->setIconName(icon);
    pill->setCompact(compact);
    return pill;
}

// Checked and enabled are set independently, which gives four combinations: off and on, each
// enabled and disabled.
void switches(QVBoxLayout *body) {
    QHBoxLayout *row = line(group(body, QStringLiteral("Apagado, encendido, inactivo")));
    auto *off = new Switch;
    auto *on = new Switch;
    // The switch is set from code, so its state is in place before the page is ever shown and no
    // click is needed.
    on->setChecked(true);
    auto *offDisabled = new Switch;
    offDisabled->setEnabled(false);
    auto *onDisabled = new Switch;
    onDisabled->setChecked(true);
    onDisabled->setEnabled(false);
    // The list fixes the order from left to right, which has to agree with the heading: off, on,
    // then the two inactive ones.
    for (Switch *s : {off, on, offDisabled, onDisabled})
        row->addWidget(s);
    row->addStretch();
}

// Goes through the three kinds of pill: Choice first, in wide, compact and solid looks, then
// Action, then Info.
void pills(QVBoxLayout *body) {
    QVBoxLayout *choices = group(body, QStringLiteral("Elección"));
    QHBoxLayout *sides = line(choices);
    // Both pills get a stretch factor of 1 and the row has no closing stretch, so the pair divides
    // the whole width between them, as two sides of one choice. The chips further down have no
    // factor and keep their own width.
    sides->addWidget(choice(QStringLiteral("Ingresos"), false, ColorRole::Income, QStringLiteral("south_west")), 1);
    sides->addWidget(choice(QStringLiteral("Gastos"), true, ColorRole::Expense, QStringLiteral("north_east")), 1);
    QHBoxLayout *currency = line(choices);
    currency->addWidget(choice(QStringLiteral("Registrar en PEN"), true, ColorRole::AccentBlue), 1);
    currency->addWidget(choice(QStringLiteral("Dejar en USD"), false, ColorRole::AccentBlue), 1);
    QHBoxLayout *disabled = line(choices);
    // The same pair again with the choice turned round, Ingresos chosen this time, and both pills
    // disabled. With the row above, each side is seen chosen and not chosen.
    auto *still = choice(QStringLiteral("Ingresos"), true, ColorRole::Income, QStringLiteral("south_west"));
    still->setEnabled(false);
    auto *busy = choice(QStringLiteral("Gastos"), false, ColorRole::Expense, QStringLiteral("north_east"));
    busy->setEnabled(false);
    disabled->addWidget(still, 1);
    disabled->addWidget(busy, 1);

    QHBoxLayout *chips = line(group(body, QStringLiteral("Chips (compactos)")));
    chips->addWidget(choice(QStringLiteral("Comida"), true, ColorRole::Primary, {}, true));
    chips->addWidget(choice(QStringLiteral("Transporte"), false, ColorRole::Primary, {}, true));
    chips->addWidget(choice(QStringLiteral("Luz"), false, ColorRole::Primary, {}, true));
    chips->addStretch();
    QHBoxLayout *solid = line(group(body, QStringLiteral("Chips llenos (planes de pago)")));
    // A braced list needs elements of one type: each pair here is a QString and a bool. The list
    // lives until the loop ends, so binding to its elements by reference is valid.
    for (const auto &[text, chosen] :
         {std::pair{QStringLiteral("Sin definir"), false}, std::pair{QStringLiteral("50-50"), true},
          std::pair{QStringLiteral("Personalizada"), false}}) {
        Pill *chip = choice(text, chosen, ColorRole::Primary, {}, true);
        // Solid is set on top of a compact choice pill; apart from the texts, it is the one
        // setting in which these chips differ from those in the group above.
        chip->setSolid(true);
        solid->addWidget(chip);
    }
    solid->addStretch();

    QVBoxLayout *others = group(body, QStringLiteral("Acción e información"));
    QHBoxLayout *actions = line(others);
    auto *help = new Pill(QStringLiteral("¿Necesitas ayuda?"), Pill::Kind::Action);
    help->setIconName(QStringLiteral("help_outline"));
    actions->addWidget(help);
    actions->addStretch();
    QHBoxLayout *narrowLine = line(others);
    auto *narrow = new Pill(QStringLiteral("Un texto largo que no cabe entero"), Pill::Kind::Action);
    narrow->setIconName(QStringLiteral("help_outline"));
    // The cap of 200 pixels is what makes this the case of a text that doesn't fit. Without it the
    // pill could take the width its text asks for and the variant would look like the one above.
    narrow->setMaximumWidth(200);
    narrowLine->addWidget(narrow);
    narrowLine->addStretch();
    QHBoxLayout *infos = line(others);
    auto *email = new Pill(QStringLiteral("rosa.quispe@correo.pe"), Pill::Kind::Info);
    email->setIconName(QStringLiteral("mail_outline"));
    email->setCompact(true);
    infos->addWidget(email);
    infos->addStretch();
}

// Shows the pill in seven colour roles over two rows, then with an icon, then filled and compact,
// and last on panels of its own colour.
void statusPills(QVBoxLayout *body) {
    QVBoxLayout *column = group(body, QStringLiteral("Colores de estado"));
    QHBoxLayout *ledger = line(column);
    ledger->addWidget(new StatusPill(QStringLiteral("Ingresos"), ColorRole::Income));
    ledger->addWidget(new StatusPill(QStringLiteral("Gastos"), ColorRole::Expense));
    ledger->addWidget(new StatusPill(QStringLiteral("Pendiente"), ColorRole::AccentOrange));
    ledger->addWidget(new StatusPill(QStringLiteral("Rechazado"), ColorRole::Danger));
    ledger->addStretch();
    QHBoxLayout *more = line(column);
    more->addWidget(new StatusPill(QStringLiteral("Activo"), ColorRole::Primary));
    more->addWidget(new StatusPill(QStringLiteral("Enviado"), ColorRole::AccentBlue));
    more->addWidget(new StatusPill(QStringLiteral("Borrador"), ColorRole::Muted));
    more->addStretch();
    QHBoxLayout *extras = line(group(body, QStringLiteral("Con icono; llenas y compactas (un conteo)")));
    auto *admin = new StatusPill(QStringLiteral("Administrador"), ColorRole::Primary);
    admin->setIconName(QStringLiteral("shield"));
    extras->addWidget(admin);
    // std::pair deduces const char * for both texts although "3" and "99+" are arrays of different
    // lengths. That gives the two elements the same type, which the braced list requires.
    for (const auto &[count, role] : {std::pair{"3", ColorRole::Danger}, std::pair{"99+", ColorRole::Muted}}) {
        auto *unread = new StatusPill(QString::fromLatin1(count), role);
        unread->setFilled(true);
        unread->setCompact(true);
        extras->addWidget(unread);
    }
    extras->addStretch();
    QVBoxLayout *panels = group(body, QStringLiteral("Sobre un panel de su color"));
    for (const auto &[side, role, text] :
         {std::tuple{"income", ColorRole::Income, "Ingresos"}, std::tuple{"expense", ColorRole::Expense, "Gastos"}}) {
        auto *panel = new QFrame;
        // The side is a dynamic property, something a Qt style sheet can select on. It is set
        // before the panel is first shown, so a rule on it applies at the first polish; changed
        // later, the panel would need to be polished again.
        panel->setProperty("side", QString::fromLatin1(side));
        // Passing panel to the constructor installs the layout on it, so the pill added below
        // becomes the panel's child.
        auto *inside = new QHBoxLayout(panel);
        inside->setContentsMargins(16, 16, 16, 16);
        auto *pill = new StatusPill(QString::fromUtf8(text), role);
        // Washed is set only for the pills that sit on a panel of their own colour; the ones on
        // the plain page above leave it alone.
        pill->setWashed(true);
        inside->addWidget(pill);
        inside->addStretch();
        panels->addWidget(panel);
    }
}

void choiceTiles(QVBoxLayout *body) {
    QVBoxLayout *column = group(body, QStringLiteral("Con código, símbolo o icono"));
    // The first three tiles lead with a short text, a country code or a currency sign. The
    // business tile passes true as second argument, and its first argument is then an icon's name.
    auto *peru = new ChoiceTile(QStringLiteral("PE"));
    peru->setTexts(QStringLiteral("Perú"), QStringLiteral("Boletas y facturas electrónicas"));
    peru->setChosen(true);
    auto *us = new ChoiceTile(QStringLiteral("US"));
    us->setTexts(QStringLiteral("Estados Unidos"), QStringLiteral("Impuesto a las ventas"));
    auto *soles = new ChoiceTile(QStringLiteral("S/"));
    // The empty second text gives the variant with a single line; the other tiles have a line of
    // description under the title.
    soles->setTexts(QStringLiteral("Sol peruano"), QString());
    auto *business = new ChoiceTile(QStringLiteral("storefront"), true);
    business->setTexts(QStringLiteral("Negocio"), QStringLiteral("Productos, ventas y equipo"));
    business->setChosen(true);
    for (ChoiceTile *tile : {peru, us, soles, business})
        column->addWidget(tile);
}

void fieldButtons(QVBoxLayout *body) {
    QVBoxLayout *column = group(body, QStringLiteral("Con valor, vacío, con icono"));
    auto *zone = new FieldButton;
    zone->setValue(QStringLiteral("Lima (GMT-5)"), QStringLiteral("Elige una zona horaria"));
    auto *empty = new FieldButton;
    // The value is empty and the second text says what to choose. The buttons with a value are
    // given such a text too, except the day's, which passes the value alone.
    empty->setValue({}, QStringLiteral("Elige un rubro"));
    auto *category = new FieldButton;
    category->setIconName(QStringLiteral("label"));
    category->setValue(QStringLiteral("Comida"), QStringLiteral("Sin categoría"));
    auto *day = new FieldButton;
    day->setIconName(QStringLiteral("calendar_today"));
    // Only this button changes its chevron, so the picture shows the replacement next to the
    // default of the three above.
    day->setChevron(QStringLiteral("chevron_right"));
    day->setValue(QStringLiteral("lunes, 14 de diciembre de 2026"));
    for (FieldButton *button : {zone, empty, category, day})
        column->addWidget(button);
}

void labelledRows(QVBoxLayout *body) {
    QVBoxLayout *facts = group(body, QStringLiteral("Datos, en una tarjeta"));
    auto *card = new Card;
    // The rows bring their own margins, 12 above and 12 below, so the card adds no spacing.
    // Between the two rows that makes 12 + 0 + 12 = 24 pixels; spacing left on the card would come
    // on top of it.
    card->body()->setSpacing(0);
    auto *description = new LabelledRow(QStringLiteral("Almuerzo con el equipo de ventas"));
    description->setIcon(QStringLiteral("notes"), ColorRole::Muted, true);
    description->setCaption(QStringLiteral("Descripción"));
    description->setCaptionAbove(true);
    description->setContentsMargins(0, 12, 0, 12);
    card->body()->addWidget(description);
    auto *date = new LabelledRow(QStringLiteral("lunes, dic 14, 2026 · 1:20 p. m."));
    date->setIcon(QStringLiteral("calendar_today"), ColorRole::Muted, true);
    date->setCaption(QStringLiteral("Fecha"));
    date->setCaptionAbove(true);
    date->setContentsMargins(0, 12, 0, 12);
    card->body()->addWidget(date);
    facts->addWidget(card);

    QVBoxLayout *settings = group(body, QStringLiteral("Con interruptor"));
    auto *trade = new LabelledRow(QStringLiteral("Tengo un negocio"));
    trade->setCaption(QStringLiteral("Activa productos, ventas y equipo."));
    // addSwitch returns the switch it has put in the row, so its state can be set in the same
    // statement. The first of the two picture rows below ignores the result and keeps the switch
    // as it was created.
    trade->addSwitch()->setChecked(true);
    settings->addWidget(trade);
    auto *pictures = new LabelledRow(QStringLiteral("Incluir fotos de los comprobantes"));
    pictures->setIcon(QStringLiteral("image"), ColorRole::Primary);
    pictures->setCaption(QStringLiteral("El PDF pesa más."));
    pictures->setFramed(true);
    pictures->addSwitch();
    settings->addWidget(pictures);
    // Repeats the row above with the same texts, icon and frame, so the switch being on is the
    // only difference between the two.
    auto *picturesOn = new LabelledRow(QStringLiteral("Incluir fotos de los comprobantes"));
    picturesOn->setIcon(QStringLiteral("image"), ColorRole::Primary);
    picturesOn->setCaption(QStringLiteral("El PDF pesa más."));
    picturesOn->setFramed(true);
    picturesOn->addSwitch()->setChecked(true);
    settings->addWidget(picturesOn);
}

void noticeBoxes(QVBoxLayout *body) {
    QVBoxLayout *column = group(body, QStringLiteral("Información, aviso, peligro, neutro"));
    auto *info = new NoticeBox(NoticeBox::Tone::Info);
    info->setIconName(QStringLiteral("currency_exchange"));
    info->setTitle(QStringLiteral("Este comprobante está en USD"));
    // A fixed text, with no conversion run here. The figures agree with each other: 12.50 × 3.750
    // is 46.875, which rounds to 46.88. Anyone changing one of them has to work out the others by
    // hand.
    info->setText(QStringLiteral("USD 12.50 × 3.750 = S/ 46.88"));
    QHBoxLayout *pair = new QHBoxLayout;
    pair->addWidget(choice(QStringLiteral("Registrar en PEN"), true, ColorRole::AccentBlue), 1);
    pair->addWidget(choice(QStringLiteral("Dejar en USD"), false, ColorRole::AccentBlue), 1);
    // The notice takes extra content through its body layout. Adding the row there hands over its
    // ownership and puts the two pills inside the box, where they share the width equally.
    info->body()->addLayout(pair);
    column->addWidget(info);
    auto *warning = new NoticeBox(NoticeBox::Tone::Warning);
    warning->setIconName(QStringLiteral("visibility"));
    warning->setText(QStringLiteral("Estos datos se leyeron de la imagen. Revísalos antes de guardar."));
    column->addWidget(warning);
    // The one notice here that is given neither a title nor an icon name, so it shows what the
    // tone looks like with nothing but a text.
    auto *danger = new NoticeBox(NoticeBox::Tone::Danger);
    danger->setText(QStringLiteral("No se pudo enviar. El servidor rechazó el monto."));
    column->addWidget(danger);
    auto *neutral = new NoticeBox(NoticeBox::Tone::Neutral);
    neutral->setIconName(QStringLiteral("info"));
    neutral->setText(QStringLiteral("Solo quien administra el libro puede cambiar estos datos."));
    column->addWidget(neutral);
}

void tickBoxes(QVBoxLayout *body) {
    QHBoxLayout *row = line(group(body, QStringLiteral("Sin marcar, marcada, a medias, inactivas")));
    auto *off = new TickBox;
    auto *on = new TickBox;
    on->setChecked(true);
    auto *partly = new TickBox;
    partly->setTristate(true);
    // setChecked knows only on and off, so the half-way state has to go through setCheckState, on
    // a box that allows three states.
    partly->setCheckState(Qt::PartiallyChecked);
    auto *offDisabled = new TickBox;
    offDisabled->setEnabled(false);
    auto *onDisabled = new TickBox;
    onDisabled->setChecked(true);
    onDisabled->setEnabled(false);
    for (TickBox *t : {off, on, partly, offDisabled, onDisabled})
        row->addWidget(t);
    row->addStretch();
    QVBoxLayout *texts = group(body, QStringLiteral("Con texto"));
    auto *remember = new TickBox(QStringLiteral("Recordar el tipo de negocio"));
    remember->setChecked(true);
    texts->addWidget(remember);
    texts->addWidget(new TickBox(QStringLiteral("Enviar el comprobante por correo")));
}

// Lines that shrink to the room they are given: the same amount in ever
// narrower boxes, and a ticket's numbers centred on a stub.
void fitTexts(QVBoxLayout *body) {
    QVBoxLayout *column = group(body, QStringLiteral("Se achica hasta caber"));
    for (const int width : {320, 200, 120, 70}) {
        auto *amount = new FitText(QStringLiteral("S/ 12,480.50"), TextStyle::TitleMedium, ColorRole::Income);
        // A fixed width keeps the layout from widening the label to suit its text, so the text has
        // to adapt instead. Text and style stay the same through the loop, and any difference
        // between the four lines comes from the box, from 320 down to 70 pixels.
        amount->setFixedWidth(width);
        column->addWidget(amount);
    }
    auto *numbers = new FitText(QStringLiteral("#0012, #0013, #0014"), TextStyle::TitleMedium, ColorRole::Primary);
    numbers->setAlignment(Qt::AlignCenter);
    numbers->setFixedWidth(84);
    column->addWidget(numbers);
    auto *count = new FitText(QStringLiteral("3 tickets"), TextStyle::Caption, ColorRole::Primary);
    count->setAlignment(Qt::AlignCenter);
    count->setOpacity(0.75);
    // The same 84 pixels as the numbers above, so both lines are centred on the same axis, as on
    // one stub.
    count->setFixedWidth(84);
    column->addWidget(count);
}

void progressBars(QVBoxLayout *body) {
    QVBoxLayout *column = group(body, QStringLiteral("Nada, poco, la mitad, todo"));
    // The fraction runs from 0 to 1. The two ends and a very small share are the cases where a
    // bar's shape is hardest to get right: 0.02 of a track 300 pixels wide is just 6 pixels. Each
    // bar also has a different role, so the colours are covered by the same four samples.
    for (const auto &[fraction, role] : {std::pair{0.0, ColorRole::Primary}, std::pair{0.02, ColorRole::Income},
                                         std::pair{0.5, ColorRole::Danger}, std::pair{1.0, ColorRole::AccentPurple}})
        column->addWidget(new ProgressBar(fraction, role));
    auto *thin = new ProgressBar(0.35, ColorRole::Expense);
    thin->setThickness(Metrics::kSpace4);
    group(body, QStringLiteral("Delgada"))->addWidget(thin);
}

// Varies where a tile's text and colour come from, then its shape, then its size. The first tile
// sets nothing beyond name and side, so it shows the defaults.
void initialsTiles(QVBoxLayout *body) {
    QHBoxLayout *byName = line(group(body, QStringLiteral("Por nombre, en un rol, de marca")));
    byName->addWidget(new InitialsTile(QStringLiteral("Ana Díaz"), Metrics::kLeadTile));
    auto *washed = new InitialsTile(QStringLiteral("Bodega Rosa"), Metrics::kLeadTile);
    washed->setRole(ColorRole::AccentPurple);
    washed->setCornerRadius(Metrics::kRadius10);
    byName->addWidget(washed);
    auto *brand = new InitialsTile(QStringLiteral("Tarvik Software"), Metrics::kLeadTile);
    brand->setBrand();
    brand->setCornerRadius(Metrics::kRadius12);
    byName->addWidget(brand);
    auto *own = new InitialsTile(QStringLiteral("Panadería Lucía"), Metrics::kLeadTile);
    // Gives the letters outright instead of leaving them to be taken from the name, and the next
    // line gives the brand look a colour of its own, where the tile before it calls setBrand
    // without one.
    own->setText(QStringLiteral("PL"));
    own->setBrand(QColor::fromRgb(0x0E, 0x93, 0x84));
    own->setCornerRadius(Metrics::kRadius12);
    byName->addWidget(own);
    byName->addStretch();
    QHBoxLayout *round = line(group(body, QStringLiteral("Redondas; con icono")));
    // Two discs for the same name and size, the first in a role and the second in the brand look,
    // so only the colouring differs.
    for (const bool brandLook : {false, true}) {
        auto *disc = new InitialsTile(QStringLiteral("Rosa Quispe"), Metrics::kLeadTile);
        disc->setRound(true);
        if (brandLook)
            disc->setBrand();
        else
            disc->setRole(ColorRole::Primary);
        round->addWidget(disc);
    }
    // The name is empty because this tile is meant to show an icon, not initials.
    auto *pdf = new InitialsTile(QString(), Metrics::kLeadLarge);
    pdf->setBrand();
    pdf->setIconName(QStringLiteral("picture_as_pdf"));
    pdf->setCornerRadius(Metrics::kRadius14);
    round->addWidget(pdf);
    round->addStretch();
    QHBoxLayout *sides = line(group(body, QStringLiteral("Los cuatro lados de cabecera")));
    for (const int side : {Metrics::kLeadSmall, Metrics::kLeadTile, Metrics::kLeadLarge, Metrics::kLeadHero}) {
        auto *tile = new InitialsTile(QStringLiteral("Ana Díaz"), side);
        tile->setRole(ColorRole::Income);
        tile->setCornerRadius(Metrics::kRadius10);
        // The tiles have four different sides. Aligning them at the bottom lines up their lower
        // edges and keeps the layout from stretching the smaller ones to the height of the row.
        sides->addWidget(tile, 0, Qt::AlignBottom);
    }
    sides->addStretch();
}

// Shows the tile first on a plain field in its three states, then outlined with a larger text
// style.
void dayTiles(QVBoxLayout *body) {
    QHBoxLayout *hours = line(group(body, QStringLiteral("Sobre campo: libre, actual, sin poder elegir")));
    auto *free = new DayTile(QStringLiteral("09"), QStringLiteral("9 a. m."));
    auto *current = new DayTile(QStringLiteral("10"), QStringLiteral("10 a. m."));
    current->setCurrent(true);
    auto *blocked = new DayTile(QStringLiteral("11"), QStringLiteral("11 a. m."));
    blocked->setEnabled(false);
    for (DayTile *tile : {free, current, blocked}) {
        // All three get the same minimum height, so the states can be compared without a
        // difference in size. The row has no closing stretch, which leaves the spare width to the
        // tiles.
        tile->setMinimumHeight(Metrics::kLeadHero);
        hours->addWidget(tile);
    }
    QHBoxLayout *days = line(group(body, QStringLiteral("Con borde, en grande")));
    for (const char *n : {"1", "3", "7", "15"}) {
        auto *tile = new DayTile(QString::fromLatin1(n), QStringLiteral("días"), TextStyle::Headline);
        tile->setOutlined(true);
        days->addWidget(tile);
    }
}

void cards(QVBoxLayout *body) {
    QVBoxLayout *looks = group(body, QStringLiteral("Simple, con borde, teñida, de marca"));
    // The type is spelled out so that each row can be a plain braced list. The texts are UTF-8
    // literals, some with accented letters, which is why they are read with fromUtf8 below and not
    // as Latin-1.
    const std::tuple<Card::Look, ColorRole, const char *> samples[] = {
        {Card::Look::Plain, ColorRole::Divider, "Simple"},
        {Card::Look::Bordered, ColorRole::Danger, "Cuota vencida"},
        {Card::Look::Tinted, ColorRole::Primary, "Primer paso: agrega la entrada"},
        {Card::Look::Tinted, ColorRole::Attention, "Falta generar los números"},
        {Card::Look::Tinted, ColorRole::Muted, "Resumen del evento"},
        {Card::Look::Brand, ColorRole::Divider, "Saldo total"},
    };
    for (const auto &[look, role, text] : samples) {
        auto *card = new Card(look, role);
        // The brand card is the only one whose text takes the OnPrimary role, the colour meant to
        // be read on the brand's background; the other cards use the ordinary text colour.
        card->body()->addWidget(new TextLabel(QString::fromUtf8(text), TextStyle::BodyStrong,
                                              look == Card::Look::Brand ? ColorRole::OnPrimary : ColorRole::Text));
        looks->addWidget(card);
    }
    // The button has no text of its own. What it shows is the label in the layout installed on it,
    // with a card's padding on the four sides, so it lines up with the cards above.
    auto *row = new Button(QString(), Button::Kind::Row);
    row->setRole(ColorRole::Primary);
    auto *inside = new QHBoxLayout(row);
    inside->setContentsMargins(Metrics::kCardPadding, Metrics::kCardPadding, Metrics::kCardPadding,
                               Metrics::kCardPadding);
    inside->setSpacing(Metrics::kRowGap);
    inside->addWidget(new TextLabel(QStringLiteral("Crearlo con la IA"), TextStyle::TitleMedium, ColorRole::Primary));
    group(body, QStringLiteral("Un botón de fila en un rol"))->addWidget(row);
}

// A card of a title and a few lines, so cards of a grid differ in height.
QWidget *sampleCard(const QString &title, int lines) {
    auto *card = new Card;
    card->body()->addWidget(new TextLabel(title, TextStyle::BodyStrong));
    for (int i = 0; i < lines; ++i)
        card->body()->addWidget(new TextLabel(QStringLiteral("Línea %1").arg(i + 1), TextStyle::Small, ColorRole::Muted));
    // Takes up the spare height when the grid makes a card taller than its text, so the lines stay
    // together at the top instead of spreading out.
    card->body()->addStretch(1);
    return card;
}

// The list decides both how many cards there are and how tall each one is: {1, 3, 2} gives three
// cards, titled Tarjeta 1 to Tarjeta 3, with one, three and two lines under the title.
CardGrid *sampleGrid(CardGrid::Fill fill, const QList<int> &lines, bool footer) {
    auto *grid = new CardGrid;
    grid->setFill(fill);
    grid->setColumns(2);
    QList<QWidget *> cards;
    for (int i = 0; i < lines.size(); ++i)
        cards.append(sampleCard(QStringLiteral("Tarjeta %1").arg(i + 1), lines.at(i)));
    // The footer gets the number of cards made here and a fixed 12, so with three cards it is
    // built from 3 and 12. Without a footer the grid is passed a null pointer.
    grid->setCards(cards, footer ? new ShowMoreFooter(int(lines.size()), 12) : nullptr);
    return grid;
}

void cardGrids(QVBoxLayout *body) {
    // The grids have two columns and an odd number of cards, three here and five below, so the
    // pictures also show how a card without a neighbour is placed. The uneven line counts make the
    // two ways of filling look different.
    group(body, QStringLiteral("Por filas, con el pie"))->addWidget(sampleGrid(CardGrid::Fill::Rows, {1, 3, 2}, true));
    group(body, QStringLiteral("Por columnas"))->addWidget(sampleGrid(CardGrid::Fill::Columns, {1, 3, 2, 1, 2}, false));
}

// Each state of the body in a box of a fixed height, as a page would give it.
void listPageBodies(QVBoxLayout *body) {
    // Puts a new body under its own heading and returns it, so the caller can fill it and choose
    // its state afterwards. Each state needs its own instance, as a body is switched to one state
    // at a time.
    auto framed = [body](const QString &title) {
        auto *state = new ListPageBody(QStringLiteral("sample"), QStringLiteral("inventory_2"));
        state->setFixedHeight(260);
        group(body, title)->addWidget(state);
        return state;
    };
    ListPageBody *empty = framed(QStringLiteral("Vacío"));
    // The texts belong to the empty state's own widget, reached through emptyState(). The error
    // below differs in that its message is passed in the call that shows it.
    empty->emptyState()->setTitle(QStringLiteral("Aún no hay productos"));
    empty->emptyState()->setMessage(QStringLiteral("Agrega lo que vendes, con su precio y stock."));
    empty->showEmpty();
    framed(QStringLiteral("Error"))->showError(QStringLiteral("Sin conexión a internet."));
    ListPageBody *list = framed(QStringLiteral("Lista"));
    // The list's content goes into the layout the body provides, and showContent then brings that
    // part into view.
    list->contentLayout()->addWidget(sampleGrid(CardGrid::Fill::Rows, {1, 1, 2}, false));
    list->showContent();
}

} // namespace

namespace Gallery {

namespace {

// The table is built at the first call and kept for the later ones.
QString titleOf(const QString &name) {
    static const QHash<QString, QString> titles = {
        {QStringLiteral("kit_switch"), QStringLiteral("Switch")},
        {QStringLiteral("kit_pill"), QStringLiteral("Pill")},
        {QStringLiteral("kit_status_pill"), QStringLiteral("StatusPill")},
        {QStringLiteral("kit_choice_tile"), QStringLiteral("ChoiceTile")},
        {QStringLiteral("kit_field_button"), QStringLiteral("FieldButton")},
        {QStringLiteral("kit_labelled_row"), QStringLiteral("LabelledRow")},
        {QStringLiteral("kit_notice_box"), QStringLiteral("NoticeBox")},
        {QStringLiteral("kit_card_grid"), QStringLiteral("CardGrid")},
        {QStringLiteral("kit_tick_box"), QStringLiteral("TickBox")},
        {QStringLiteral("kit_list_page_body"), QStringLiteral("ListPageBody")},
        {QStringLiteral("kit_fit_text"), QStringLiteral("FitText")},
        {QStringLiteral("kit_progress_bar"), QStringLiteral("ProgressBar")},
        {QStringLiteral("kit_initials_tile"), QStringLiteral("InitialsTile")},
        {QStringLiteral("kit_day_tile"), QStringLiteral("DayTile")},
        {QStringLiteral("kit_card"), QStringLiteral("Card")},
    };
    // A name that isn't in the table is returned as it is, so its page still has a heading, if a
    // raw one such as "kit_switch".
    return titles.value(name, name);
}

} // namespace

// The fifteen names stand in three places that must agree: this list, the titles above and the
// chain in kitWidgetPage. A new control needs an entry in each, besides the function that fills
// its page.
QStringList kitWidgetNames() {
    return {QStringLiteral("kit_switch"),       QStringLiteral("kit_pill"),         QStringLiteral("kit_status_pill"),
            QStringLiteral("kit_choice_tile"),  QStringLiteral("kit_field_button"), QStringLiteral("kit_labelled_row"),
            QStringLiteral("kit_notice_box"),   QStringLiteral("kit_card_grid"),    QStringLiteral("kit_list_page_body"),
            QStringLiteral("kit_tick_box"),     QStringLiteral("kit_fit_text"),     QStringLiteral("kit_progress_bar"),
            QStringLiteral("kit_initials_tile"), QStringLiteral("kit_day_tile"),    QStringLiteral("kit_card")};
}

// An unknown name raises no error: no branch matches, and the result is a page with the name as
// its title and no variants in it.
QWidget *kitWidgetPage(const QString &name) {
    auto *page = new Page(titleOf(name));
    QVBoxLayout *body = page->body();
    if (name == u"kit_switch")
        switches(body);
    else if (name == u"kit_pill")
        pills(body);
    else if (name == u"kit_status_pill")
        statusPills(body);
    else if (name == u"kit_choice_tile")
        choiceTiles(body);
    else if (name == u"kit_field_button")
        fieldButtons(body);
    else if (name == u"kit_labelled_row")
        labelledRows(body);
    else if (name == u"kit_notice_box")
        noticeBoxes(body);
    else if (name == u"kit_card_grid")
        cardGrids(body);
    else if (name == u"kit_list_page_body")
        listPageBodies(body);
    else if (name == u"kit_tick_box")
        tickBoxes(body);
    else if (name == u"kit_fit_text")
        fitTexts(body);
    else if (name == u"kit_progress_bar")
        progressBars(body);
    else if (name == u"kit_initials_tile")
        initialsTiles(body);
    else if (name == u"kit_day_tile")
        dayTiles(body);
    else if (name == u"kit_card")
        cards(body);
    // Comes after the variants so that it takes the height left over, which keeps the groups at
    // their own height at the top of a tall window.
    body->addStretch();
    return page;
}

} // namespace Gallery

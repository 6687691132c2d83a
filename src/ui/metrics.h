#pragma once

// The sizes every screen is laid out with. Margins, gaps and paddings take a
// spacing step and rounded corners a radius step, so two screens that mean
// the same distance draw the same one. Numbers a screen needs that are no
// step (a picture's height, a control's fixed width) stay with that screen.
namespace Metrics {

// Spacing steps, in logical pixels: fine up to 16, then coarser.
inline constexpr int kSpace2 = 2;
inline constexpr int kSpace4 = 4;
inline constexpr int kSpace6 = 6;
inline constexpr int kSpace8 = 8;
inline constexpr int kSpace10 = 10;
inline constexpr int kSpace12 = 12;
inline constexpr int kSpace14 = 14;
inline constexpr int kSpace16 = 16;
inline constexpr int kSpace20 = 20;
inline constexpr int kSpace24 = 24;
inline constexpr int kSpace32 = 32;
inline constexpr int kSpace40 = 40;
inline constexpr int kSpace80 = 80;

// Corner radius steps.
inline constexpr int kRadius8 = 8;
inline constexpr int kRadius10 = 10;
inline constexpr int kRadius12 = 12;
inline constexpr int kRadius14 = 14;
inline constexpr int kRadius16 = 16;
inline constexpr int kRadius18 = 18;
inline constexpr int kRadius20 = 20;
inline constexpr int kRadius24 = 24;
inline constexpr int kRadius28 = 28;

// What the steps are used for across the app. A screen uses these names for
// these distances; a raw step is for a distance that is truly its own.
inline constexpr int kPageSide = kSpace20;   // left and right of a page's or a sheet's column
inline constexpr int kListSide = kSpace16;   // left and right of a list of cards, and the floating button's corner
inline constexpr int kGridGap = kSpace10;    // between the cards of a list, across and down
inline constexpr int kSectionGap = kSpace14; // between the blocks of a page
inline constexpr int kFieldGap = kSpace14;   // between the fields of a form
inline constexpr int kCardPadding = kSpace16;
inline constexpr int kRowGap = kSpace12; // between an icon and its texts
inline constexpr int kTextGap = kSpace2; // between a title and its caption
inline constexpr int kCardRadius = kRadius20;
inline constexpr int kControlRadius = kRadius14; // fields, tiles and rows that open a chooser

// Heights of the controls a form is made of.
inline constexpr int kControlHeight = 52; // a field, a row that opens a chooser
inline constexpr int kFabHeight = 52;     // the least height of a floating action button
inline constexpr int kFabRoom = 96;       // under a list's last row, so the floating button never hides it
inline constexpr int kPillHeight = 44;    // a choice pill
inline constexpr int kChipHeight = 34;    // a chip
inline constexpr int kSmallButtonHeight = 28; // a button inside a list row

// Sides of the square (or disc) at the head of a row or card: initials, an
// icon on its tile, a thumbnail. A screen takes one of these, never a side of
// its own, so rows of the app line up.
inline constexpr int kLeadSmall = 36; // in a dense line: an entry of a log, a chat's bar
inline constexpr int kLeadTile = 40;  // a list's row or card
inline constexpr int kLeadLarge = 44; // a card of more weight, a sheet's head, a product's picture
inline constexpr int kLeadHero = 52;  // the head of a page or a section

// Icon sizes.
inline constexpr int kIconSmall = 16;
inline constexpr int kIconMedium = 20;
inline constexpr int kIconLarge = 24;

} // namespace Metrics

#pragma once

#include "screens/routes/route_table.h"

// The screens the quotes list and its payments sheet open that belong to
// other areas (the messages and the receipts); until one is registered the
// quotes offer no way to it.
enum class QuoteRoute {
    Chat,         // arg: QVariantList{quote id, title, subtitle}; closes with true when a message was sent
    ReceiptShare, // arg: the instalment's tax document id (qint64)
};

using QuoteRoutes = OpenerRoutes<QuoteRoute>;

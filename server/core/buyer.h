#pragma once

// The buyer as a sale names it: given by the counter, a shop's order or an
// invoice, and found or added in the customer file when the sale is stored.

#include <QString>

#include <optional>

namespace standin::customers {

struct Buyer {
    std::optional<qint64> id;
    QString name;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> ruc;
    std::optional<QString> dni;
    std::optional<QString> phone;
    std::optional<QString> email;
};

} // namespace standin::customers

#pragma once

#include <QString>

#include <optional>

// The two kinds of money movement.
enum class TxnType { Income, Expense };

// Exactly "income" is income; anything else, absent included, is an expense.
TxnType txnTypeFromApi(const std::optional<QString> &text);
QString txnTypeToApi(TxnType type);

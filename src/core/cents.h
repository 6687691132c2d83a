#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>
#include <string_view>

// An amount of money, exact: a whole number of hundredths in every currency,
// as the backend keeps amounts. A currency without decimals (CLP) keeps its
// hundredths too and is rounded to whole units only when money() shows it,
// so sums and previews match the backend's to the hundredth. Never a binary
// fraction: a double is made only where the amount leaves the app as a JSON
// number (units(), toJson()).
class Cents {
public:
    constexpr Cents() = default;
    constexpr explicit Cents(qint64 hundredths) : m_hundredths(hundredths) {}

    constexpr qint64 hundredths() const { return m_hundredths; }
    // The amount in units as a request's JSON number carries it: the double
    // whose shortest text is the exact decimal (1250 hundredths: 12.5).
    double units() const { return double(m_hundredths) / 100.0; }
    QJsonValue toJson() const { return QJsonValue(units()); }
    // "12.50", "-0.05": two decimals always, as a money field or a line sent
    // as text writes it, and as typedCents reads it back.
    QString fixedText() const;

    // A number's decimal text ("12.34", "-5", "1e2", "0.125"), read exactly;
    // digits past the hundredths are rounded half away from zero. Nothing for
    // text that is no number or an amount past 64 bits.
    static std::optional<Cents> fromDecimal(std::string_view text);
    // What a person typed in a money field, by typedCents' rules.
    static std::optional<Cents> typed(QStringView text);

    constexpr bool isZero() const { return m_hundredths == 0; }
    constexpr bool isPositive() const { return m_hundredths > 0; }
    constexpr bool isNegative() const { return m_hundredths < 0; }
    constexpr Cents operator-() const { return Cents(-m_hundredths); }
    constexpr Cents &operator+=(Cents other) {
        m_hundredths += other.m_hundredths;
        return *this;
    }
    constexpr Cents &operator-=(Cents other) {
        m_hundredths -= other.m_hundredths;
        return *this;
    }
    friend constexpr Cents operator+(Cents a, Cents b) { return a += b; }
    friend constexpr Cents operator-(Cents a, Cents b) { return a -= b; }
    // A whole quantity of this amount (units, packs, tickets).
    friend constexpr Cents operator*(Cents a, qint64 quantity) { return Cents(a.m_hundredths * quantity); }
    friend constexpr Cents operator*(qint64 quantity, Cents a) { return a * quantity; }
    friend constexpr bool operator==(Cents, Cents) = default;
    friend constexpr auto operator<=>(Cents, Cents) = default;
    // Compared with a literal 0 only, as std::strong_ordering is ("amount > 0"):
    // any other number would be hundredths to one reader and units to another.
    struct Zero {
        consteval Zero(int zero) {
            if (zero != 0)
                throw "an amount compares with 0 or with another amount";
        }
        // A fraction such as 0.01 would otherwise turn into a silent 0.
        Zero(double) = delete;
    };
    friend constexpr bool operator==(Cents a, Zero) { return a.m_hundredths == 0; }
    friend constexpr auto operator<=>(Cents a, Zero) { return a.m_hundredths <=> 0; }

    // ratePercent of this amount, as the backend takes a rate: the rate exactly
    // to four decimals (as it keeps rates), the share rounded half away from
    // zero on its decimal value to the hundredth, or to whole units in a
    // currency without decimals.
    Cents percent(double ratePercent) const;
    Cents percent(double ratePercent, const QString &currency) const;
    // Of this amount, which holds a tax of ratePercent (Peru's IGV in a price),
    // what is not tax: rounded as percent() rounds. The tax is the rest.
    Cents withoutTax(double ratePercent, const QString &currency) const;
    // The amount in another currency at an exchange rate (units of it for one
    // unit of this one), as the backend books it: the nearest hundredth of the
    // product worked on doubles.
    Cents converted(double rate) const;
    // The amount cut into count instalments of whole hundredths, never raised;
    // the last takes what is left so that they add up to it. None for count < 1.
    QList<Cents> instalments(int count) const;
    // One share of a plan: percent of this amount as the backend works a
    // plan's share, on doubles, rounded half away from zero to the hundredth.
    Cents share(double percent) const;
    // The amount cut by a plan's percents, as the backend cuts a quote's plan:
    // each part its share() within what is left, the last part the rest.
    QList<Cents> shares(const QList<double> &percents) const;

    // The sum of a list.
    template <typename List, typename F>
    static Cents sum(const List &items, F amountOf) {
        Cents total;
        for (const auto &item : items)
            total += amountOf(item);
        return total;
    }

private:
    qint64 m_hundredths = 0;
};

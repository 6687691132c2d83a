/*
 * Value types for a book and for a sign-in code still awaited. A default-built IssueToTrack is a
 * personal book in Peru, and fromJson() uses several of these initial values as fallbacks, so
 * changing one here also changes how an incomplete record is read.
 */
#pragma once

#include "core/json.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// A book ("issue to track"): a household, a personal ledger or a business.
struct IssueToTrack {
    qint64 id = 0;
    QString name;
    QString currency = QStringLiteral("PEN");
    QString kind = QStringLiteral("personal");
    bool favourite = false;
    // No value and an empty text are different states, and operator== tells them apart.
    std::optional<QString> businessName;
    std::optional<QString> businessType;
    bool hasBusiness = false;
    std::optional<QString> taxId;
    std::optional<QString> ownerName;
    std::optional<QString> ownerDni;
    std::optional<QString> location;
    bool issuesReceipts = false;
    QString timezone = QStringLiteral("America/Lima");
    bool hasLogo = false;
    QString country = QStringLiteral("PE");
    std::optional<QString> salesTaxState;
    bool collectsSalesTax = false;
    QStringList salesTaxStates;
    // Optional because 0 is a real coordinate and could not stand for an unknown place.
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool delivers = false;
    bool listed = false;
    std::optional<QString> listingBlurb;
    std::optional<QString> deliveryArea;
    std::optional<QString> deliveryNote;
    bool listingLive = false;
    std::optional<QString> listingProblem;
    QString themeColor = QStringLiteral("green");
    bool isAdmin = false;

    // An exact match: "Company" or an unknown kind gives false.
    bool isCompany() const { return kind == u"company"; }
    // A book from a third country answers false here and in isUnitedStates(), so neither is the
    // opposite of the other.
    bool isPeru() const { return country == u"PE"; }
    bool isUnitedStates() const { return country == u"US"; }

    static IssueToTrack fromJson(const JsonReader &r);
    QJsonObject toJson() const;

    friend bool operator==(const IssueToTrack &, const IssueToTrack &) = default;
};

// A sign-in or sign-up waiting for its e-mailed code. `purpose` goes back unchanged.
struct OtpChallenge {
    QString email;
    QString purpose;

    friend bool operator==(const OtpChallenge &, const OtpChallenge &) = default;
};

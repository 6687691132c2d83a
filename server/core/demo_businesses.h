#pragma once

// The demo account is made by the accounts area; every area's seed fills its
// businesses in, so their names live here, below every area.

namespace standin {

// The demo's two businesses as every seed names them: the book's own
// settings, the receipts' issuer, the sales-tax address, the payment
// accounts. Kept in one place so that no two screens of the demo disagree.
namespace demo {

struct PeruvianShop {
    const char *tradeName = "Bodega Santa Rosa";
    const char *legalName = "Bodega Santa Rosa S.A.C.";
    const char *ruc = "20601234565"; // a RUC whose check digit holds
    const char *street = "Av. Arequipa 1234";
    const char *district = "Lince";
    const char *province = "Lima";
    const char *department = "Lima";
    const char *ubigeo = "150116";
    const char *walletPhone = "999 888 777";
};
inline constexpr PeruvianShop kShop;

struct UsCafe {
    const char *tradeName = "Sunny Side Café";
    const char *legalName = "Sunny Side Cafe LLC";
    const char *street = "210 Congress Ave";
    const char *city = "Austin";
    const char *state = "TX";
    const char *postalCode = "78701";
};
inline constexpr UsCafe kCafe;

} // namespace demo

} // namespace standin

#pragma once
#include <QString>

// The addresses the More tab opens from the stored settings: the web site
// ("webAdd") and the customer-service number ("kefuCall").
class ServiceLinks {
public:
    // "webAdd" as an address: "http://" put in front unless it has a scheme.
    static QString websiteAddress(const QString& webAdd);
    static QString website();

    // A customer-service number is stored (the tab then offers the call).
    static bool hasCustomerService();
    // "tel:" and the stored number.
    static QString customerServiceCall();
};

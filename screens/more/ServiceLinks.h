#pragma once
#include <QString>

namespace platform {
class UserDefaults;
}

// The addresses the More tab opens from the stored settings: the web site
// ("webAdd") and the customer-service number ("kefuCall").
class ServiceLinks {
public:
    explicit ServiceLinks(const platform::UserDefaults& settings) : settings_(settings) {}

    // "webAdd" as an address: "http://" put in front unless it has a
    // scheme, and the configuration's "$" turned back into "&".
    static QString websiteAddress(const QString& webAdd);
    QString website() const;

    // A customer-service number is known (the tab then offers the call).
    bool hasCustomerService() const;
    // "tel:" and the stored number; empty when no number is known.
    QString customerServiceCall() const;

private:
    const platform::UserDefaults& settings_;
};

#pragma once
#include <mutex>
#include <string>

namespace localservice {

// The one subscriber the local service knows, shared by every route so that
// login, balance and the rest agree.
struct DemoAccount {
    std::string number = "13800138000";
    std::string password = "123456";
    std::string accountNumber = "8001";
    std::string balance = "12.5";
    std::string expiry = "2030/01/01";  // "yyyy/MM/dd"
    std::string certNum = "C8001";
    // The SIP account the direct-dial server hands out and the registrar knows.
    std::string sipUser = "13800138000";
    std::string sipPassword = "sip8001";
};

// The demo account behind a lock; routes run on the server's threads.
class AccountBook {
public:
    DemoAccount get() const {
        std::lock_guard lock(mutex_);
        return account_;
    }
    void set(const DemoAccount& account) {
        std::lock_guard lock(mutex_);
        account_ = account;
    }
    bool knows(const std::string& number) const {
        std::lock_guard lock(mutex_);
        return number == account_.number;
    }

private:
    mutable std::mutex mutex_;
    DemoAccount account_;
};

}  // namespace localservice

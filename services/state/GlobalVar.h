#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

namespace services {

// The application's state singleton (business-server base address, engine
// restart flag, one location fix) and the small helpers every request
// builder uses.
class GlobalVar {
public:
    // Created once, on first use from any thread; never released.
    static GlobalVar& sharedInstance();

    // Kept in user defaults under "REQUSET_IP", so it survives a restart.
    std::optional<QString> requestIp() const;
    void setRequestIp(const QString& ip);

    // Written on the SIP worker thread, read on the main thread.
    bool isPjsuaRestart() const { return isPjsuaRestart_.load(); }
    void setIsPjsuaRestart(bool restart) { isPjsuaRestart_.store(restart); }

    // Millionths of a degree; 0 until the fix arrives.
    int latitude() const { return latitude_.load(); }
    void setLatitude(int value) { latitude_.store(value); }
    int longgitude() const { return longgitude_.load(); }
    void setLonggitude(int value) { longgitude_.store(value); }

    // Stores a snapshot of the network situation ("apn", "theDate",
    // "isRecMsg" at once, "remoteIP" when the address lookup answers).
    void saveUserMsg();

    // 32 lowercase hex digits of the MD5 of the UTF-8 text up to a first NUL.
    static QString md5Str(const QString& text);
    static QString md5Str(qint64 number);
    // Milliseconds since 1970 (driven by services::Clock).
    static quint64 getTimeChuo();
    // after - before, modulo 2^64 (a later "before" wraps).
    static quint64 preRequestTimeAndAfterRequestTime(quint64 before, quint64 after);
    // "无网络", "2G", "3G", "4G", "WIFI" or empty.
    static QString getNetWorkStates();
    // Carrier of the stored number: 0 mobile, 1 telecom, 2 unicom, -1 other.
    static int getTypeByPhoneNumber();
    static int typeByPhoneNumber(const std::optional<QString>& number);
    // Marketing name of the device model.
    static QString platformString();
    static QString platformStringFor(const QString& machineIdentifier);
    static QString getPrefixUrl();
    static QString getFinalExtaUrl();
    // "multiAgent" when stored and non-empty, else "1".
    static QString getMultiAgentStr();
    // "CERT_NUM" (absent when none) when "agentAd" is "1", else the empty text.
    static std::optional<QString> getTheCertNum();
    static std::optional<QString> loginUserKey();
    // Reads the key only; the application never stores the password.
    static std::optional<QString> loginUserPass();
    static QString getFilePath(const QString& fileName);
    // The relay list "zhongzhuanUrl.plist" when it holds at least one address.
    static std::optional<QStringList> getZhongzhuanUrls();
    // Copies the bundle's "result.txt" to the documents when missing.
    static void createEditableDataBaseIfNeeded();
    // Blocking alert "温馨提示" with the button "确定", through the presenter.
    static void alert(const QString& message);
    // "版本号 " and the bundle version.
    static QString getVersion();
    // "yyyy-MM-dd HH:mm:ss", two blanks, the bundle identifier.
    static QString getBundleIdentifierAndCurrentDate();
    static int getCarrierNetWorkSignal();
    // Takes a diagnostic line of the local log (the request timing lines)
    // and keeps nothing of it.
    static void writeTheInfoToTheLocal(const QString& line);
    // Diagnostic text for the system log (start-up and screen traces).
    static void writeToTheSystemLog(const QString& line);

    // The user interface shows alerts; without a presenter they are logged.
    using AlertPresenter = std::function<void(const QString& title, const QString& message, const QString& button)>;
    static void setAlertPresenter(AlertPresenter presenter);
    // The public-address lookup used by saveUserMsg: it calls the given
    // completion with the address on the main thread. Without one no
    // address is reported.
    using AddressCompletion = std::function<void(const QString& address)>;
    using WanAddressLookup = std::function<void(AddressCompletion)>;
    static void setWanAddressLookup(WanAddressLookup lookup);

private:
    GlobalVar() = default;
    std::atomic<bool> isPjsuaRestart_{false};
    std::atomic<int> latitude_{0};
    std::atomic<int> longgitude_{0};
};

}  // namespace services

/*
 * Holds process-wide helpers: the business base address and login values in the standard
 * user-defaults store, MD5 hashing, millisecond stamps, carrier and device lookups, and
 * documents-directory files. Several getters fall back from a stored setting to the bundle's
 * "soft" configuration when the stored value is empty. Other code installs two hooks, an alert
 * presenter and a WAN-address lookup, both guarded by one mutex. Callers copy a hook under the
 * lock and call it only after the lock is released, so a hook may reinstall hooks without
 * deadlocking. Times come from Clock, so a test that sets Clock's source controls every stamp made
 * here.
 */
#include "services/state/GlobalVar.h"

#include "platform/core/Bundle.h"
#include "platform/core/DeviceInfo.h"
#include "platform/core/Paths.h"
#include "platform/core/PropertyList.h"
#include "platform/core/UserDefaults.h"
#include "services/state/Clock.h"
#include "services/state/DefaultsKeys.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <mutex>

namespace services {
namespace {

// Every read and write in this file goes through this one standard store.
platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

// One mutex guards both hooks. Each hook is a function-local static that stays empty until it is
// set.
std::mutex& hooksMutex() {
    static std::mutex m;
    return m;
}
GlobalVar::AlertPresenter& alertPresenter() {
    static GlobalVar::AlertPresenter p;
    return p;
}
GlobalVar::WanAddressLookup& wanLookup() {
    static GlobalVar::WanAddressLookup l;
    return l;
}

QString timeText(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

// The instance is created once and never destroyed, so it stays usable during static destruction
// at exit.
GlobalVar& GlobalVar::sharedInstance() {
    // A function-local static is initialised exactly once, thread-safely.
    static GlobalVar* instance = new GlobalVar();
    return *instance;
}

std::optional<QString> GlobalVar::requestIp() const {
    return defaults().string(keys::RequsetIp);
}

void GlobalVar::setRequestIp(const QString& ip) {
    defaults().setString(keys::RequsetIp, ip);
}

// The time is taken once, so the log line and the stored theDate carry the same stamp.
void GlobalVar::saveUserMsg() {
    const QString now = timeText(Clock::now());
    qInfo().noquote() << "theLastTime:" + now;
    WanAddressLookup lookup;
    {
        std::lock_guard lock(hooksMutex());
        // The hook is copied under the lock and called outside it, so a lookup that sets hooks
        // cannot deadlock on this mutex.
        lookup = wanLookup();
    }
    // remoteIP is written only when the lookup calls back, which may come after the other three
    // keys are written. With no lookup installed, remoteIP is left untouched.
    if (lookup)
        lookup([](const QString& address) {
            qInfo().noquote() << "外网ip地址:" + address;
            defaults().setString(keys::RemoteIp, address);
        });
    defaults().setString(keys::Apn, getNetWorkStates());
    defaults().setString(keys::TheDate, now);
    defaults().setBool(keys::IsRecMsg, true);
}

QString GlobalVar::md5Str(const QString& text) {
    QByteArray bytes = text.toUtf8();
    // The UTF-8 bytes are cut at the first NUL before hashing, so "ab\0cd" hashes the same as
    // "ab". The digest is lower-case hex.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString GlobalVar::md5Str(qint64 number) {
    return md5Str(QString::number(number));
}

quint64 GlobalVar::getTimeChuo() {
    return static_cast<quint64>(Clock::nowMs());
}

quint64 GlobalVar::preRequestTimeAndAfterRequestTime(quint64 before, quint64 after) {
    // For example, before 5 and after 3 gives 2^64 − 2, not a negative number.
    return after - before;  // unsigned: wraps modulo 2^64
}

QString GlobalVar::getNetWorkStates() {
    return platform::DeviceInfo::networkTypeText();
}

int GlobalVar::getTypeByPhoneNumber() {
    return typeByPhoneNumber(loginUserKey());
}

int GlobalVar::typeByPhoneNumber(const std::optional<QString>& number) {
    static const QStringList mobile = {QStringLiteral("134"), QStringLiteral("135"), QStringLiteral("136"),
                                       QStringLiteral("137"), QStringLiteral("138"), QStringLiteral("139"),
                                       QStringLiteral("147"), QStringLiteral("150"), QStringLiteral("151"),
                                       QStringLiteral("152"), QStringLiteral("157"), QStringLiteral("158"),
                                       QStringLiteral("159"), QStringLiteral("182"), QStringLiteral("183"),
                                       QStringLiteral("184"), QStringLiteral("187"), QStringLiteral("188")};
    static const QStringList telecom = {QStringLiteral("133"), QStringLiteral("153"), QStringLiteral("180"),
                                        QStringLiteral("181"), QStringLiteral("189")};
    static const QStringList unicom = {QStringLiteral("130"), QStringLiteral("131"), QStringLiteral("132"),
                                       QStringLiteral("145"), QStringLiteral("155"), QStringLiteral("156"),
                                       QStringLiteral("185"), QStringLiteral("186")};
    // For example, "13800000000" gives 0 and "18912345678" gives 1, while an absent number, "13"
    // or an unknown prefix gives -1.
    if (!number || number->size() < 3) return -1;
    const QString prefix = number->left(3);
    if (mobile.contains(prefix)) return 0;
    if (telecom.contains(prefix)) return 1;
    if (unicom.contains(prefix)) return 2;
    return -1;
}

QString GlobalVar::platformString() {
    return platformStringFor(platform::DeviceInfo::machineIdentifier());
}

QString GlobalVar::platformStringFor(const QString& machine) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("iPhone1,1"), QStringLiteral("iPhone 2G (A1203)")},
        {QStringLiteral("iPhone1,2"), QStringLiteral("iPhone 3G (A1241/A1324)")},
        {QStringLiteral("iPhone2,1"), QStringLiteral("iPhone 3GS (A1303/A1325)")},
        {QStringLiteral("iPhone3,1"), QStringLiteral("iPhone 4 (A1332)")},
        {QStringLiteral("iPhone3,2"), QStringLiteral("iPhone 4 (A1332)")},
        {QStringLiteral("iPhone3,3"), QStringLiteral("iPhone 4 (A1349)")},
        {QStringLiteral("iPhone4,1"), QStringLiteral("iPhone 4S (A1387/A1431)")},
        {QStringLiteral("iPhone5,1"), QStringLiteral("iPhone 5 (A1428)")},
        {QStringLiteral("iPhone5,2"), QStringLiteral("iPhone 5 (A1429/A1442)")},
        {QStringLiteral("iPhone5,3"), QStringLiteral("iPhone 5C (A1456/A1532)")},
        {QStringLiteral("iPhone5,4"), QStringLiteral("iPhone 5C (A1507/A1516/A1526/A1529)")},
        {QStringLiteral("iPhone6,1"), QStringLiteral("iPhone 5S (A1453/A1533)")},
        {QStringLiteral("iPhone6,2"), QStringLiteral("iPhone 5S (A1457/A1518/A1528/A1530)")},
        {QStringLiteral("iPhone7,1"), QStringLiteral("iPhone 6 Plus (A1522/A1524)")},
        {QStringLiteral("iPhone7,2"), QStringLiteral("iPhone 6 (A1549/A1586)")},
        {QStringLiteral("i386"), QStringLiteral("iPhone Simulator")},
        {QStringLiteral("x86_64"), QStringLiteral("iPhone Simulator")},
    };
    // An identifier missing from the table is returned unchanged, for example "iPhone8,1".
    return names.value(machine, machine);
}

QString GlobalVar::getPrefixUrl() {
    // A stored value that is empty counts as unset. The fallback is the bundle's public-interface
    // address plus "/proxy.php", or just "/proxy.php" when the bundle lacks the key.
    const QString stored = defaults().string(keys::FinalUrl).value_or(QString());
    if (!stored.isEmpty()) return stored;
    return QStringLiteral("%1/%2").arg(platform::Bundle::soft(keys::soft::PublicInterfaceUrl).value_or(QString()),
                                       QStringLiteral("proxy.php"));
}

QString GlobalVar::getFinalExtaUrl() {
    const QString stored = defaults().string(keys::FinalKuozhanUrl).value_or(QString());
    if (!stored.isEmpty()) return stored;
    return platform::Bundle::soft(keys::soft::ExtaUrl).value_or(QString());
}

QString GlobalVar::getMultiAgentStr() {
    const QString stored = defaults().string(keys::MultiAgent).value_or(QString());
    // An absent or empty multiAgent becomes "1", the default sent with forms.
    return stored.isEmpty() ? QStringLiteral("1") : stored;
}

std::optional<QString> GlobalVar::getTheCertNum() {
    // When agentAd is absent or not "1", the result is an empty string, not nothing. When agentAd
    // is "1" but no CERT_NUM is stored, the result is nothing.
    if (defaults().string(keys::AgentAd) == QStringLiteral("1")) return defaults().string(keys::CertNum);
    return QString();
}

std::optional<QString> GlobalVar::loginUserKey() {
    return defaults().string(keys::LoginUserKey);
}

std::optional<QString> GlobalVar::loginUserPass() {
    return defaults().string(keys::LoginUserPass);
}

QString GlobalVar::getFilePath(const QString& fileName) {
    return QDir(platform::Paths::documentsDir()).filePath(fileName);
}

std::optional<QStringList> GlobalVar::getZhongzhuanUrls() {
    const QString path = getFilePath(keys::files::ZhongzhuanUrlPlist);
    const QVariant list = platform::PropertyList::readFile(path);
    // Both a file that is not a list and an empty list give nothing. Items that are not strings
    // convert through toString.
    if (list.typeId() != QMetaType::QVariantList || list.toList().isEmpty()) return std::nullopt;
    QStringList urls;
    for (const QVariant& item : list.toList()) urls.append(item.toString());
    return urls;
}

void GlobalVar::createEditableDataBaseIfNeeded() {
    const QString target = getFilePath(keys::files::ResultTxt);
    // An existing result.txt is never overwritten, so user edits survive later launches.
    if (QFileInfo::exists(target)) return;
    const QString source = platform::Paths::pathForResource(keys::files::ResultName, QStringLiteral("txt"));
    if (source.isEmpty()) return;  // ignored; the next call tries again
    // The documents directory is created first, because the copy fails when the target folder does
    // not exist.
    QDir().mkpath(platform::Paths::documentsDir());
    QFile::copy(source, target);
}

void GlobalVar::alert(const QString& message) {
    AlertPresenter presenter;
    {
        std::lock_guard lock(hooksMutex());
        presenter = alertPresenter();
    }
    const QString title = QStringLiteral("温馨提示");
    const QString button = QStringLiteral("确定");
    // With no presenter installed, the alert goes to the log as "title: message".
    if (presenter)
        presenter(title, message, button);
    else
        qInfo().noquote() << title + ": " + message;
}

QString GlobalVar::getVersion() {
    return QStringLiteral("版本号 %1").arg(platform::Bundle::version());
}

QString GlobalVar::getBundleIdentifierAndCurrentDate() {
    // The current time comes first, then two blanks, then the bundle identifier.
    return QStringLiteral("%1  %2").arg(timeText(Clock::now()), platform::Bundle::identifier());
}

int GlobalVar::getCarrierNetWorkSignal() {
    const std::optional<int> strength = platform::DeviceInfo::signalStrength();
    if (!strength) {
        // Called at every launch: a platform without the reading must go on.
        qDebug().noquote() << QStringLiteral("Could not find CTGetSignalStrength");
        return 0;
    }
    // Each successful reading is logged, including the ones made while building timing lines.
    qDebug().noquote() << QStringLiteral("网络信号强度:%1").arg(*strength);
    return *strength;
}

void GlobalVar::writeTheInfoToTheLocal(const QString& line) {
    Q_UNUSED(line);  // diagnostic lines are built by callers but kept nowhere
}

void GlobalVar::writeToTheSystemLog(const QString& line) {
    qInfo().noquote() << line;
}

void GlobalVar::setAlertPresenter(AlertPresenter presenter) {
    std::lock_guard lock(hooksMutex());
    // Passing an empty function removes the presenter, so later alerts go to the log.
    alertPresenter() = std::move(presenter);
}

void GlobalVar::setWanAddressLookup(WanAddressLookup lookup) {
    std::lock_guard lock(hooksMutex());
    // Passing an empty function removes the lookup, so saveUserMsg no longer touches remoteIP.
    wanLookup() = std::move(lookup);
}

}  // namespace services

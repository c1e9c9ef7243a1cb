#pragma once
#include <QString>
#include <array>

// Every user-defaults key of the application, the keys of the bundle
// configuration "soft" and of the deployment configuration "deploy", and the
// bundle and documents file names. Keys are spelled as the servers and older
// stores know them ("REQUSET_IP", "swithState" are not typos to fix).
namespace keys {

// Login state.
inline constexpr char LoginUserKey[] = "LOGIN_USER_KEY";  // the user's phone number
// Password as typed at login. Never written: nothing reads it and the store
// is not a place for a password in the clear. Log-out still removes it.
inline constexpr char LoginUserPass[] = "LOGIN_USER_PASS";
inline constexpr char LoginUserNumber[] = "LOGIN_USER_NUMBER";  // account number from the server
inline constexpr char LoginUserRepass[] = "LOGIN_USER_REPASS";  // only ever removed
inline constexpr char CertNum[] = "CERT_NUM";
inline constexpr char RequsetIp[] = "REQUSET_IP";  // business-server base address

// Addresses.
inline constexpr char FinalUrl[] = "FINALLURL";               // password-recovery prefix
inline constexpr char FinalKuozhanUrl[] = "FINALKUOZHANURL";  // configuration server

// Filled from the configuration reply.
inline constexpr char KefuCall[] = "kefuCall";
inline constexpr char VipName[] = "vipName";
inline constexpr char VipUrl[] = "vipUrl";
inline constexpr char UpdateFile[] = "UPDATEFILE";
inline constexpr char TuijianContent[] = "tuijianContent";
inline constexpr char WebAdd[] = "webAdd";
inline constexpr char BaoyueOrLiuliang[] = "baoyueOrLiuliang";
inline constexpr char Content[] = "CONTENT";
inline constexpr char ShowScrollOrNot[] = "showScrollOrNot";
inline constexpr char AgentAd[] = "agentAd";
inline constexpr char MultiAgent[] = "multiAgent";
inline constexpr char ShowMin[] = "showMin";
inline constexpr char RecStr[] = "recStr";
inline constexpr char OpenFlow[] = "openFlow";
inline constexpr char Rate[] = "rate";
inline constexpr char QrCodeStr[] = "qrCodeStr";
inline constexpr char ChangeFlow[] = "changeFlow";

// Calling and balance.
inline constexpr char DirectDial[] = "DirectDial";
inline constexpr char Money[] = "money";
inline constexpr char MoneyDate[] = "moneyDate";
inline constexpr char QbKey[] = "QBKey";
inline constexpr char StarTime[] = "starTime";
inline constexpr char StarTimeKey[] = "starTimeKey";  // the "QBKey" whose call "starTime" measures
inline constexpr char EndTime[] = "endTime";

// Pictures and ads.
inline constexpr char LaunchData[] = "launchData";  // data, not text
inline constexpr char SaveImgStatus[] = "saveImgStatus";
inline constexpr char JietingImageCount[] = "jietingImagecount";  // integer
inline QString adStr(int n) {
    return QStringLiteral("adStr%1").arg(n);
}
inline QString urlAdd(int n) {
    return QStringLiteral("urlAdd%1").arg(n);
}
inline QString callStr(int n) {
    return QStringLiteral("callStr%1").arg(n);
}

// Settings.
inline constexpr char Bendiquhao[] = "bendiquhao";  // local area code
inline constexpr char SwithState[] = "swithState";  // key sounds "YES"/"NO"
inline constexpr char ShowNum[] = "showNum";        // "YES"/"NO"
// Written without a synchronize, the only such key.
inline constexpr char PhoneName[] = "PhoneName";
inline QString peoNum(int n) {
    return QStringLiteral("peoNum%1").arg(n);
}

// Password recovery.
inline constexpr char Yzm[] = "YZM";
inline constexpr char TempPhoto[] = "TempPhoto";

// Network snapshot and address probe.
inline constexpr char DownloadAddress[] = "downloadAddress";
inline constexpr char RemoteIp[] = "remoteIP";
// Interface whose IPv4 address is the local one; unset: the first wireless one.
inline constexpr char LanInterface[] = "lanInterface";
inline constexpr char Apn[] = "apn";
inline constexpr char TheDate[] = "theDate";
inline constexpr char IsRecMsg[] = "isRecMsg";          // Boolean
inline constexpr char Zuixinyouhui[] = "zuixinyouhui";  // only ever removed

// Removed by log-out, in this order, then one synchronize.
inline constexpr std::array<const char*, 7> LogoutRemovals = {
    LoginUserKey, LoginUserNumber, LoginUserPass, LoginUserRepass, Zuixinyouhui, VipName, VipUrl};

// Bundle configuration "soft" (soft.plist).
namespace soft {
inline constexpr char SoftId[] = "soft-id";
inline constexpr char SoftVersion[] = "soft-version";
inline constexpr char SoftName[] = "soft-name";
inline constexpr char ExtaUrl[] = "soft-exta-url";
inline constexpr char AdUrl[] = "soft-ad-url";
inline constexpr char UpdateUrl[] = "soft-update-url";
inline constexpr char PublicInterfaceUrl[] = "soft-public-interface-url";
inline constexpr char ZhongzhuanDownloadUrl[] = "zhongzhuan-download-url";
inline constexpr char DownloadAdd[] = "soft-download-Add";
}  // namespace soft

// Deployment configuration "deploy" (deploy.plist).
namespace deploy {
inline constexpr char SignKey3[] = "sign-key-3";
inline constexpr char SignKey7[] = "sign-key-7";
inline constexpr char SignKey11[] = "sign-key-11";
inline constexpr char BusinessHost[] = "business-host";
inline constexpr char BusinessFallbackIp[] = "business-fallback-ip";
inline constexpr char InfoHost[] = "info-host";
inline constexpr char CalltimeHost[] = "calltime-host";
inline constexpr char SipapiHost[] = "sipapi-host";
inline constexpr char PayHost[] = "pay-host";
inline constexpr char WanIpHost[] = "wanip-host";
inline constexpr char LineHost[] = "line-host";
}  // namespace deploy

// Files in the bundle and in the documents directory.
namespace files {
inline constexpr char SoftPlist[] = "soft";  // type "plist"
inline constexpr char MainDb[] = "main_db.sqlite";
inline constexpr char MultipyUnicode[] = "multipy_unicode";  // type "dat"
inline constexpr char ResultName[] = "result";               // type "txt"
inline constexpr char ResultTxt[] = "result.txt";
inline constexpr char Ring[] = "ring";  // type "mp3"
inline constexpr char MainPng[] = "Main.png";
inline constexpr char ZhongzhuanUrlPlist[] = "zhongzhuanUrl.plist";
}  // namespace files

}  // namespace keys

#pragma once
#include <QString>
#include <QStringList>

namespace services {

// Which of the three signing constants of the deployment configuration.
enum class SigningConstant {
    Short,       // 3 characters: business, information, pay, recovery, configuration
    CallTime,    // 7 characters: the call-time report
    DirectDial,  // 11 characters: the direct-dial account request
};

// The field "md5": MD5 of the signing values joined without separator, the
// constant last.
class RequestSigner {
public:
    static QString constant(SigningConstant which);
    static QString sign(const QStringList& values, SigningConstant which = SigningConstant::Short);
    static QString signWith(const QStringList& values, const QString& constant);
};

}  // namespace services

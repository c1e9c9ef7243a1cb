#include "platform/ui/SchemeHandlerQuery.h"

#include <QProcess>
#include <chrono>

namespace platform::ui {

SchemeHandlerQuery::SchemeHandlerQuery(const QString& scheme)
    : scheme_(scheme), answer_(std::async(std::launch::async, [scheme] { return ask(scheme); }).share()) {}

SchemeHandlerQuery::~SchemeHandlerQuery() {
    if (answer_.valid()) answer_.wait();
}

SchemeHandlerQuery::Answer SchemeHandlerQuery::answer() const {
    return answer_.get();
}

bool SchemeHandlerQuery::isAnswered() const {
    return answer_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

SchemeHandlerQuery::Answer SchemeHandlerQuery::ask(const QString& scheme) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    if (!query.waitForStarted(2000)) return Answer::Unknown;
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return Answer::None;
    }
    const bool named = query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
                       !query.readAllStandardOutput().trimmed().isEmpty();
    return named ? Answer::Registered : Answer::None;
}

}  // namespace platform::ui

#include "screens/more/InfoPageRequest.h"

#include "services/net/MessageRequest.h"

void InfoPageRequest::send(int type, Answer onAnswer, platform::HttpClient::Handler onFailure) {
    services::MessageRequest::request(context_, type)
        .send(
            http_, [type, onAnswer = std::move(onAnswer)](const platform::HttpResponse& r) { onAnswer(type, r); },
            std::move(onFailure));
}

bool InfoPageRequest::isPageType(int type) {
    return type == 2 || type == 4 || type == 5 || type == 7 || type == 8;
}

QString InfoPageRequest::pageText(const QString& reply) {
    return services::MessageRequest::textOf(reply);
}

#pragma once
#include <QObject>
#include <QString>

class QLabel;
class QRect;
class QWidget;

namespace platform {
class HttpClient;
struct HttpResponse;
}  // namespace platform
namespace services {
class ServiceContext;
}

// The dial pad's 20-point header: the number of users online on the left
// (asked once from the information server), the balance on the right (asked
// from the business server each time the pad is about to appear). The
// balance reply also stores "money" and "moneyDate" for the balance gate.
class DialPadHeader : public QObject {
    Q_OBJECT
public:
    static constexpr int kHeight = 20;
    static constexpr int kInfoPort = 8008;
    static constexpr int kFontPixels = 14;
    // A text too wide for its label is drawn smaller, down to this size,
    // and only then cut at its end: never a number without its beginning.
    static constexpr int kSmallestFontPixels = 10;

    // The header view is made in the given view; the requests go out, and
    // the balance is kept, on the context.
    DialPadHeader(const services::ServiceContext& context, QWidget* screenView, QObject* parent = nullptr);

    QWidget* view() const { return headerView_; }
    QLabel* leftLabel() const { return leftLabel_; }
    QLabel* rightLabel() const { return rightLabel_; }

    // Online count ("getinfo.php").
    void requestData();
    // Asks the balance when an account is bound; else the right label is emptied.
    void viewWillAppear();
    // Balance ("balance.php").
    void queryMoney();

    // "http://" + the information host + ":8008/api/user2.0/getinfo.php"
    // (a host given with its own port keeps it).
    QString infoAddress() const;
    // Requests sent and not yet answered.
    int pendingRequests() const;

    // Where the label's text is drawn, in the header's coordinates.
    static QRect paintedText(const QLabel* label);

signals:
    // The text of either label has changed (the notice makes room for both).
    void textsChanged();

private:
    void getMsgSuccess(const platform::HttpResponse& response);
    void checkBalanceSuccess(const platform::HttpResponse& response);
    void showMoney(const QString& amount);
    void checkMoneyDate(const QString& date);
    void setLabelText(QLabel* label, const QString& text);

    const services::ServiceContext& context_;
    QWidget* headerView_;
    QLabel* leftLabel_;
    QLabel* rightLabel_;
    platform::HttpClient* http_;
};

#pragma once
#include "platform/core/HttpClient.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewControllerBase.h"
#include "screens/recharge/PayRequests.h"

#include <QPointer>
#include <QSize>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace services {
class ServiceContext;
}

// What the two card recharge forms share: a scroll view holding a bordered
// panel with the card number and password (and, for the operator cards, the
// amount), the notes under them, the "充值" bar button, the bound-account
// check and the busy overlay. The mode must be set before the view loads.
// The account, the requests and the logs are the context's.
class CardFormBase : public platform::ui::ViewControllerBase {
    Q_OBJECT
public:
    // The panel: 445 points high when the room allows, 7 from the edges;
    // the notes start 236 points down it and end 44 above its bottom.
    static constexpr int kPanelHeight = 445;
    static constexpr int kPanelMargin = 7;
    static constexpr int kNotesTop = 236;
    static constexpr int kNotesBelow = 44;
    static constexpr int kNotesLeast = 60;

    explicit CardFormBase(const services::ServiceContext& context, QObject* parent = nullptr);
    ~CardFormBase() override;

    int ChongZhi_Type() const { return ChongZhi_Type_; }
    void setChongZhi_Type(int type) { ChongZhi_Type_ = type; }

    QScrollArea* bgScroll() const { return bgScroll_; }
    QWidget* bgView() const { return bgView_; }
    QLabel* label1() const { return label1_; }
    QLabel* label2() const { return label2_; }
    QLineEdit* textField1() const { return textField1_; }
    QLineEdit* textField2() const { return textField2_; }
    QLabel* SiliwenTextView() const { return SiliwenTextView_; }
    platform::ui::ProgressOverlay* HUD() const { return HUD_; }
    // The scroll view's content size: zero until a field is first edited.
    QSize contentSize() const { return contentSize_; }
    bool isRecharging() const { return http_->pendingCount() > 0; }

    // 320 by 600 for the fields that sit low on the panel, else 320 by 480.
    void textFieldDidBeginEditing(QLineEdit* field);
    // The recharge button's action.
    virtual void ChongZhi() = 0;

protected:
    // Builds the scroll view, the panel, the card number and password rows.
    void buildForm();
    // Sizes the scroll view, the panel and its notes to the view.
    void fitToView();
    // A label and a field on the panel, as the two first rows are.
    QLineEdit* addRow(QLabel*& label, const QString& text, int labelY, int fieldY);
    void setNotes(const QString& text);
    void showRechargeButton();
    void setRechargeButtonEnabled(bool enabled);
    bool rechargeButtonEnabled() const { return navigationItem().right.enabled; }
    // Every field gives up the keyboard.
    void endEditing();
    // With no bound account: the alert "请先绑定账户在操作." and false.
    bool checkBoundAccount();
    void showBusy();
    void hideBusy();
    // Fields that make the content taller when edited.
    virtual bool growsFor(const QLineEdit* field) const = 0;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QString softName() const;

    const services::ServiceContext& context_;
    const PayRequests requests_;
    platform::HttpClient* http_;

private:
    int ChongZhi_Type_ = 0;
    QScrollArea* bgScroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* bgView_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* textField1_ = nullptr;
    QLineEdit* textField2_ = nullptr;
    QLabel* SiliwenTextView_ = nullptr;
    QPointer<platform::ui::ProgressOverlay> HUD_;
    QSize contentSize_{0, 0};
};

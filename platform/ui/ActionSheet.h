#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace platform::ui {

// A choice sheet rising from the bottom of the key window. Button indices
// follow the phone platform: the destructive button first (0), then the
// other buttons, the cancel button last.
class ActionSheet : public QWidget {
    Q_OBJECT
public:
    using Handler = std::function<void(int buttonIndex)>;

    ActionSheet(const QString& title, const QString& cancelButtonTitle, const QString& destructiveButtonTitle,
                const QStringList& otherButtonTitles, Handler handler = {});
    ~ActionSheet() override;

    void show();
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }
    QString title() const { return title_; }
    QStringList buttonTitles() const { return titles_; }
    int cancelButtonIndex() const { return cancelIndex_; }
    int destructiveButtonIndex() const { return destructiveIndex_; }

    void clickButtonAtIndex(int index);
    static QList<ActionSheet*> visibleSheets();

private:
    QString title_;
    QStringList titles_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    int tag_ = 0;
    bool answered_ = false;
    Handler handler_;
};

}  // namespace platform::ui

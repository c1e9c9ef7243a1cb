#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

#include <QLabel>
#include <gtest/gtest.h>

#include "tests/support/DrawsAsTyped.h"

using namespace platform::ui;

namespace {

// Texts as a server might send them: a local picture, large red text, an
// error page, entities.
const QString kMarkup[] = {
    QStringLiteral("<img src=\"/some/local/file.png\"><font color=red size=6>充值成功</font>"),
    QStringLiteral("<html><body><h1>502 Bad Gateway</h1></body></html>"),
    QStringLiteral("<b>加粗</b> &amp; &lt;"),
};

}  // namespace

TEST(KitTexts, ToastsAlertsAndLabelsShowMarkupAsTyped) {
    Window window;
    window.resize(320, 480);
    window.makeKeyAndVisible();
    struct EntryPoint {
        const char* name;
        std::function<QLabel*(const QString&)> show;
    };
    const EntryPoint entries[] = {
        {"toast", [](const QString& text) { return Toast::show(text)->findChild<QLabel*>(); }},
        {"alert message",
         [](const QString& text) {
             auto* alert = new AlertView(QStringLiteral("提示："), text, QStringLiteral("确定"), {});
             alert->show();
             return alert->findChild<QLabel*>("alertMessage");
         }},
        {"alert title",
         [](const QString& text) {
             auto* alert = new AlertView(text, QStringLiteral("m"), QStringLiteral("确定"), {});
             alert->show();
             return alert->findChild<QLabel*>("alertTitle");
         }},
        {"label", [&window](const QString& text) { return new Label(text, &window); }},
        {"label given its text later",
         [&window](const QString& text) {
             auto* label = new Label(&window);
             label->setText(text);
             return label;
         }},
    };
    for (const auto& entry : entries) {
        for (const QString& text : kMarkup) {
            QLabel* label = entry.show(text);
            ASSERT_TRUE(label) << entry.name;
            label->resize(label->sizeHint());
            EXPECT_EQ(label->text(), text) << entry.name;
            EXPECT_TRUE(drawsAsTyped(label)) << entry.name << ": " << text.toStdString();
        }
        for (auto* alert : AlertView::visibleAlerts()) delete alert;
    }
}

#include "screens/more/MoreScreens.h"

#include "screens/info/WebView_ViewController.h"
#include "screens/views/QrCodeView.h"

#include <QRect>

platform::ui::ViewControllerBase* MoreScreens::makeInformationPage(const QString& content, bool showInvitation) {
    auto* page = new WebView_ViewController;
    page->setContent(content);
    page->setShowTuiJian_Btn(showInvitation);
    return page;
}

QWidget* MoreScreens::makeQrCard(QWidget* parent) {
    // The card fetches the picture of "qrCodeStr" itself.
    return new QrCodeView(parent ? parent->rect() : QRect(0, 0, 320, 480), parent);
}

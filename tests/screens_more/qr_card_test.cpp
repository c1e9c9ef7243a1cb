#include "MorePlace.h"

#include "localservice/web/WebSiteRoutes.h"
#include "screens/views/QrCodeView.h"

namespace {

TEST(MoreTab, TheCardRowShowsTheQrPictureAndATapTakesItAway) {
    MorePlace place;
    localservice::installWebSiteRoutes(place.service, place.deployment);
    platform::UserDefaults::standard().setString("qrCodeStr", place.base() + "/adpic/qrcode.png");
    auto* more = place.open();
    const int row = more->rows()[2].indexOf("软件名片");
    ASSERT_GE(row, 0);
    more->didSelectRow(2, row);
    auto* card = qobject_cast<QrCodeView*>(more->mingpianView());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitFor([&] { return card->qrCodeView() != nullptr; }));
    EXPECT_EQ(card->qrCodeView()->geometry(), QRect(100, 120, 120, 120));
    EXPECT_EQ(place.service.requestsTo("/adpic/qrcode.png").size(), 1u);
    more->viewRemove();
    EXPECT_EQ(more->mingpianView(), nullptr);
}

}  // namespace

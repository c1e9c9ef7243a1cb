#include "MorePlace.h"

#include "localservice/web/WebSiteRoutes.h"
#include "screens/more/GroupedMenuView.h"
#include "screens/views/QrCodeView.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QScrollBar>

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

namespace {

TEST(MoreTab, ClosingTheCardLeavesTheMenuWhereItWasScrolled) {
    MorePlace place;
    localservice::installWebSiteRoutes(place.service, place.deployment);
    platform::UserDefaults::standard().setString("qrCodeStr", place.base() + "/adpic/qrcode.png");
    place.window.resize(320, 480);
    auto* more = place.open();
    QScrollBar* scroll = more->dataTableView()->verticalScrollBar();
    ASSERT_TRUE(waitFor([&] { return scroll->maximum() > 0; }));
    for (int position : {scroll->maximum(), scroll->maximum() / 2}) {
        scroll->setValue(position);
        // Tapped as a user taps: the row's cell, then the card.
        const int row = more->rows()[2].indexOf("软件名片");
        QPushButton* cell = more->dataTableView()->cell(2, row);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        ASSERT_TRUE(waitFor([&] { return more->mingpianView() != nullptr; }));
        waitFor([] { return false; }, 50);
        QTest::mouseClick(more->mingpianView(), Qt::LeftButton, {}, QPoint(20, 20));
        ASSERT_TRUE(waitFor([&] { return more->mingpianView() == nullptr; }));
        waitFor([] { return false; }, 50);
        EXPECT_EQ(scroll->value(), position);
        EXPECT_FALSE(place.tabs->isTabBarHidden());
        if (position == scroll->maximum()) {
            const QString folder = QDir::tempPath() + "/phone-more-screens";
            QDir().mkpath(folder);
            EXPECT_TRUE(place.window.grab().save(folder + "/more-after-qr-card.png"));
        }
    }
}

}  // namespace

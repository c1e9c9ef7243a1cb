#include "platform/ui/BarLayout.h"
#include "platform/ui/DelayScheduler.h"
#include "platform/ui/FittingLabel.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScreenRecorder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "tests/support/ScreenLook.h"
#include "tests/support/WaitFor.h"

using namespace platform::ui;

namespace {

// A screen that writes its lifecycle events into a shared journal.
class JournalScreen : public ViewControllerBase {
public:
    JournalScreen(QString name, QStringList* journal) : name_(std::move(name)), journal_(journal) {}

protected:
    void viewDidLoad() override { journal_->append(name_ + ":load"); }
    void viewWillAppear(bool) override { journal_->append(name_ + ":willAppear"); }
    void viewDidAppear(bool) override { journal_->append(name_ + ":didAppear"); }
    void viewWillDisappear(bool) override { journal_->append(name_ + ":willDisappear"); }
    void viewDidDisappear(bool) override { journal_->append(name_ + ":didDisappear"); }

private:
    QString name_;
    QStringList* journal_;
};

}  // namespace

TEST(WindowTest, IsPhoneSizedAndReplacingTheRootRunsBothLifecycles) {
    QStringList journal;
    Window window;
    EXPECT_EQ(window.size(), QSize(Screen::width, Screen::height));
    auto* first = new JournalScreen("A", &journal);
    window.setRootViewController(first);
    window.makeKeyAndVisible();
    EXPECT_EQ(journal, (QStringList{"A:load", "A:willAppear", "A:didAppear"}));
    EXPECT_EQ(first->view()->geometry(), QRect(0, 0, 320, 480));

    journal.clear();
    QPointer<JournalScreen> old = first;
    window.setRootViewController(new JournalScreen("B", &journal));
    EXPECT_EQ(journal, (QStringList{"B:load", "B:willAppear", "A:willDisappear", "A:didDisappear", "B:didAppear"}));
    // The old root survives the call that replaced it, then goes.
    EXPECT_TRUE(old);
    EXPECT_TRUE(waitFor([&] { return old.isNull(); }));
}

TEST(NavigationControllerTest, PushPopAndBarButtonsFollowTheTopScreen) {
    QStringList journal;
    Window window;
    auto* root = new JournalScreen("R", &journal);
    root->setTitle("根");
    int rightTaps = 0;
    root->setRightBarButton(BarButtonItem{"完成", {}, [&] { ++rightTaps; }});
    auto* nav = new NavigationController(root);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    EXPECT_EQ(nav->titleLabel()->text(), "根");
    EXPECT_TRUE(nav->leftButton()->isHidden());  // no back button on the root
    nav->rightButton()->click();
    EXPECT_EQ(rightTaps, 1);

    journal.clear();
    auto* child = new JournalScreen("C", &journal);
    child->setTitle("子");
    nav->pushViewController(child, true);
    EXPECT_EQ(journal, (QStringList{"R:willDisappear", "C:load", "C:willAppear", "R:didDisappear", "C:didAppear"}));
    EXPECT_EQ(nav->titleLabel()->text(), "子");
    EXPECT_EQ(child->navigationController(), nav);
    EXPECT_FALSE(nav->leftButton()->isHidden());
    EXPECT_EQ(nav->leftButton()->text(), "返回");
    EXPECT_TRUE(nav->rightButton()->isHidden());

    journal.clear();
    nav->leftButton()->click();  // the back button pops
    EXPECT_EQ(journal, (QStringList{"C:willDisappear", "R:willAppear", "C:didDisappear", "R:didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_EQ(nav->popViewController(false), nullptr);  // the root stays
}

// The title sits in the middle of the bar whether no button, one or both
// are shown (a lone right button once pushed it to the left).
TEST(NavigationControllerTest, TitleStaysCentredOnTheBarWhicheverButtonsShow) {
    struct Case {
        const char* name;
        bool left;
        bool right;
    };
    const Case cases[] = {
        {"none", false, false}, {"right only", false, true}, {"left only", true, false}, {"both", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        auto* root = new ViewControllerBase;
        root->setTitle("绑定账号");
        if (c.left) root->setLeftBarButton(BarButtonItem{"呼叫客服", {}, [] {}});
        if (c.right) root->setRightBarButton(BarButtonItem{"绑定", {}, [] {}});
        auto* nav = new NavigationController(root);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        QLabel* title = nav->titleLabel();
        const QRect onBar(title->mapTo(title->parentWidget(), QPoint(0, 0)), title->size());
        EXPECT_NEAR(onBar.center().x(), title->parentWidget()->width() / 2, 2);
        if (c.right) {
            EXPECT_FALSE(onBar.intersects(nav->rightButton()->geometry()));
        }
        if (c.left) {
            EXPECT_FALSE(onBar.intersects(nav->leftButton()->geometry()));
        }
    }
}

// A title keeps clear of the bar's buttons: whole and in the middle when it
// fits there, moved off a wide button when only that makes it fit, and
// ending in "…" when even the room between the buttons is too short.
TEST(NavigationControllerTest, ATitleNeverRunsUnderAButton) {
    enum class Shown { Centred, Whole, Elided };
    struct Case {
        const char* name;  // also the picture's
        const char* left;  // empty: no left button
        const char* right;
        QString title;
        Shown shown;
    };
    const Case cases[] = {
        {"short-both-buttons", "返回", "清除", "通话记录", Shown::Centred},
        {"long-no-button", "", "", "司马长风东方不败欧阳慕容诸葛", Shown::Centred},
        {"long-right-button-only", "", "清除", "司马长风东方不败欧阳慕容诸葛", Shown::Whole},
        {"off-a-wide-left-button", "呼叫客服", "绑定", "一二三四五六七八九十", Shown::Whole},
        {"long-both-buttons", "返回", "清除", "司马长风东方不败欧阳慕容诸葛", Shown::Elided},
        {"long-latin-both-buttons", "返回", "清除", "Maximilian Alexander Worthington", Shown::Elided},
    };
    const QString pictures = QDir::temp().filePath("navigation-titles");
    QDir().mkpath(pictures);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        auto* root = new ViewControllerBase;
        root->setTitle(c.title);
        if (*c.left) root->setLeftBarButton(BarButtonItem{c.left, {}, [] {}});
        if (*c.right) root->setRightBarButton(BarButtonItem{c.right, {}, [] {}});
        auto* nav = new NavigationController(root);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        QWidget* bar = nav->titleLabel()->parentWidget();
        EXPECT_TRUE(bar->grab().save(QDir(pictures).filePath(QStringLiteral("%1.png").arg(c.name))));

        const test_support::ScreenLook look(bar);
        EXPECT_TRUE(look.textShown(c.title));
        QStringList texts = {c.title};
        if (*c.left) texts.prepend(c.left);
        if (*c.right) texts.append(c.right);
        EXPECT_TRUE(look.noOverlap(texts));
        const auto* title = qobject_cast<FittingLabel*>(nav->titleLabel());
        if (!title) {
            ADD_FAILURE() << "the title label draws its text whole, never shortened";
            continue;
        }
        EXPECT_EQ(title->shownText().endsWith(QChar(0x2026)), c.shown == Shown::Elided)
            << title->shownText().toStdString();
        EXPECT_EQ(title->shownFont().pixelSize(), 17);  // shortened, never shrunk
        const QRect drawn = look.whereShown(c.title);
        const int offCentre = drawn.center().x() - bar->width() / 2;
        if (c.shown == Shown::Centred) {
            EXPECT_NEAR(offCentre, 0, 2);
        } else if (c.shown == Shown::Whole) {
            // Moved off the button it would reach, as little as it takes.
            ASSERT_GT(qAbs(offCentre), 2);
            const int gap = offCentre > 0 ? drawn.left() - nav->leftButton()->geometry().right() - 1
                                          : nav->rightButton()->geometry().left() - drawn.right() - 1;
            EXPECT_GE(gap, 0);
            EXPECT_LE(gap, BarLayout::kTitleGap + 2);
        }
    }
}

TEST(TabBarControllerTest, TabsShowTitlesSwitchAndInsert) {
    QStringList journal;
    Window window;
    auto* tabs = new TabBarController;
    auto* dial = new JournalScreen("D", &journal);
    dial->tabBarItem().title = "拨号";
    auto* more = new JournalScreen("M", &journal);
    more->tabBarItem().title = "更多";
    tabs->setViewControllers({dial, more});
    window.setRootViewController(tabs);
    window.makeKeyAndVisible();
    EXPECT_TRUE(journal.contains("D:didAppear"));
    EXPECT_FALSE(journal.contains("M:didAppear"));

    auto* contacts = new JournalScreen("C", &journal);
    contacts->tabBarItem().title = "联系人";
    tabs->insertViewController(contacts, 1);
    ASSERT_EQ(tabs->viewControllers().size(), 3);
    EXPECT_EQ(tabs->tabButton(0)->text(), "拨号");
    EXPECT_EQ(tabs->tabButton(1)->text(), "联系人");
    EXPECT_EQ(tabs->tabButton(2)->text(), "更多");
    EXPECT_EQ(tabs->selectedIndex(), 0);

    journal.clear();
    tabs->tabButton(2)->click();
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_EQ(journal, (QStringList{"D:willDisappear", "M:willAppear", "D:didDisappear", "M:didAppear"}));
    EXPECT_EQ(more->tabBarController(), tabs);
}

TEST(ModalPresentationTest, PresentsOverTheWindowAndDismissesFromEitherSide) {
    QStringList journal;
    Window window;
    auto* base = new JournalScreen("B", &journal);
    window.setRootViewController(new NavigationController(base));
    window.makeKeyAndVisible();

    for (bool fromPresented : {false, true}) {
        journal.clear();
        auto* modal = new JournalScreen("M", &journal);
        QPointer<JournalScreen> guard = modal;
        base->presentViewController(modal, true);
        EXPECT_EQ(base->presentedViewController(), modal);
        EXPECT_EQ(modal->presentingViewController(), base);
        EXPECT_EQ(modal->view()->parentWidget(), &window);
        EXPECT_EQ(modal->view()->geometry(), window.rect());
        EXPECT_TRUE(modal->view()->isVisible());
        EXPECT_TRUE(journal.contains("M:didAppear"));
        EXPECT_TRUE(journal.contains("B:didDisappear"));

        journal.clear();
        if (fromPresented)
            modal->dismissViewController(false);
        else
            base->dismissViewController(false);
        EXPECT_EQ(base->presentedViewController(), nullptr);
        EXPECT_EQ(journal, (QStringList{"M:willDisappear", "B:willAppear", "M:didDisappear", "B:didAppear"}));
        EXPECT_TRUE(waitFor([&] { return guard.isNull(); }));
    }
}

TEST(ScreenRecorderTest, WritesOnePictureForEachChangeOfScreen) {
    ScopedManualScheduler clock;
    QTemporaryDir folder;
    Window window;
    ScreenRecorder recorder(&window, folder.path());
    window.makeKeyAndVisible();
    auto* root = new ViewControllerBase;
    auto* nav = new NavigationController(root);
    window.setRootViewController(nav);
    nav->pushViewController(new ViewControllerBase, false);
    nav->popViewController(false);
    EXPECT_EQ(recorder.picturesWritten(), 0);  // each waits for the screen to settle
    clock->advance(ScreenRecorder::kSettleMs);
    const QStringList files = QDir(folder.path()).entryList({"*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3);
    EXPECT_TRUE(files[0].startsWith("001-root-platform-ui-ViewControllerBase")) << files[0].toStdString();
    EXPECT_TRUE(files[1].startsWith("002-push")) << files[1].toStdString();
    EXPECT_TRUE(files[2].startsWith("003-pop")) << files[2].toStdString();
    EXPECT_EQ(QImage(QDir(folder.path()).filePath(files[0])).size(), QSize(320, 480));
}

TEST(PageControlTest, TheCurrentPagesDotIsInSightHoweverManyPagesThereAre) {
    const QColor current(128, 0, 128);
    for (int pages : {3, 12, 40}) {
        for (int page : {0, pages / 2, pages - 2, pages - 1}) {
            PageControl dots;
            dots.setStyleSheet("background: black;");
            dots.setAttribute(Qt::WA_StyledBackground);
            dots.resize(150, 30);
            dots.setCurrentPageIndicatorTintColor(current);
            dots.setPageIndicatorTintColor(Qt::white);
            dots.setNumberOfPages(pages);
            dots.setCurrentPage(page);
            const QImage picture = dots.grab().toImage();
            // Each dot is a blob on its own row of pixels through the middle.
            int purple = 0, white = 0;
            bool inDot = false;
            const int y = picture.height() / 2;
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                const bool isPurple =
                    qAbs(pixel.red() - 128) < 30 && pixel.green() < 40 && qAbs(pixel.blue() - 128) < 30;
                const bool isWhite = pixel.lightness() > 200;
                if ((isPurple || isWhite) && !inDot) (isPurple ? purple : white) += 1;
                inDot = isPurple || isWhite;
            }
            EXPECT_EQ(purple, 1) << pages << " pages, page " << page;
            EXPECT_EQ(purple + white, qMin(pages, dots.shownPages())) << pages << " pages, page " << page;
            EXPECT_LE(dots.firstShownPage(), page);
            EXPECT_LT(page, dots.firstShownPage() + dots.shownPages());
            if (pages == 40 && page == pages / 2) {
                const QString folder = qEnvironmentVariable("PHONE_SHOTS_DIR", QDir::temp().filePath("phone-shots"));
                QDir().mkpath(folder);
                EXPECT_TRUE(picture.save(QDir(folder).filePath("page-dots-many.png")));
            }
        }
    }
}

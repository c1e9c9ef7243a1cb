#include "screens/more/MoreMenu.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"

MoreMenu::Sections MoreMenu::rows(const platform::UserDefaults& settings, const Actions& actions) {
    auto page = [actions](int type) { return [actions, type] { actions.infoPage(type); }; };
    auto push = [actions](MoreScreens::Screen screen) { return [actions, screen] { actions.push(screen); }; };
    QList<Row> third = {{QStringLiteral("资费说明"), page(2)},
                        {QStringLiteral("在线升级"), actions.upgrade},
                        {QStringLiteral("访问官网"), actions.website}};
    if (settings.string(QString::fromLatin1(keys::QrCodeStr)).value_or(QString()).size() >= 4)
        third.append({QStringLiteral("软件名片"), actions.qrCard});
    third.append({{QStringLiteral("关于我们"), page(5)},
                  {QStringLiteral("帮助中心"), page(4)},
                  {QStringLiteral("本地区号设置"), push(MoreScreens::AreaCode)},
                  {QStringLiteral("拨打设置"), push(MoreScreens::DialSettings)},
                  {QStringLiteral("通话记录"), push(MoreScreens::CallHistory)}});
    return {{{QStringLiteral("最新优惠"), page(7)}, {QStringLiteral("推荐好友"), page(8)}},
            {{QStringLiteral("查询余额"), actions.balance},
             {QStringLiteral("修改密码"), push(MoreScreens::PasswordChange)},
             {QStringLiteral("注销账号"), actions.logout}},
            third};
}

QList<QStringList> MoreMenu::titles(const Sections& sections) {
    QList<QStringList> titles;
    for (const auto& section : sections) {
        QStringList row;
        for (const Row& r : section) row << r.title;
        titles << row;
    }
    return titles;
}

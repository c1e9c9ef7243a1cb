#include "screens/more/MoreMenu.h"

#include "platform/core/UserDefaults.h"
#include "services/state/DefaultsKeys.h"

MoreMenu::Sections MoreMenu::rows(const platform::UserDefaults& settings) {
    using C = Command;
    QList<Row> third = {{QStringLiteral("资费说明"), C::InfoPage, 2},
                        {QStringLiteral("在线升级"), C::Upgrade},
                        {QStringLiteral("访问官网"), C::Website}};
    if (settings.string(QString::fromLatin1(keys::QrCodeStr)).value_or(QString()).size() >= 4)
        third.append({QStringLiteral("软件名片"), C::QrCard});
    third.append({{QStringLiteral("关于我们"), C::InfoPage, 5},
                  {QStringLiteral("帮助中心"), C::InfoPage, 4},
                  {QStringLiteral("本地区号设置"), C::Push, 0, MoreScreens::AreaCode},
                  {QStringLiteral("拨打设置"), C::Push, 0, MoreScreens::DialSettings},
                  {QStringLiteral("通话记录"), C::Push, 0, MoreScreens::CallHistory}});
    return {{{QStringLiteral("最新优惠"), C::InfoPage, 7}, {QStringLiteral("推荐好友"), C::InfoPage, 8}},
            {{QStringLiteral("查询余额"), C::Balance},
             {QStringLiteral("修改密码"), C::Push, 0, MoreScreens::PasswordChange},
             {QStringLiteral("注销账号"), C::Logout}},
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

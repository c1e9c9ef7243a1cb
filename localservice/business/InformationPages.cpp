#include "localservice/business/InformationPages.h"

namespace localservice {

std::optional<std::string> informationPageText(const std::string& type) {
    // No "|" in these: the reply's fields are split at it.
    if (type == "7")
        return "本月优惠\n\n"
               "1. 充值100元送20元话费,充值50元送8元话费。\n"
               "2. 新用户绑定账号即送10分钟免费通话。\n"
               "3. 每推荐一位好友注册,双方各得5元话费。\n\n"
               "活动时间:即日起至本月底。";
    if (type == "8")
        return "推荐好友,一起省话费\n\n"
               "好友收到你的邀请短信并注册后,你和好友各得5元话费,推荐越多送得越多。\n\n"
               "点右上角的“现在推荐”,输入好友的手机号码,就会打开写好的邀请短信:"
               "“我正在用本地演示电话,打电话又清晰又省钱,免费送6-60分钟试用,快来下载吧!”";
    if (type == "2")
        return "资费说明\n\n"
               "国内直拨:0.10元/分钟\n"
               "国内回拨:0.15元/分钟\n"
               "港澳台地区:0.60元/分钟\n\n"
               "通话按分钟计费,不足一分钟按一分钟计算;接听免费,无月租。";
    if (type == "5")
        return "关于我们\n\n"
               "本地演示服务在这台机器上扮演呼叫服务的各台服务器:业务、配置、直拨账号、广告、升级、信息和通话时长服务器,"
               "以及SIP注册和代理服务器。\n\n"
               "它只认识一位演示用户(13800138000),供开发和试用。";
    if (type == "4")
        return "帮助中心\n\n"
               "1. 拨号:在拨号盘输入号码,或联系人姓名的拼音、首字母,点选结果即可拨打。\n"
               "2. 直拨与回拨:直拨经网络通话;回拨由服务器先后呼叫双方。\n"
               "3. 充值:在“充值”页选择充值卡的种类,输入卡号和密码。\n"
               "4. 余额:拨号页右上角显示余额,也可在“更多”里查询。";
    return std::nullopt;
}

}  // namespace localservice

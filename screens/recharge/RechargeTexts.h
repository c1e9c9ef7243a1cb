#pragma once

// The recharge tab's layout template and the texts that go into it, as the
// servers' installations have always shown them. "#" stands for the
// service's name ("soft-name") and is replaced only when a text is shown;
// "@1" and "@2" are replaced by the operator cards and the data top-up card
// when the configuration turns them on.
namespace recharge_texts {

inline constexpr char kTemplate[] =
    "<root><item icon='quindor' name ='#充值卡' CellId='ItemCell' height='40' title='' info='' ><child CellId='ChildInputCell' height='190' footHeight='72' info='品牌充值卡' >此卡为#公司独家发行，只能为#账户充值，支持任意长度的序列号和密码。\n\n注：所有卡输入成功后，请等待3-5分钟后查询余额。充值无异议后，请再丢弃充值卡。</child></item>@1@2</root>";

inline constexpr char kOperatorCards[] =
    "<item icon='ka_icon_14' name ='移动充值卡' CellId='ItemCell' height='40' info=''><child CellId='ChildInputCell' height='190' footHeight='72' info='移动充值卡' >此卡为中国移动公司发行的神州行全国卡，卡号17位，密码18位。\n\n注：所有卡输入成功后，请等待3-5分钟后查询余额。充值无异议后，请再丢弃充值卡。</child></item><item icon='ka_icon_15' name ='联通充值卡' CellId='ItemCell' height='40' info=''><child CellId='ChildInputCell' height='190' footHeight='72' info='联通充值卡' >此卡为中国联通公司发行的联通一卡通卡，卡号15位，密码19位。\n\n注：所有卡输入成功后，请等待3-5分钟后查询余额。充值无异议后，请再丢弃充值卡。</child></item><item icon='ka_icon_3' name ='电信充值卡' CellId='ItemCell' height='40' info=''><child CellId='ChildInputCell' height='190' footHeight='72' info='电信充值卡' >此卡为中国电信公司发行，卡号19位，密码18位，卡号的第4位为1。\n\n注：所有卡输入成功后，请等待3-5分钟后查询余额。充值无异议后，请再丢弃充值卡。</child></item>";

inline constexpr char kDataTopUp[] =
    "<item icon='quindor' name ='流量充值' CellId='ItemCell' height='40' title='' info=''><child CellId='ChildInputCell' height='260' footHeight='140' info='流量充值'>温馨提示：\n一、首次充值的号码，请先致电运营商，咨询能否使用流量叠加包;\n二、为保证账户安全，只能给绑定号码充值流量；\n三、充值成功前，请勿将充值卡丢弃；\n四、充值成功后，充值流量于24小时内到账，充值卡将失效；\n五、充值流量和原号码套餐捆绑，自月结日清零(全球通为自然月清零);\n六、此功能为软件增值服务。</child></item>";

// The notes row under the data packages.
inline constexpr char kExchangeNotes[] =
    "温馨提示：\n一、首次兑换流量的号码，请先致电运营商，咨询能否使用流量叠加包；\n二、为保证账户安全，只能给绑定号码兑换流量；\n三、一经兑换，话费余额立即扣除，不作退还；\n四、兑换的流量和原号码套餐捆绑，自结算日清零；\n五、此功能为软件增值服务。";

// The first point of each notes text, shown in red. The top-up notes end it
// with an ASCII ";", the exchange notes with a full-width one.
inline constexpr char kTopUpKeyword[] = "一、首次充值的号码，请先致电运营商，咨询能否使用流量叠加包;";
inline constexpr char kExchangeKeyword[] = "一、首次兑换流量的号码，请先致电运营商，咨询能否使用流量叠加包；";

inline constexpr char kExchangeItemName[] = "兑换流量";

}  // namespace recharge_texts

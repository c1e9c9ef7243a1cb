#include "services/search/Syllables.h"

#include <algorithm>
#include <array>

namespace search {
namespace {

constexpr std::array<std::string_view, kSyllableCount> kSyllables = {
    "a",     "ai",     "an",    "ang",   "ao",    "ba",    "bai",    "ban",   "bang",  "bao",    "bei",   "ben",
    "beng",  "bi",     "bian",  "biao",  "bie",   "bin",   "bing",   "bo",    "bu",    "ca",     "cai",   "can",
    "cang",  "cao",    "ce",    "ceng",  "cha",   "chai",  "chan",   "chang", "chao",  "che",    "chen",  "cheng",
    "chi",   "chong",  "chou",  "chu",   "chuai", "chuan", "chuang", "chui",  "chun",  "chuo",   "ci",    "cong",
    "cou",   "cu",     "cuan",  "cui",   "cun",   "cuo",   "da",     "dai",   "dan",   "dang",   "dao",   "de",
    "deng",  "di",     "dian",  "diao",  "die",   "ding",  "diu",    "dong",  "dou",   "du",     "duan",  "dui",
    "dun",   "duo",    "e",     "en",    "er",    "fa",    "fan",    "fang",  "fei",   "fen",    "feng",  "fu",
    "fou",   "ga",     "gai",   "gan",   "gang",  "gao",   "ge",     "ji",    "gen",   "geng",   "gong",  "gou",
    "gu",    "gua",    "guai",  "guan",  "guang", "gui",   "gun",    "guo",   "ha",    "hai",    "han",   "hang",
    "hao",   "he",     "hei",   "hen",   "heng",  "hong",  "hou",    "hu",    "hua",   "huai",   "huan",  "huang",
    "hui",   "hun",    "huo",   "jia",   "jian",  "jiang", "qiao",   "jiao",  "jie",   "jin",    "jing",  "jiong",
    "jiu",   "ju",     "juan",  "jue",   "jun",   "ka",    "kai",    "kan",   "kang",  "kao",    "ke",    "ken",
    "keng",  "kong",   "kou",   "ku",    "kua",   "kuai",  "kuan",   "kuang", "kui",   "kun",    "kuo",   "la",
    "lai",   "lan",    "lang",  "lao",   "le",    "lei",   "leng",   "li",    "lia",   "lian",   "liang", "liao",
    "lie",   "lin",    "ling",  "liu",   "long",  "lou",   "lu",     "luan",  "lue",   "lun",    "luo",   "ma",
    "mai",   "man",    "mang",  "mao",   "me",    "mei",   "men",    "meng",  "mi",    "mian",   "miao",  "mie",
    "min",   "ming",   "miu",   "mo",    "mou",   "mu",    "na",     "nai",   "nan",   "nang",   "nao",   "ne",
    "nei",   "nen",    "neng",  "ni",    "nian",  "niang", "niao",   "nie",   "nin",   "ning",   "niu",   "nong",
    "nu",    "nuan",   "nue",   "yao",   "nuo",   "o",     "ou",     "pa",    "pai",   "pan",    "pang",  "pao",
    "pei",   "pen",    "peng",  "pi",    "pian",  "piao",  "pie",    "pin",   "ping",  "po",     "pou",   "pu",
    "qi",    "qia",    "qian",  "qiang", "qie",   "qin",   "qing",   "qiong", "qiu",   "qu",     "quan",  "que",
    "qun",   "ran",    "rang",  "rao",   "re",    "ren",   "reng",   "ri",    "rong",  "rou",    "ru",    "ruan",
    "rui",   "run",    "ruo",   "sa",    "sai",   "san",   "sang",   "sao",   "se",    "sen",    "seng",  "sha",
    "shai",  "shan",   "shang", "shao",  "she",   "shen",  "sheng",  "shi",   "shou",  "shu",    "shua",  "shuai",
    "shuan", "shuang", "shui",  "shun",  "shuo",  "si",    "song",   "sou",   "su",    "suan",   "sui",   "sun",
    "suo",   "ta",     "tai",   "tan",   "tang",  "tao",   "te",     "teng",  "ti",    "tian",   "tiao",  "tie",
    "ting",  "tong",   "tou",   "tu",    "tuan",  "tui",   "tun",    "tuo",   "wa",    "wai",    "wan",   "wang",
    "wei",   "wen",    "weng",  "wo",    "wu",    "xi",    "xia",    "xian",  "xiang", "xiao",   "xie",   "xin",
    "xing",  "xiong",  "xiu",   "xu",    "xuan",  "xue",   "xun",    "ya",    "yan",   "yang",   "ye",    "yi",
    "yin",   "ying",   "yo",    "yong",  "you",   "yu",    "yuan",   "yue",   "yun",   "za",     "zai",   "zan",
    "zang",  "zao",    "ze",    "zei",   "zen",   "zeng",  "zha",    "zhai",  "zhan",  "zhang",  "zhao",  "zhe",
    "zhen",  "zheng",  "zhi",   "zhong", "zhou",  "zhu",   "zhua",   "zhuai", "zhuan", "zhuang", "zhui",  "zhun",
    "zhuo",  "zi",     "zong",  "zou",   "zu",    "zuan",  "zui",    "zun",   "zuo",   "",       "ei",    "m",
    "n",     "dia",    "cen",   "nou",   "jv",    "qv",    "xv",     "lv",    "nv",    "fo",
};

// Binary insertion in index order, as the ranks have always been made, so
// equal texts (there are none) could never change places.
std::array<int, kSyllableCount> computeRanks() {
    std::array<int, kSyllableCount> sorted{};
    int count = 0;
    for (int i = 0; i < kSyllableCount; ++i) {
        int* end = sorted.data() + count;
        int* place =
            std::upper_bound(sorted.data(), end, i, [](int a, int b) { return kSyllables[a] < kSyllables[b]; });
        std::move_backward(place, end, end + 1);
        *place = i;
        ++count;
    }
    std::array<int, kSyllableCount> rank{};
    for (int k = 0; k < kSyllableCount; ++k) rank[sorted[k]] = k;
    return rank;
}

}  // namespace

std::string_view syllable(int index) {
    if (index < 0 || index >= kSyllableCount) return {};
    return kSyllables[index];
}

int syllableIndex(std::string_view text) {
    if (text.empty()) return -1;
    for (int i = 0; i < kSyllableCount; ++i)
        if (kSyllables[i] == text) return i;
    return -1;
}

int syllableRank(int index) {
    static const std::array<int, kSyllableCount> ranks = computeRanks();
    if (index < 0 || index >= kSyllableCount) return 0;
    return ranks[index];
}

}  // namespace search

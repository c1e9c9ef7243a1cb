// Builds the pinyin data of the contact search and the bundle database from
// the Unihan readings: the compiled reading table of the CJK block and the
// contacts list's table of initials, the polyphone file "multipy_unicode.dat"
// and "main_db.sqlite" with its tables and "pinyin_mandarin". The output
// depends only on the input file.
//
// usage: pinyin_generator <Unihan_Readings.txt[.bz2]> <bundle dir> <table .cpp>

#include "services/search/Syllables.h"

#include <bzlib.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char32_t kFirst = 0x4E00;
constexpr char32_t kLastWithReadings = 0x9FA5;  // the block's tail stays without reading
constexpr int kTableSize = 0x9FFF - 0x4E00 + 1;
constexpr size_t kMaxReadings = 8;  // a match node tells apart at most 8 readings

// Where the dictionaries disagree with the readings this application has
// always used. An empty text means the character gets no reading at all.
const std::map<char32_t, std::string> kOverrides = {
    {0x884C, "hang"},  // 行, the surname and "bank" reading
    {0x4F5B, "fo"},    // 佛
    {0x4E06, ""},      // 丆, a rare component without a name reading
};

struct Sources {
    std::string mandarin, hanyuPinyin, xhc1983, tghz2013;
};

std::string readAll(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open " + path);
    std::string out;
    char buf[1 << 16];
    if (path.size() > 4 && path.substr(path.size() - 4) == ".bz2") {
        int err = BZ_OK;
        BZFILE* bz = BZ2_bzReadOpen(&err, file, 0, 0, nullptr, 0);
        while (err == BZ_OK) {
            int n = BZ2_bzRead(&err, bz, buf, sizeof buf);
            if (n > 0) out.append(buf, static_cast<size_t>(n));
        }
        BZ2_bzReadClose(&err, bz);
    } else {
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) out.append(buf, n);
    }
    std::fclose(file);
    return out;
}

std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string encodeUtf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// A toned pinyin syllable as plain letters: tones removed, ü written v.
// Returns nothing when a character is not part of pinyin.
std::optional<std::string> plainSyllable(const std::string& toned) {
    std::string out;
    for (char32_t c : decodeUtf8(toned)) {
        if (c >= 'a' && c <= 'z')
            out += static_cast<char>(c);
        else if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else if (c == 0x0308 && !out.empty() && out.back() == 'u')
            out.back() = 'v';
        else if (c >= 0x0300 && c <= 0x036F)
            continue;  // combining tone marks
        else {
            static const std::map<char32_t, char> plain = {
                {U'ā', 'a'}, {U'á', 'a'}, {U'ǎ', 'a'}, {U'à', 'a'}, {U'ē', 'e'}, {U'é', 'e'}, {U'ě', 'e'}, {U'è', 'e'},
                {U'ê', 'e'}, {U'ế', 'e'}, {U'ề', 'e'}, {U'ī', 'i'}, {U'í', 'i'}, {U'ǐ', 'i'}, {U'ì', 'i'}, {U'ō', 'o'},
                {U'ó', 'o'}, {U'ǒ', 'o'}, {U'ò', 'o'}, {U'ū', 'u'}, {U'ú', 'u'}, {U'ǔ', 'u'}, {U'ù', 'u'}, {U'ü', 'v'},
                {U'ǖ', 'v'}, {U'ǘ', 'v'}, {U'ǚ', 'v'}, {U'ǜ', 'v'}, {U'ń', 'n'}, {U'ň', 'n'}, {U'ǹ', 'n'}, {U'ḿ', 'm'},
            };
            auto it = plain.find(c);
            if (it == plain.end()) return std::nullopt;
            out += it->second;
        }
    }
    return out;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep))
        if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// Readings of a "location:reading,reading location:reading" field.
std::vector<std::string> locatedReadings(const std::string& field) {
    std::vector<std::string> out;
    for (const auto& entry : split(field, ' ')) {
        auto colon = entry.find(':');
        for (const auto& r : split(colon == std::string::npos ? entry : entry.substr(colon + 1), ',')) out.push_back(r);
    }
    return out;
}

// The character's readings as syllable indices, main reading first.
std::vector<int> readingsOf(char32_t cp, const Sources& src) {
    std::vector<std::string> toned = split(src.mandarin, ' ');
    for (const auto* field : {&src.xhc1983, &src.tghz2013, &src.hanyuPinyin})
        for (const auto& r : locatedReadings(*field)) toned.push_back(r);

    std::vector<int> indices;
    auto add = [&](int index) {
        if (index < 0) return;
        for (int have : indices)
            if (have == index) return;
        indices.push_back(index);
    };
    auto override = kOverrides.find(cp);
    if (override != kOverrides.end()) {
        if (override->second.empty()) return {};
        add(search::syllableIndex(override->second));
    }
    for (const auto& t : toned)
        if (auto plain = plainSyllable(t)) add(search::syllableIndex(*plain));
    return indices;
}

// The initial the contacts list files a name under: the first letter of the
// character's first Mandarin reading as the dictionary lists it (no local
// overrides: 行 is "x" here while the search also knows it as "hang"). A
// character without a Mandarin reading takes the first letter of its Hanyu
// Pinyin reading, then of its XHC1983 reading; '#' when it has none of them
// (a few unit characters: decagram, gallon, ...).
char listInitial(const Sources& src) {
    std::vector<std::vector<std::string>> sources = {split(src.mandarin, ' '), locatedReadings(src.hanyuPinyin),
                                                     locatedReadings(src.xhc1983)};
    for (const auto& toned : sources) {
        for (const auto& reading : toned) {
            const auto plain = plainSyllable(reading);
            if (plain && !plain->empty()) return plain->front();
        }
    }
    return '#';
}

std::string keypadDigits(std::string_view syllable) {
    static const char* kKeys = "22233344455566677778889999";
    std::string out;
    for (char c : syllable) out += kKeys[c - 'a'];
    return out;
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(std::string("sqlite: ") + msg + " in " + sql);
    }
}

void writeDatabase(const std::filesystem::path& path, const std::vector<std::vector<int>>& readings) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    std::filesystem::remove(tmp);
    sqlite3* db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot create database");
    exec(db,
         "CREATE TABLE addressbook_index (id INTEGER PRIMARY KEY, code TEXT NOT NULL, "
         "syllable TEXT NOT NULL, record_id INTEGER NOT NULL, div INTEGER NOT NULL, source TEXT NOT NULL);"
         "CREATE INDEX addressbook_index_record_id ON addressbook_index(record_id);"
         "CREATE INDEX addressbook_index_source ON addressbook_index(source);"
         "CREATE TABLE pinyin_mandarin (id INTEGER PRIMARY KEY, letter TEXT NOT NULL UNIQUE, "
         "pinyin TEXT NOT NULL, code TEXT NOT NULL);"
         "CREATE TABLE call_record (idx INTEGER PRIMARY KEY AUTOINCREMENT, phone_num TEXT, "
         "phone_name TEXT, call_date TEXT, call_time TEXT);"
         "BEGIN;");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO pinyin_mandarin (letter, pinyin, code) VALUES (?, ?, ?)", -1, &insert, nullptr);
    for (size_t i = 0; i < readings.size(); ++i) {
        if (readings[i].empty()) continue;
        std::string letter = encodeUtf8(kFirst + static_cast<char32_t>(i));
        std::string_view syl = search::syllable(readings[i][0]);
        std::string digits = keypadDigits(syl);
        sqlite3_bind_text(insert, 1, letter.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, std::string(syl).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, digits.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error("insert failed");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT; VACUUM;");
    sqlite3_close(db);
    std::filesystem::rename(tmp, path);
}

void writeFileAtomically(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, path);
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc != 4) {
        std::cerr << "usage: pinyin_generator <Unihan_Readings> <bundle dir> <table .cpp>\n";
        return 2;
    }
    std::map<char32_t, Sources> sources;
    std::istringstream lines(readAll(argv[1]));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("U+", 0) != 0) continue;
        auto tab1 = line.find('\t');
        auto tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos) continue;
        char32_t cp = static_cast<char32_t>(std::strtoul(line.substr(2, tab1 - 2).c_str(), nullptr, 16));
        if (cp < kFirst || cp > kLastWithReadings) continue;
        std::string field = line.substr(tab1 + 1, tab2 - tab1 - 1);
        std::string value = line.substr(tab2 + 1);
        if (!value.empty() && value.back() == '\r') value.pop_back();
        Sources& s = sources[cp];
        if (field == "kMandarin")
            s.mandarin = value;
        else if (field == "kHanyuPinyin")
            s.hanyuPinyin = value;
        else if (field == "kXHC1983")
            s.xhc1983 = value;
        else if (field == "kTGHZ2013")
            s.tghz2013 = value;
    }

    std::vector<std::vector<int>> readings(kTableSize);
    for (char32_t cp = kFirst; cp <= kLastWithReadings; ++cp) {
        auto it = sources.find(cp);
        readings[cp - kFirst] = readingsOf(cp, it == sources.end() ? Sources{} : it->second);
    }

    std::ostringstream table;
    table << "// Generated by pinyin_generator from the Unihan readings; do not edit.\n"
          << "#include \"services/search/ReadingTable.h\"\n\nnamespace search {\n\n"
          << "const std::uint16_t kCjkReadingTable[kCjkTableSize] = {\n";
    std::ostringstream polyphones;
    for (int i = 0; i < kTableSize; ++i) {
        const auto& r = readings[i];
        table << (r.empty() ? 0 : r[0] + 1) << (i % 16 == 15 ? ",\n" : ",");
        // Syllable index 0 ("a") cannot be written in the polyphone file, so a
        // character read "a" first keeps its one table reading.
        std::vector<int> listed;
        if (!r.empty() && r[0] != 0)
            for (int index : r)
                if (index != 0 && listed.size() < kMaxReadings) listed.push_back(index);
        if (listed.size() < 2) continue;
        char cpText[8];
        std::snprintf(cpText, sizeof cpText, "%04X", static_cast<unsigned>(kFirst + i));
        polyphones << cpText;
        for (int index : listed) polyphones << ' ' << index;
        polyphones << '\n';
    }
    table << "};\n\n";

    table << "const char kHanziInitials[kHanziInitialCount + 1] =";
    for (char32_t cp = kFirst; cp <= kLastWithReadings; ++cp) {
        if ((cp - kFirst) % 64 == 0) table << "\n    \"";
        auto it = sources.find(cp);
        table << listInitial(it == sources.end() ? Sources{} : it->second);
        if ((cp - kFirst) % 64 == 63 || cp == kLastWithReadings) table << '"';
    }
    table << ";\n\n}  // namespace search\n";

    std::filesystem::path bundle(argv[2]);
    std::filesystem::create_directories(bundle);
    writeFileAtomically(bundle / "multipy_unicode.dat", polyphones.str());
    writeDatabase(bundle / "main_db.sqlite", readings);
    writeFileAtomically(argv[3], table.str());
    return 0;
} catch (const std::exception& e) {
    std::cerr << "pinyin_generator: " << e.what() << "\n";
    return 1;
}

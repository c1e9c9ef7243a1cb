#include "localservice/sipapi/FlatJson.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace localservice {

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    void skipSpace() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    bool take(char c) {
        skipSpace();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool atEnd() {
        skipSpace();
        return i_ == s_.size();
    }

    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            const char e = s_[i_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (i_ + 4 > s_.size()) return std::nullopt;
                const unsigned code = static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16));
                i_ += 4;
                appendUtf8(out, code);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> scalar() {
        skipSpace();
        if (i_ < s_.size() && s_[i_] == '"') return string();
        const size_t start = i_;
        while (i_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' || s_[i_] == '+' || s_[i_] == '.'))
            ++i_;
        if (i_ == start) return std::nullopt;
        return s_.substr(start, i_ - start);
    }

private:
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

std::optional<std::map<std::string, std::string>> FlatJson::parseObject(const std::string& text) {
    try {
        Reader r(text);
        if (!r.take('{')) return std::nullopt;
        std::map<std::string, std::string> members;
        if (r.take('}')) return r.atEnd() ? std::optional(members) : std::nullopt;
        do {
            auto name = r.string();
            if (!name || !r.take(':')) return std::nullopt;
            auto value = r.scalar();
            if (!value) return std::nullopt;
            members[*name] = *value;
        } while (r.take(','));
        if (!r.take('}') || !r.atEnd()) return std::nullopt;
        return members;
    } catch (const std::exception&) {
        return std::nullopt;  // a bad \u escape
    }
}

std::string FlatJson::quote(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

}  // namespace localservice

#include "engine/sip/sip_header_section.h"

#include <cstring>
#include <strings.h>

namespace {

std::string trimmed(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r'))
        --end;
    return std::string(begin, end);
}

const char* line_end(const char* line, const char* end)
{
    const char* eol = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    return eol ? eol : end;
}

}  // namespace

bool sip_header_is(const std::string& name, const char* long_form, const char* compact_form)
{
    return strcasecmp(name.c_str(), long_form) == 0 || (compact_form && strcasecmp(name.c_str(), compact_form) == 0);
}

size_t sip_header_section_without(const char* data, size_t len, const SipHeaderFilter& drop, std::string* out)
{
    const char* end = data + len;
    out->clear();
    size_t dropped = 0;
    bool skipping = false;  // inside a dropped header's folded lines
    for (const char* line = data; line < end;) {
        const char* eol = line_end(line, end);
        const char* next = eol < end ? eol + 1 : end;
        if (line == eol || (*line == '\r' && line + 1 == eol))
            break;  // the empty line: the body follows
        const bool start_line = line == data;
        if (start_line || (*line != ' ' && *line != '\t')) {
            skipping = false;
            const char* colon =
                start_line ? nullptr : static_cast<const char*>(std::memchr(line, ':', static_cast<size_t>(eol - line)));
            if (colon) {
                std::string value = trimmed(colon + 1, eol);
                for (const char* f = next; f < end && (*f == ' ' || *f == '\t');) {
                    const char* fe = line_end(f, end);
                    value += ' ' + trimmed(f, fe);
                    f = fe < end ? fe + 1 : end;
                }
                value = trimmed(value.data(), value.data() + value.size());
                if (drop(trimmed(line, colon), value)) {
                    skipping = true;
                    ++dropped;
                }
            }
        }
        if (!skipping)
            out->append(line, next);
        line = next;
    }
    *out += "\r\n";
    return dropped;
}

#include "engine/sip/sip_stream_framer.h"

#include <algorithm>

#include "engine/sip/sip_header_section.h"

void SipStreamFramer::append(const char* data, size_t len) {
    // What was taken is dropped once it is most of the buffer, so the bytes
    // of a stream are moved a bounded number of times.
    if (start_ > 0 && start_ >= buf_.size() / 2) {
        buf_.erase(0, start_);
        start_ = 0;
    }
    buf_.append(data, len);
}

void SipStreamFramer::skip_keep_alives() {
    if (scan_ != 0) return;
    while (start_ < buf_.size() && (buf_[start_] == '\r' || buf_[start_] == '\n')) ++start_;
}

bool SipStreamFramer::holds_partial_message() {
    skip_keep_alives();
    return start_ < buf_.size();
}

void SipStreamFramer::forget_message() {
    start_ += total_;
    scan_ = 0;
    at_line_start_ = false;
    bare_cr_ = false;
    body_offset_ = 0;
    total_ = 0;
}

// Lines end at CRLF or at LF alone. Once a bare CR has ended a line the
// message is refused whatever follows, so from then on a CR that ends what
// has arrived ends a line too: "l: 0\r\r" is refused at once rather than
// waiting for a byte that may never come.
bool SipStreamFramer::scan_for_head_end() {
    const char* head = buf_.data() + start_;
    const size_t avail = buf_.size() - start_;
    size_t i = scan_;
    while (i < avail) {
        const char c = head[i];
        if (c != '\r' && c != '\n') {
            at_line_start_ = false;
            ++i;
            continue;
        }
        size_t end_len = 1;
        if (c == '\r') {
            if (i + 1 < avail) {
                if (head[i + 1] == '\n')
                    end_len = 2;
                else
                    bare_cr_ = true;
            } else if (!bare_cr_) {
                // A CR ending what has arrived may be the first half of a CRLF.
                break;
            }
        }
        if (at_line_start_) {
            body_offset_ = i + end_len;
            scan_ = body_offset_;
            return true;
        }
        at_line_start_ = true;
        i += end_len;
    }
    scan_ = i;
    return false;
}

SipStreamFramer::Cut SipStreamFramer::measure_message() {
    const SipHeaderSection section(buf_.data() + start_, body_offset_);
    bool declared = false;
    unsigned long long content_length = 0;
    for (const SipHeaderField& f : section.fields()) {
        if (!sip_header_is(f.name, "Content-Length", "l")) continue;
        if (f.value.empty() || f.value.find_first_not_of("0123456789") != std::string::npos) return Cut::Unusable;
        // Any length with more digits than this is past every bound.
        const unsigned long long value = f.value.size() > 18 ? ~0ULL : std::stoull(f.value);
        if (declared && value != content_length) return Cut::Unusable;
        declared = true;
        content_length = value;
    }
    if (content_length > max_message_ || body_offset_ + content_length > max_message_) return Cut::TooLarge;
    total_ = body_offset_ + static_cast<size_t>(content_length);
    return Cut::Message;
}

SipStreamFramer::Cut SipStreamFramer::next(std::string* message) {
    if (broken_) return Cut::Unusable;
    skip_keep_alives();
    if (total_ == 0) {
        if (!scan_for_head_end()) {
            if (scan_ < max_message_) return Cut::More;
            broken_ = true;
            return Cut::TooLarge;
        }
        if (bare_cr_) {
            broken_ = true;
            return Cut::BareCr;
        }
        const Cut measured = measure_message();
        if (measured != Cut::Message) {
            broken_ = true;
            return measured;
        }
    }
    if (buf_.size() - start_ < total_) return Cut::More;
    message->assign(buf_, start_, total_);
    forget_message();
    return Cut::Message;
}

std::string SipStreamFramer::head() const {
    const size_t avail = buf_.size() - start_;
    return buf_.substr(start_, std::min(body_offset_ != 0 ? body_offset_ : avail, max_message_));
}

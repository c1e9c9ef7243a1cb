// Cuts the messages of a SIP byte stream (TCP) apart by their Content-Length.
// Lines end at CRLF, or at LF alone; a message with a bare CR line end is
// refused, since where its header section ends (and so where its body
// starts) cannot be told: "\r\r" then "\n" may be a bare CR and an empty
// line ended by CRLF, or an empty line ended by a bare CR and a body (or a
// keep-alive before the next message) that starts with "\n".
// Bytes are appended as they arrive; the search for the end of a header
// section resumes where the last one stopped, so a message trickled in one
// byte at a time costs one pass over its bytes, not one per read.
#pragma once

#include <cstddef>
#include <string>

#include "engine/sip/sip_msg.h"

class SipStreamFramer {
public:
    enum class Cut {
        Message,   // a complete message was taken
        More,      // what is buffered is not a complete message yet
        TooLarge,  // the message would pass the bound: head() addresses a refusal
        BareCr,    // a line of the header section ends in a bare CR: head() addresses a refusal
        Unusable,  // the header section cannot be framed (bad Content-Length)
    };

    explicit SipStreamFramer(size_t max_message = SIP_MAX_MSG_LEN) : max_message_(max_message) {}

    void append(const char* data, size_t len);
    // Takes the next complete message off the front into `message`. After
    // TooLarge, BareCr or Unusable the stream cannot be resynchronised:
    // nothing more is cut.
    Cut next(std::string* message);
    // The header section of the message that would pass the bound (up to the
    // bound when it never ended), or of the one with a bare CR (its lines
    // taken as ending at bare CRs too): enough to answer it.
    std::string head() const;
    // Whether bytes of a message have arrived that it has not cut yet (bare
    // CRLF keep-alives between messages do not count).
    bool holds_partial_message();
    size_t max_message() const { return max_message_; }

private:
    // Finds the end of the header section from scan_; false while it has not
    // arrived.
    bool scan_for_head_end();
    Cut measure_message();
    void skip_keep_alives();
    void forget_message();

    const size_t max_message_;
    std::string buf_;
    size_t start_ = 0;  // the current message starts here in buf_
    // The scan for the empty line: where it resumes (relative to start_),
    // whether a line ended just before that point, and whether a line ended
    // in a bare CR.
    size_t scan_ = 0;
    bool at_line_start_ = false;
    bool bare_cr_ = false;
    size_t body_offset_ = 0;  // relative to start_; 0 while the head is open
    size_t total_ = 0;        // length of the message once known
    bool broken_ = false;
};

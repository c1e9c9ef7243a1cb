// The RFC 4475 torture messages sent to the endpoint over UDP: what comes
// back to the sender. Each message's top Via names the test peer, so that
// an answer reaches it; otherwise the messages are as the RFC gives them
// (the SDP bodies shortened).
#include <gtest/gtest.h>

#include <cstring>

#include "EndpointFixture.h"
#include "engine/sip/sip_msg.h"

namespace {

class TortureMessageTest : public EndpointFixture {
protected:
    // `$VIA` becomes the peer's sent-by, `$BODY` the length and the body.
    std::string fill(std::string text, const std::string& body = "") {
        const std::string via = "127.0.0.1:" + std::to_string(peer.port());
        for (size_t at; (at = text.find("$VIA")) != std::string::npos;) text.replace(at, 4, via);
        const size_t at = text.find("$LEN");
        if (at != std::string::npos) text.replace(at, 4, std::to_string(body.size()));
        return text + body;
    }
    // The status line the peer got, or "" when nothing came.
    std::string statusLine(const std::string& text) {
        peer.sendTo(text, engineAddr());
        pump();
        auto reply = peer.receiveNow();
        if (!reply) return {};
        const std::string answer = asText(*reply);
        EXPECT_FALSE(peer.receiveNow()) << "one answer only";
        return answer.substr(0, answer.find("\r\n"));
    }
};

const std::string kSdp =
    "v=0\r\no=mhandley 29739 7272939 IN IP4 192.0.2.3\r\ns=-\r\nc=IN IP4 192.0.2.4\r\n"
    "t=0 0\r\nm=audio 49217 RTP/AVP 0 12\r\n";

TEST_F(TortureMessageTest, EachMessageGetsItsAnswer) {
    struct Case {
        const char* name;
        std::string text;
        const char* status;  // start of the status line; "" when no answer may come
    } cases[] = {
        // Valid messages, however odd, reach the handlers (405 from the
        // default handler, 200 from its registrar).
        {"wsinv: folding, compact forms, blanks everywhere",
         fill("INVITE sip:vivekg@chair-dnrc.example.com;unknownparam SIP/2.0\r\n"
              "TO :\r\n sip:vivekg@chair-dnrc.example.com ;   tag    = 1918181833n\r\n"
              "from   : \"J Rosenberg \\\\\\\"\"       <sip:jdrosen@example.com>\r\n  ;\r\n  tag = 98asjd8\r\n"
              "MaX-fOrWaRdS: 0068\r\n"
              "Call-ID: wsinv.ndaksdj@192.0.2.1\r\n"
              "Content-Length   : $LEN\r\n"
              "cseq: 0009\r\n  INVITE\r\n"
              "Via  : SIP/2.0/UDP\r\n    $VIA;branch=390skdjuw\r\n"
              "s :\r\n"
              "NewFangledHeader:   newfangled value\r\n continued newfangled value\r\n"
              "UnknownHeaderWithUnusualValue: ;;,,;;,;\r\n"
              "Content-Type: application/sdp\r\n"
              "Route:\r\n <sip:services.example.com;lr;unknownwith=value;unknown-no-value>\r\n"
              "v:  SIP/2.0/TCP     spindle.example.com   ;\r\n  branch  =   z9hG4bK9ikj8  ,\r\n"
              " SIP/2.0/UDP  192.168.255.111   ; branch=\r\n z9hG4bK30239\r\n"
              "m:\"Quoted string \\\"\\\"\" <sip:jdrosen@example.com> ; newparam =\r\n      newvalue ;\r\n"
              "  secondparam ; q = 0.33\r\n\r\n",
              kSdp),
         "SIP/2.0 405"},
        {"intmeth: odd characters, NUL and BEL escaped in a quoted string",
         fill(std::string("!interesting-Method0123456789_*+`.%indeed'~ "
                          "sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*:&it+has=1,weird!*pas$wo~d_too."
                          "(doesn't-it)@example.com SIP/2.0\r\n"
                          "Via: SIP/2.0/UDP $VIA;branch=z9hG4bK-.!%66*_+`'~\r\n"
                          "To: \"BEL:\\\x07 NUL:\\") +
              std::string(1, '\0') +
              " DEL:\\\x7f\" <sip:1_unusual.URI~(to-be!sure)&isn't+it$/crazy?,/;;*@example.com>\r\n"
              "From: token1~` token2'+_ token3*%!.- <sip:mundane@example.com>;fromParam''~+*_!.-%=\"x\";"
              "tag=_token~1'+`*%!-.\r\n"
              "Call-ID: intmeth.word%ZK-!.*_+'@word`~)(><:\\/\"][?}{\r\n"
              "CSeq: 139122385 !interesting-Method0123456789_*+`.%indeed'~\r\n"
              "Max-Forwards: 255\r\n"
              "extensionHeader-!.%*+_`'~: \xef\xbb\xbf\xe5\xa4\xa7\xe5\x81\x9c\xe9\x9b\xbb\r\n"
              "Content-Length: 0\r\n\r\n"),
         "SIP/2.0 501"},  // a method the engine does not know (RFC 3261 21.5.2)
        {"esc02: % in the method is no escape: an unknown method",
         fill("RE%47IST%45R sip:registrar.example.com SIP/2.0\r\nTo: \"%Z%45\" <sip:resource@example.com>\r\n"
              "From: \"%Z%45\" <sip:resource@example.com>;tag=f232jadfj23\r\n"
              "Call-ID: esc02.asdfnqwo34rq23i34jrjasdcnl23nrlknsdf\r\n"
              "Via: SIP/2.0/UDP $VIA;branch=z9hG4bK209%fzsnel234\r\nCSeq: 29344 RE%47IST%45R\r\n"
              "Max-Forwards: 70\r\nContact: <sip:alias1@host1.example.com>\r\n"
              "C%6Fntact: <sip:alias2@host2.example.com>\r\nContact: <sip:alias3@host3.example.com>\r\nl: 0\r\n\r\n"),
         "SIP/2.0 501"},
        {"novelsc: a scheme libosip2 cannot read is refused for its scheme",
         fill("OPTIONS soap.beep://192.0.2.103:3002 SIP/2.0\r\nTo: sip:user@example.com\r\n"
              "From: sip:caller@example.net;tag=384\r\nMax-Forwards: 3\r\n"
              "Call-ID: novelsc.asdfasser0q239nwsdfasdkl34\r\nCSeq: 3923423 OPTIONS\r\n"
              "Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw39234\r\nContent-Length: 0\r\n\r\n"),
         "SIP/2.0 416"},
        {"unkscm: an unknown scheme libosip2 reads",
         fill("OPTIONS nobodyKnowsThisScheme:totallyopaquecontent SIP/2.0\r\nTo: sip:user@example.com\r\n"
              "From: sip:caller@example.net;tag=384\r\nMax-Forwards: 3\r\n"
              "Call-ID: unkscm.nasdfasser0q239nwsdfasdkl34\r\nCSeq: 3923423 OPTIONS\r\n"
              "Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw39234\r\nContent-Length: 0\r\n\r\n"),
         "SIP/2.0 416"},
        {"mpart01: a MESSAGE is refused for its method before its multipart body",
         fill("MESSAGE sip:kumiko@example.org SIP/2.0\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bK-d87543-1;rport\r\n"
              "Max-Forwards: 70\r\nRoute: <sip:127.0.0.1:5080>\r\nContact: <sip:fluffy@127.0.0.1:5070>\r\n"
              "To: <sip:kumiko@example.org>\r\nFrom: <sip:fluffy@example.com>;tag=2fb0dcc9\r\n"
              "Call-ID: 3d9485ad0c49859b@Zmx1ZmZ5LW1hYy0xNi5sb2NhbA..\r\nCSeq: 1 MESSAGE\r\n"
              "Content-Transfer-Encoding: binary\r\nContent-Type: multipart/mixed;boundary=7a9cbec02ceef655\r\n"
              "Content-Length: $LEN\r\n\r\n",
              "--7a9cbec02ceef655\r\nContent-Type: text/plain\r\n\r\nHello\r\n--7a9cbec02ceef655\r\n"
              "Content-Type: application/octet-stream\r\n\r\n0\x82\x03R" +
                  std::string(3, '\0') + "\r\n--7a9cbec02ceef655--\r\n"),
         "SIP/2.0 405"},
        {"escnull: escaped NULs in URIs",
         fill("REGISTER sip:example.com SIP/2.0\r\nTo: sip:null-%00-null@example.com\r\n"
              "From: sip:null-%00-null@example.com;tag=839923423\r\nMax-Forwards: 70\r\n"
              "Call-ID: escnull.39203ndfvkjdasfkq3w4otrq0adsfdfnavd\r\nCSeq: 14398234 REGISTER\r\n"
              "Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\n"
              "Contact: <sip:%00@host5.example.com>\r\nContact: <sip:%00%00@host5.example.com>\r\n"
              "L:0\r\n\r\n"),
         "SIP/2.0 200"},
        {"lwsdisp: no blank between display name and <",
         fill("OPTIONS sip:user@example.com SIP/2.0\r\nTo: sip:user@example.com\r\n"
              "From: caller<sip:caller@example.com>;tag=323\r\nMax-Forwards: 70\r\n"
              "Call-ID: lwsdisp.1234abcd@funky.example.com\r\nCSeq: 60 OPTIONS\r\n"
              "Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nl: 0\r\n\r\n"),
         "SIP/2.0 405"},
        {"dblreq: bytes past Content-Length in the datagram",
         fill(
             "REGISTER sip:example.com SIP/2.0\r\nTo: sip:j.user@example.com\r\n"
             "From: sip:j.user@example.com;tag=43251j3j324\r\nMax-Forwards: 8\r\nI: dblreq.0ha0isndaksdj99sdfafnl3lk233412\r\n"
             "Contact: sip:j.user@host.example.com\r\nCSeq: 8 REGISTER\r\n"
             "Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw23492\r\nContent-Length: 0\r\n\r\n"
             "INVITE sip:joe@example.com SIP/2.0\r\nt: sip:joe@example.com\r\n\r\n"),
         "SIP/2.0 200"},
        {"semiuri: ; in the user part",
         fill("OPTIONS sip:user;par=u%40example.net@example.com SIP/2.0\r\nTo: sip:j_user@example.com\r\n"
              "From: sip:caller@example.org;tag=33242\r\nMax-Forwards: 3\r\nCall-ID: semiuri.0ha0isndaksdj\r\n"
              "CSeq: 8 OPTIONS\r\nAccept: application/sdp, application/pkcs7-mime,\r\n"
              "        multipart/mixed, multipart/signed,\r\n        message/sip, message/sipfrag\r\n"
              "Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nl: 0\r\n\r\n"),
         "SIP/2.0 405"},
        {"transports: varied and unknown transports below the top Via",
         fill("OPTIONS sip:user@example.com SIP/2.0\r\nTo: sip:user@example.com\r\n"
              "From: <sip:caller@example.com>;tag=323\r\nMax-Forwards: 70\r\n"
              "Call-ID: transports.kijh4akdnaqjkwendsasfdj\r\nAccept: application/sdp\r\nCSeq: 60 OPTIONS\r\n"
              "Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nVia: SIP/2.0/SCTP t2.example.com;branch=z9hG4bKklasjdhf\r\n"
              "Via: SIP/2.0/TLS t3.example.com;branch=z9hG4bK2980unddj\r\n"
              "Via: SIP/2.0/UNKNOWN t4.example.com;branch=z9hG4bKasd0f3en\r\n"
              "Via: SIP/2.0/TCP t5.example.com;branch=z9hG4bK0a9idfnee\r\nl: 0\r\n\r\n"),
         "SIP/2.0 405"},
        {"a lone quote in free text",
         fill("OPTIONS sip:user@example.com SIP/2.0\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKquote\r\n"
              "To: sip:user@example.com\r\nFrom: sip:caller@example.net;tag=1\r\nCall-ID: quote.1\r\n"
              "CSeq: 1 OPTIONS\r\nSubject: 5\" screen\r\nUser-Agent: phone \"beta\r\nContent-Length: 0\r\n\r\n"),
         "SIP/2.0 405"},
        {"inv2543: RFC 2543 syntax, no Max-Forwards",
         fill("INVITE sip:UserB@example.com SIP/2.0\r\nVia: SIP/2.0/UDP $VIA\r\n"
              "From: <sip:UserA@example.com>;tag=1234\r\nTo: <sip:UserB@example.com>\r\n"
              "Call-ID: inv2543.1717@ua.example.com\r\nCSeq: 1 INVITE\r\nContact: <sip:UserA@ua.example.com>\r\n"
              "Content-Type: application/sdp\r\nContent-Length: $LEN\r\n\r\n",
              kSdp),
         "SIP/2.0 405"},

        {"INVITE without Contact",
         fill("INVITE sip:user@example.com SIP/2.0\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKnocontact\r\n"
              "To: sip:user@example.com\r\nFrom: sip:caller@example.net;tag=1\r\nCall-ID: nocontact.1\r\n"
              "CSeq: 1 INVITE\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n"),
         "SIP/2.0 405"},  // taken (RFC 4475 3.4.1): here no call module, so the default handler's 405

        // Malformed requests that can be addressed: 400 naming the fault.
        {"badinv01: extra header separators",
         fill("INVITE sip:user@example.com SIP/2.0\r\nTo: sip:j.user@example.com\r\n"
              "From: sip:caller@example.net;tag=134161461246\r\nMax-Forwards: 7\r\n"
              "Call-ID: badinv01.0ha0isndaksdjasdf3234nas\r\nCSeq: 8 INVITE\r\n"
              "Via: SIP/2.0/UDP $VIA;;,;,,\r\nContact: \"Joe\" <sip:joe@example.org>;;;;\r\n"
              "Content-Length: $LEN\r\nContent-Type: application/sdp\r\n\r\n",
              kSdp),
         "SIP/2.0 400 Bad Via Header"},
        {"clerr: Content-Length beyond the message",
         fill("INVITE sip:user@example.com SIP/2.0\r\nMax-Forwards: 80\r\nTo: sip:j.user@example.com\r\n"
              "From: sip:caller@example.net;tag=93942939o2\r\nContact: <sip:caller@hungry.example.net>\r\n"
              "Call-ID: clerr.0ha0isndaksdjweiafasdk3\r\nCSeq: 8 INVITE\r\n"
              "Via: SIP/2.0/UDP $VIA;branch=z9hG4bK-39234-23523\r\nContent-Type: application/sdp\r\n"
              "Content-Length: 9999\r\n\r\n",
              kSdp),
         "SIP/2.0 400 Content-Length Beyond the Message"},
        {"ncl: negative Content-Length",
         fill(
             "INVITE sip:user@example.com SIP/2.0\r\nMax-Forwards: 254\r\nTo: sip:j.user@example.com\r\n"
             "From: sip:caller@example.net;tag=32394234\r\nCall-ID: ncl.0ha0isndaksdj2193423r542w35\r\n"
             "CSeq: 0 INVITE\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nContact: <sip:caller@example53.example.net>\r\n"
             "Content-Type: application/sdp\r\nContent-Length: -999\r\n\r\n",
             kSdp),
         "SIP/2.0 400 Bad Content-Length Header"},
        {"scalar02: CSeq and Max-Forwards out of range",
         fill(
             "REGISTER sip:example.com SIP/2.0\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nMax-Forwards: 255\r\n"
             "From: <sip:user@example.com>;tag=d88a1\r\nTo: <sip:user@example.com>\r\nCall-ID: scalar02.23o0pd9vanlq3wnrlnewofjas9ui32\r\n"
             "CSeq: 36893488147419103232 REGISTER\r\nContact: <sip:user@host129.example.com>\r\n  ;expires=280297596632815\r\n"
             "Content-Length: 0\r\n\r\n"),
         "SIP/2.0 400 Bad CSeq Header"},
        {"quotbal: unterminated quote in To",
         fill("INVITE sip:user@example.com SIP/2.0\r\nTo: \"Mr. J. User <sip:j.user@example.com>\r\n"
              "From: sip:caller@example.net;tag=93334\r\nMax-Forwards: 10\r\nCall-ID: quotbal.aksdj\r\n"
              "Contact: <sip:caller@host59.example.net>\r\nCSeq: 8 INVITE\r\n"
              "Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nContent-Type: application/sdp\r\n"
              "Content-Length: $LEN\r\n\r\n",
              kSdp),
         "SIP/2.0 400 Unbalanced Quotes in To"},
        {"ltgtruri: <> around the Request-URI",
         fill(
             "INVITE <sip:user@example.com> SIP/2.0\r\nTo: sip:user@example.com\r\n"
             "From: sip:caller@example.net;tag=39291\r\nMax-Forwards: 23\r\nCall-ID: ltgtruri.1@192.0.2.5\r\n"
             "CSeq: 1 INVITE\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nContact: <sip:caller@host5.example.net>\r\n"
             "Content-Type: application/sdp\r\nContent-Length: $LEN\r\n\r\n",
             kSdp),
         "SIP/2.0 400 Angle Brackets Around Request-URI"},
        {"lwsruri: blank inside the Request-URI",
         fill(
             "INVITE sip:user@example.com; lr SIP/2.0\r\nTo: sip:user@example.com;tag=3xfe-9921883-z9f\r\n"
             "From: sip:caller@example.net;tag=231413434\r\nMax-Forwards: 5\r\nCall-ID: lwsruri.asdfasdoeoi2323-asdfwrn23-asd834rk423\r\n"
             "CSeq: 2130706432 INVITE\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw2395\r\n"
             "Contact: <sip:caller@host1.example.net>\r\nContent-Type: application/sdp\r\nContent-Length: $LEN\r\n\r\n",
             kSdp),
         "SIP/2.0 400 Blanks in Request-URI"},
        {"lwsstart: several blanks between the request line's parts",
         fill(
             "INVITE  sip:user@example.com  SIP/2.0\r\nMax-Forwards: 8\r\nTo: sip:user@example.com\r\n"
             "From: sip:caller@example.net;tag=8814\r\nCall-ID: lwsstart.dfknq234oi243099adsdfnawe3@example.com\r\n"
             "CSeq: 1893884 INVITE\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw3923\r\n"
             "Contact: <sip:caller@host1.example.net>\r\nContent-Type: application/sdp\r\nContent-Length: $LEN\r\n\r\n",
             kSdp),
         "SIP/2.0 400 Malformed Request-Line"},
        {"leading blanks on the request line",
         fill(
             " OPTIONS sip:user@example.com SIP/2.0\r\nTo: sip:user@example.com\r\nFrom: sip:caller@example.net;tag=2\r\n"
             "Call-ID: leading.1\r\nCSeq: 1 OPTIONS\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKlead\r\nl: 0\r\n\r\n"),
         "SIP/2.0 400 Leading Blanks in Request-Line"},
        {"trws: blank at the end of the request line",
         fill("OPTIONS sip:remote-target@example.com SIP/2.0  \r\nVia: SIP/2.0/TCP $VIA;branch=z9hG4bK1c3c9b4\r\n"
              "To: <sip:remote-target@example.com>\r\nFrom: <sip:local-resource@example.com>;tag=329429089\r\n"
              "Call-ID: trws.oicu34958239neffasdhr2345r\r\nAccept: application/sdp\r\nCSeq: 238923 OPTIONS\r\n"
              "Max-Forwards: 70\r\nContent-Length: 0\r\n\r\n"),
         "SIP/2.0 400 Malformed Request-Line"},
        {"escruri: headers in the Request-URI",
         fill(
             "INVITE sip:user@example.com?Route=%3Csip:example.com%3E SIP/2.0\r\nTo: sip:user@example.com\r\n"
             "From: sip:caller@example.net;tag=341518\r\nMax-Forwards: 7\r\nContact: <sip:caller@host39923.example.net>\r\n"
             "Call-ID: escruri.23940-asdfhj-aje3br-234q098w-fawerh2q-h4n5\r\nCSeq: 149209342 INVITE\r\n"
             "Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nContent-Type: application/sdp\r\nContent-Length: $LEN\r\n\r\n",
             kSdp),
         "SIP/2.0 400 Headers in Request-URI"},
        {"badaspec: blanks inside the addr-spec",
         fill(
             "OPTIONS sip:user@example.org SIP/2.0\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nMax-Forwards: 70\r\n"
             "From: \"Bell, Alexander\" <sip:a.g.bell@example.com>;tag=433423\r\nTo: \"Watson, Thomas\" < sip:t.watson@example.org >\r\n"
             "Call-ID: badaspec.sdf0234n2nds0a099u23h3hnnw009cdkne3\r\nAccept: application/sdp\r\nCSeq: 3923239 OPTIONS\r\n"
             "l: 0\r\n\r\n"),
         "SIP/2.0 400 Bad To Header"},
        {"baddn: display name that is not a token run",
         fill(
             "OPTIONS sip:t.watson@example.org SIP/2.0\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nMax-Forwards: 70\r\n"
             "From: Bell, Alexander <sip:a.g.bell@example.com>;tag=43\r\nTo: Watson, Thomas <sip:t.watson@example.org>\r\n"
             "Call-ID: baddn.31415@c.example.com\r\nAccept: application/sdp\r\nCSeq: 3923239 OPTIONS\r\nl: 0\r\n\r\n"),
         "SIP/2.0 400 Bad From Header"},
        {"badvers: unknown protocol version",
         fill(
             "OPTIONS sip:t.watson@example.org SIP/7.0\r\nVia: SIP/7.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nMax-Forwards: 70\r\n"
             "From: A. Bell <sip:a.g.bell@example.com>;tag=qweoiqpe\r\nTo: T. Watson <sip:t.watson@example.org>\r\n"
             "Call-ID: badvers.31417@c.example.com\r\nCSeq: 1 OPTIONS\r\nl: 0\r\n\r\n"),
         "SIP/2.0 505"},
        {"mismatch01: CSeq names another method",
         fill("OPTIONS sip:user@example.com SIP/2.0\r\nTo: sip:j.user@example.com\r\n"
              "From: sip:caller@example.net;tag=34525\r\nMax-Forwards: 6\r\nCall-ID: mismatch01.dj0234sxdfl3\r\n"
              "CSeq: 8 INVITE\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nl: 0\r\n\r\n"),
         "SIP/2.0 400 CSeq Method Mismatch"},
        {"mismatch02: unknown method, CSeq names another",
         fill(
             "NEWMETHOD sip:user@example.com SIP/2.0\r\nTo: sip:j.user@example.com\r\n"
             "From: sip:caller@example.net;tag=34525\r\nMax-Forwards: 6\r\nCall-ID: mismatch02.dj0234sxdfl3\r\n"
             "CSeq: 8 INVITE\r\nContact: <sip:caller@host.example.net>\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\n"
             "Content-Type: application/sdp\r\nl: $LEN\r\n\r\n",
             kSdp),
         "SIP/2.0 400 CSeq Method Mismatch"},
        {"multi01: single-valued headers twice",
         fill("INVITE sip:user@company.com SIP/2.0\r\nContact: <sip:caller@host25.example.net>\r\n"
              "Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nMax-Forwards: 70\r\nCSeq: 5 INVITE\r\n"
              "Call-ID: multi01.98asdh@192.0.2.1\r\nCSeq: 59 INVITE\r\nCall-ID: multi01.98asdh@192.0.2.2\r\n"
              "From: sip:caller@example.com;tag=3413415\r\nTo: sip:user@example.com\r\nTo: sip:other@example.net\r\n"
              "From: sip:caller@example.net;tag=2923420123\r\nContent-Type: application/sdp\r\nl: $LEN\r\n\r\n",
              kSdp),
         "SIP/2.0 400 Multiple CSeq Headers"},
        {"mcl01: Content-Length twice",
         fill("OPTIONS sip:user@example.com SIP/2.0\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\n"
              "To: sip:user@example.com\r\nCall-ID: mcl01.fhn2323orihawfdoa3o4r52o3irsdf\r\n"
              "From: sip:caller@example.net;tag=34525\r\nMax-Forwards: 70\r\nCSeq: 1 OPTIONS\r\n"
              "Content-Length: 0\r\nContent-Length: 0\r\nl: 0\r\n\r\n"),
         "SIP/2.0 400 Multiple Content-Length Headers"},
        {"a header line without a colon",
         fill("OPTIONS sip:user@example.com SIP/2.0\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKnocolon\r\n"
              "To: sip:user@example.com\r\nFrom: sip:caller@example.net;tag=1\r\nCall-ID: nocolon.1\r\n"
              "CSeq: 1 OPTIONS\r\nthis line is no header\r\nContent-Length: 0\r\n\r\n"),
         "SIP/2.0 400 Malformed Header Line"},
        {"a raw NUL in a header value",
         fill(std::string("OPTIONS sip:user@example.com SIP/2.0\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKnul\r\n"
                          "To: sip:user@example.com\r\nFrom: sip:caller@example.net;tag=1\r\nCall-ID: nul.1\r\n"
                          "CSeq: 1 OPTIONS\r\nSubject: a") +
              std::string(1, '\0') + "b\r\nContent-Length: 0\r\n\r\n"),
         "SIP/2.0 400 Control Character in Subject"},
        {"Expires that is no number",
         fill("REGISTER sip:example.com SIP/2.0\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKexp\r\n"
              "To: sip:user@example.com\r\nFrom: sip:user@example.com;tag=1\r\nCall-ID: exp.1\r\n"
              "CSeq: 1 REGISTER\r\nContact: <sip:user@192.0.2.1>\r\nExpires: soon\r\nContent-Length: 0\r\n\r\n"),
         "SIP/2.0 400 Bad Expires Header"},

        // What cannot be addressed is dropped.
        {"insuf: no Call-ID, From or To",
         fill("INVITE sip:user@example.com SIP/2.0\r\nCSeq: 193942 INVITE\r\n"
              "Via: SIP/2.0/UDP $VIA;branch=z9hG4bKkdjuw\r\nContent-Type: application/sdp\r\nl: $LEN\r\n\r\n",
              kSdp),
         ""},
        {"a blank line inside the request line",
         fill("MESSAGE sip:user@example.com\n\n SIP/2.0\r\nVia: SIP/2.0/UDP $VIA;branch=z9hG4bKsplit\r\n"
              "To: sip:user@example.com\r\nFrom: sip:caller@example.net;tag=1\r\nCall-ID: split.1\r\n"
              "CSeq: 1 MESSAGE\r\nContent-Length: 0\r\n\r\n"),
         ""},
        {"a Via that cannot be read",
         fill("OPTIONS sip:user@example.com SIP/2.0\r\nVia: garbage\r\nTo: sip:user@example.com\r\n"
              "From: sip:caller@example.net;tag=1\r\nCall-ID: badvia.1\r\nCSeq: 1 OPTIONS\r\nl: 0\r\n\r\n"),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = statusLine(c.text);
        if (*c.status == '\0')
            EXPECT_EQ(got, "");
        else
            EXPECT_EQ(got.substr(0, std::strlen(c.status)), c.status) << got;
    }
}

}  // namespace

#include "shell/engineport/CallEngine.h"

#include <QtGlobal>

CallEngine CallEngine::filled(CallEngine e) {
    if (!e.setSipServer) e.setSipServer = [](const char*, int) {};
    if (!e.setSipAccount) e.setSipAccount = [](const char*, const char*) {};
    if (!e.setNewObserver) e.setNewObserver = [] {};
    if (!e.startPjsua) e.startPjsua = [] { return -1; };
    if (!e.makeCall) e.makeCall = [](const char*) { qWarning("no telephony engine installed; call not placed"); };
    if (!e.hangupCall) e.hangupCall = [](HangupScope) {};
    if (!e.stopPjsua) e.stopPjsua = [] { return 0; };
    return e;
}

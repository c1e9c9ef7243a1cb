#include "program/engine/EngineAssembly.h"

#include "engine/app/pjsua_app_callback.h"
#include "program/observer/PjsuaAppObserver.h"
#include "shell/engineport/CallEngine.h"

CallEngine EngineAssembly::make() {
    CallEngine engine;
    engine.setSipServer = [](const char* host, int port) { app_set_sip_server(host, port); };
    engine.setSipAccount = [](const char* user, const char* password) { app_set_sip_account(user, password); };
    // Never freed: the engine may report to it until the process ends.
    engine.setNewObserver = [] { app_set_callback(new PjsuaAppObserver); };
    engine.startPjsua = [] { return app_start_pjsua(); };
    engine.makeCall = [](const char* number) { app_make_call(number); };
    // The engine's own flag: 1 ends every call, 0 the current one.
    engine.hangupCall = [](HangupScope scope) { app_hangup_call(scope == HangupScope::EveryCall ? 1 : 0); };
    engine.stopPjsua = [] { return app_stop_pjsua(); };
    return engine;
}

#pragma once

namespace platform::web {

// The web engine's process-wide settings. Its renderer refuses to start as
// root with its sandbox on, so the sandbox is turned off then, and only
// then (logged once). Called before the first page; the application calls
// it again before it creates its QApplication so the engine can share its
// graphics contexts.
class WebEngineSetup {
public:
    static void prepare();
    static void beforeApplication();
    // Whether this process turned the sandbox off.
    static bool sandboxDisabled();
};

}  // namespace platform::web

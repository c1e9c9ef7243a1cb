#pragma once

// Joins the main tab screen to the parts it reaches without knowing them:
// the dial pad as the first tab and the contacts tab, and the calling
// screens' way back to the main tab screen. The program calls install()
// once before the first screen (after the engine's own assembly).
class MainTabsAssembly {
public:
    static void install();
    // The More tab and what its rows open, log-out included.
    static void installMoreTab();
};

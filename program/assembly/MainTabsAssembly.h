#pragma once

class MainTabsParts;

// Joins the main tab screen to the parts it reaches without knowing them:
// the dial pad as the first tab and the contacts tab, and the calling
// screens' way back to the main tab screen. The program calls install()
// once before the first screen; parts outlives every screen.
class MainTabsAssembly {
public:
    static void install(MainTabsParts& parts);
    // The More tab and what its rows open, log-out included.
    static void installMoreTab(MainTabsParts& parts);
};

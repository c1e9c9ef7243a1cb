#pragma once

class MoreViewController;
class ViewController;

// The main tab screen and the More tab built with what they use: the
// settings store, the state singleton, the engine installed at the time,
// the clock, the shared database and the application's screens.
class MainTabsParts {
public:
    // With its start-up exchanges and its contact index.
    static ViewController* makeMainTabs();
    // With its log-out, links and the screens its rows open.
    static MoreViewController* makeMoreTab();
};

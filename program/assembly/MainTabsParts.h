#pragma once

class Common;
class MoreViewController;
class ViewController;

// The main tab screen and the More tab built with what they use: the
// settings store, the state singleton, the engine installed at the time,
// the clock, the shared database, the calling entry and the application's
// screens.
class MainTabsParts {
public:
    // The one entry every calling screen places its calls through: notices
    // and sheets over the key window, the settings store, the shared
    // database's history and the in-call screen.
    static const Common& calling();
    // With its start-up exchanges and its contact index.
    static ViewController* makeMainTabs();
    // With its log-out, links and the screens its rows open.
    static MoreViewController* makeMoreTab();
};

#pragma once

// Puts the telephony engine behind the screens' engine port: its functions,
// and an observer of the program's own for every account handed to it.
// The program calls install() once before the first screen; programs and
// tests that place no real call leave the port engine-less.
class EngineAssembly {
public:
    static void install();
};

#pragma once
#include <atomic>

// The first complete direct-dial account of the process starts the engine;
// later ones only when the observer asks for a restart. The program keeps
// one for its whole life and gives it to every main tab screen it builds.
class FirstEngineStart {
public:
    // True exactly once.
    bool claim() { return !started_.exchange(true); }

private:
    std::atomic<bool> started_{false};
};

// Many TCP connections held open against one address by a child process, so
// that they cost the test program no descriptor: each sends half a request
// and then nothing. The connections close when the object goes.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <chrono>

class HeldConnections {
public:
    HeldConnections();
    ~HeldConnections();
    HeldConnections(const HeldConnections&) = delete;
    HeldConnections& operator=(const HeldConnections&) = delete;

    // Forks the child that will open `count` connections to `to`; it waits
    // for go(), which takes no descriptor, so the test can use them all up
    // first.
    bool start(const sockaddr_in& to, int count);
    void go();
    // Waits until the child has tried every connection (each one connected,
    // refused or given up on); how many the listener took (some may have
    // been closed again since), or -1 when the wait ran out (or the child
    // died) first.
    int waitUntilTried(std::chrono::milliseconds timeout);

private:
    int ready_[2] = {-1, -1};  // child -> test: every connection tried
    int hold_[2] = {-1, -1};   // test -> child: a byte starts it, the end closing lets it go
    pid_t child_ = -1;
};

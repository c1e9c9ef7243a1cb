#pragma once

// Told by the binding screen after a successful login.
class BandingDelegate {
public:
    virtual ~BandingDelegate() = default;
    virtual void bandingSuccess() = 0;
};

#pragma once
#include <QString>

// The dial pad's number display as call placement sees it: after a call is
// placed the display of the pad created last is emptied.
class PadDisplay {
public:
    virtual ~PadDisplay();
    virtual void setNewTitle(const QString& text) = 0;

    // The pad created last, or nothing.
    static PadDisplay* shared();

protected:
    PadDisplay();
};

#pragma once
#include <QString>
#include <functional>

namespace services {

// What the upgrade offer shows, given by the screen side that makes the
// offer: the question, the hand-off of the link, and the notice that no
// program takes it.
class UpgradePresenter {
public:
    virtual ~UpgradePresenter() = default;
    // Asks whether to update; accepted runs when the user takes the offer.
    virtual void askToUpdate(std::function<void()> accepted) = 0;
    // Hands a web link to the system (which says so when nothing opens it).
    virtual void openLink(const QString& link) = 0;
    // Tells that no program opens the link.
    virtual void tellNotOpened(const QString& link) = 0;
    // A question still open goes away unanswered.
    virtual void withdraw() = 0;
};

}  // namespace services

#pragma once
#include "services/db/Contact.h"
#include "services/search/NewestTextWorker.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Looks the dial pad's typed text up in the contact index on a thread of its
// own, so that a keystroke never waits for the index. Only the newest text
// counts: a text still waiting when another comes is dropped unsearched. The
// rows come back on the owner's thread through found().
class ContactLookup : public QObject {
    Q_OBJECT
public:
    using Search = std::function<std::optional<QList<Contact>>(const QString& text)>;

    // Searches with `search` (the contact index, or a test's own).
    explicit ContactLookup(Search search, QObject* parent = nullptr);

    void lookUp(const QString& text);
    // Drops the waiting text; a search under way still answers.
    void cancel();
    // Rows taken out of sight: a long list is freed on the worker rather
    // than on the thread that paints.
    void discard(QList<Contact> rows);

signals:
    void found(const QString& text, const QList<Contact>& rows);

private:
    NewestTextWorker worker_;
};

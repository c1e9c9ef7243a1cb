#include "shell/dialpad/ContactLookup.h"

#include "services/db/BrevinDAO.h"

namespace {

ContactLookup::Search& searchOverride() {
    static ContactLookup::Search search;
    return search;
}

ContactLookup::Search chosenSearch() {
    ContactLookup::Search search = searchOverride();
    if (!search)
        search = [](const QString& text) { return BrevinDAO::sharedInstance().loadContactByCode(text, false); };
    return search;
}

}  // namespace

void ContactLookup::setSearch(Search search) {
    searchOverride() = std::move(search);
}

ContactLookup::ContactLookup(QObject* parent)
    : QObject(parent), worker_([this, search = chosenSearch()](const QString& text) -> NewestTextWorker::Deliver {
          QList<Contact> rows = search(text).value_or(QList<Contact>{});
          return [this, text, rows]() mutable {
              emit found(text, rows);
              // Rows that no one kept (the text changed meanwhile) are
              // freed on the worker as well.
              discard(std::move(rows));
          };
      }) {}

void ContactLookup::lookUp(const QString& text) {
    worker_.post(text);
}

void ContactLookup::cancel() {
    worker_.cancel();
}

void ContactLookup::discard(QList<Contact> rows) {
    if (!rows.isDetached()) return;  // still in use elsewhere: nothing is freed
    worker_.freeOnWorker([rows = std::move(rows)] {});
}

#include "shell/dialpad/ContactLookup.h"

ContactLookup::ContactLookup(Search search, QObject* parent)
    : QObject(parent), worker_([this, search = std::move(search)](const QString& text) -> NewestTextWorker::Deliver {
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

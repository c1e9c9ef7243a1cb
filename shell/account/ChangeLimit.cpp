#include "shell/account/ChangeLimit.h"

#include <QLineEdit>

ChangeLimit::ChangeLimit(QLineEdit* field, QList<int> refusedStarts)
    : QObject(field), field_(field), refusedStarts_(std::move(refusedStarts)), last_(field->text()) {
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (refusedStarts_.contains(changeStart(last_, text))) {
            const int cursor = static_cast<int>(last_.size());
            field_->setText(last_);
            field_->setCursorPosition(cursor);
            return;
        }
        last_ = text;
        emit accepted();
        last_ = field_->text();  // as the handlers left it
    });
    // Texts set by the program count as the starting point of the next edit.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { last_ = text; });
}

int ChangeLimit::changeStart(const QString& before, const QString& after) {
    const qsizetype shorter = qMin(before.size(), after.size());
    qsizetype i = 0;
    while (i < shorter && before.at(i) == after.at(i)) ++i;
    return static_cast<int>(i);
}

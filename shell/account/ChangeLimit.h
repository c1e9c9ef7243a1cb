#pragma once
#include <QObject>
#include <QString>

class QLineEdit;

// Refuses an edit of a field that starts at one of the given positions (the
// phone keyboard's rule: typing at the end stops there), and accepts every
// other edit, a longer text pasted at the start included.
class ChangeLimit : public QObject {
    Q_OBJECT
public:
    ChangeLimit(QLineEdit* field, QList<int> refusedStarts);

    // Where an edit from `before` to `after` starts: the first differing position.
    static int changeStart(const QString& before, const QString& after);

signals:
    // An edit that stands (after the refused ones are undone).
    void accepted();

private:
    QLineEdit* field_;
    QList<int> refusedStarts_;
    QString last_;
};

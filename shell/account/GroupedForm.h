#pragma once
#include <QList>
#include <QString>

class QLabel;
class QWidget;

// The grouped table of the account screens: rows in one white rounded box,
// each row a caption on the left and its content (a field, a field with a
// button, a note) on the right.
class GroupedForm {
public:
    struct Row {
        QString caption;  // may be empty: the content takes the whole row
        QWidget* content = nullptr;
        int height = 44;
    };

    // Style for a page whose object name is pageName.
    static QString styleSheet(const QString& pageName);
    static QWidget* group(const QList<Row>& rows, QWidget* parent, int captionWidth = 80);
    // The grey text above a group.
    static QLabel* header(const QString& text, QWidget* parent);
};

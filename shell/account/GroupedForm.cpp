#include "shell/account/GroupedForm.h"

#include "platform/ui/Label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QString GroupedForm::styleSheet(const QString& pageName) {
    return QStringLiteral(
               "#%1 { background: #efeff4; }"
               "#group { background: white; border: 1px solid #c8c7cc; border-radius: 8px; }"
               "#separator { background: #c8c7cc; }"
               "QLabel#rowLabel { font-size: 15px; color: black; }"
               "QLabel#groupHeader { font-size: 14px; color: #6d6d72; }"
               "QLineEdit { font-size: 15px; border: none; background: transparent; }")
        .arg(pageName);
}

QWidget* GroupedForm::group(const QList<Row>& rows, QWidget* parent, int captionWidth) {
    auto* box = new QWidget(parent);
    box->setObjectName("group");
    box->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto* line = new QWidget(box);
            line->setObjectName("separator");
            line->setAttribute(Qt::WA_StyledBackground);
            line->setFixedHeight(1);
            layout->addWidget(line);
        }
        auto* cell = new QWidget(box);
        cell->setFixedHeight(rows[i].height);
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(10, 0, 10, 0);
        if (!rows[i].caption.isEmpty()) {
            auto* caption = new platform::ui::Label(rows[i].caption, cell);
            caption->setObjectName("rowLabel");
            caption->setFixedWidth(captionWidth);
            line->addWidget(caption);
        }
        rows[i].content->setParent(cell);
        line->addWidget(rows[i].content, 1);
        layout->addWidget(cell);
    }
    return box;
}

QLabel* GroupedForm::header(const QString& text, QWidget* parent) {
    auto* label = new platform::ui::Label(text, parent);
    label->setObjectName("groupHeader");
    label->setContentsMargins(10, 0, 0, 0);
    return label;
}

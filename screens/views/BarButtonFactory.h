#pragma once
#include <QPushButton>
#include <QString>
#include <functional>

// Bar buttons drawn from pictures or from a title, for a navigation bar's
// custom view. Pictures are named by bundle name or given by path.
class BarButtonFactory {
public:
    // The button shows the first picture, the second while pressed; its
    // bounds are the first picture's size (zero when there is no such picture).
    static QPushButton* itemWithIcon(const QString& icon, const QString& highlighted, std::function<void()> action,
                                     QWidget* parent = nullptr);
    // A 50 by 30 button with the title in black; the picture names are
    // accepted and not shown.
    static QPushButton* itemWithTitle(const QString& title, const QString& icon, const QString& highlighted,
                                      std::function<void()> action, QWidget* parent = nullptr);

    // The file of a picture name (bundle "png" resource or a path), or empty.
    static QString picturePath(const QString& name);
};

#pragma once
#include <QString>

// What the dial keys report to the dial pad screen.
class KeyboardDelegate {
public:
    virtual ~KeyboardDelegate() = default;
    virtual void keyboardValueChanged(const QString& text) = 0;
    virtual void callWithNumber(const QString& number) = 0;
    virtual void addNewPerson(const QString& number) = 0;
    virtual void hideImage() = 0;
    virtual void hideTabbarAndAddCallButton() = 0;
    virtual void showImage() = 0;
    virtual void showTabbarAndhideCallButton() = 0;
};

#pragma once
#include <QList>

// Told, on the main thread, which person the index build is about to handle:
// [index from 0, number of persons]. The build waits until it returns.
class InitBrevinDataDelegate {
public:
    virtual ~InitBrevinDataDelegate() = default;
    virtual void initBrevinDataProgress(const QList<int>& progress) = 0;
};

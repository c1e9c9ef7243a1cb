#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// PATH with a stand-in "xdg-mime" that notes each question in a file and
// answers only once the test opens its gate (or gives up after thirty
// seconds without a word): the desktop's answer comes exactly when the
// test lets it. It names a program for the schemes given and none for the
// others. The old PATH comes back with the object's end.
class GatedXdgMime {
public:
    explicit GatedXdgMime(const QStringList& registeredSchemes);
    ~GatedXdgMime();
    GatedXdgMime(const GatedXdgMime&) = delete;
    GatedXdgMime& operator=(const GatedXdgMime&) = delete;

    void open();
    bool isOpen() const;
    // The questions asked so far, one line each ("query default x-scheme-handler/tel").
    QStringList questions() const;

private:
    QString file(const char* name) const;
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

#include "tests/support/GatedXdgMime.h"

#include <QFile>
#include <gtest/gtest.h>

GatedXdgMime::GatedXdgMime(const QStringList& registeredSchemes) : oldPath_(qgetenv("PATH")) {
    QByteArray named;
    for (const QString& scheme : registeredSchemes)
        named += "  'query default x-scheme-handler/" + scheme.toLatin1() + "') echo org.example.Handler.desktop ;;\n";
    QFile script(file("xdg-mime"));
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$*\" >> '" + file("questions").toLocal8Bit() +
                 "'\n"
                 "i=0\nwhile [ ! -e '" +
                 file("gate").toLocal8Bit() +
                 "' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                 "[ -e '" +
                 file("gate").toLocal8Bit() + "' ] || exit 5\ncase \"$*\" in\n" + named + "esac\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", dir_.path().toLocal8Bit() + ":" + oldPath_);
}

GatedXdgMime::~GatedXdgMime() {
    open();
    qputenv("PATH", oldPath_);
}

void GatedXdgMime::open() {
    QFile gate(file("gate"));
    gate.open(QIODevice::WriteOnly);
}

bool GatedXdgMime::isOpen() const {
    return QFile::exists(file("gate"));
}

QStringList GatedXdgMime::questions() const {
    QFile questions(file("questions"));
    if (!questions.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(questions.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString GatedXdgMime::file(const char* name) const {
    return dir_.filePath(QString::fromLatin1(name));
}

#pragma once

// Header-only, so any test can use it without linking a fixture library.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// A desktop helper program (xdg-open, xdg-email) that answers with a fixed
// exit code, found first on PATH for as long as it lives: the helpers' own
// way of saying that nothing on the desktop takes a file or an address is an
// error code after they started, which only a real process can give.
class DesktopHelper {
public:
    DesktopHelper(const QString &program, int exitCode) : m_path(qgetenv("PATH")) {
        QFile script(m_dir.filePath(program));
        if (!m_dir.isValid() || !script.open(QIODevice::WriteOnly))
            qFatal("no room for the stand-in %s", qPrintable(program));
        script.write("#!/bin/sh\nexit " + QByteArray::number(exitCode) + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }
    ~DesktopHelper() { qputenv("PATH", m_path); }
    DesktopHelper(const DesktopHelper &) = delete;
    DesktopHelper &operator=(const DesktopHelper &) = delete;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

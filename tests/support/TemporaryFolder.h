// A fresh temporary folder per test, with small helpers to lay out files in it.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace testsupport {

class TemporaryFolderTest : public ::testing::Test {
protected:
    // The folder's absolute path, without a trailing "/".
    [[nodiscard]] QString root() const { return folder_.path(); }

    // root() joined with a relative path.
    [[nodiscard]] QString pathOf(const QString& relative) const;

    // Writes a file (and its missing parent folders) below root(); returns its absolute path.
    QString writeFile(const QString& relative, const QByteArray& content = {});

    // Makes a folder (and its parents) below root(); returns its absolute path.
    QString makeFolder(const QString& relative);

    // Writes a file below root() with the given permissions, executable by default: a shell
    // script standing in for a program; returns its absolute path.
    QString writeProgram(const QString& relative, const QByteArray& script = QByteArrayLiteral("#!/bin/sh\n"),
                         QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                QFileDevice::ExeOwner);

    // Makes a symbolic link below root() that points at target (used as given).
    QString makeLink(const QString& relative, const QString& target);

private:
    QTemporaryDir folder_;
};

// Reads a whole file; nullopt when it cannot be read.
[[nodiscard]] std::optional<QByteArray> readWholeFile(const QString& path);

// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    QByteArray name_;
    std::optional<QByteArray> previous_;
};

// True when the process runs as root, who ignores permission bits.
[[nodiscard]] bool runningAsRoot();

}  // namespace testsupport

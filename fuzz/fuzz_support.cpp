#include "fuzz/fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Qt's image plug-ins and some statics want an application object. It
    // keeps references to its arguments and is never destroyed: the run
    // ends with the process.
    static int appArgc = 1;
    static char* appArgv[] = {*argc > 0 ? (*argv)[0] : const_cast<char*>("fuzz"), nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(appArgc, appArgv);
    qd::fuzz::initialize();
    return 0;
}

namespace qd::fuzz {

void check(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::fflush(stderr);
    std::abort();
}

void checkFinite(double value, const char* what)
{
    if (std::isfinite(value))
        return;
    std::fprintf(stderr, "fuzz property broken: %s is %g, not a finite number\n", what, value);
    std::fflush(stderr);
    std::abort();
}

QString scratchFolder()
{
    // Memory-backed where there is such a folder: the readers take paths.
    static const QTemporaryDir dir = [] {
        const QString shm = QStringLiteral("/dev/shm");
        return QDir(shm).exists() && QFileInfo(shm).isWritable()
            ? QTemporaryDir(shm + QStringLiteral("/qd-fuzz-XXXXXX"))
            : QTemporaryDir();
    }();
    check(dir.isValid(), "a scratch folder can be made");
    return dir.path();
}

QString writeScratchFile(const QString& name, const QByteArray& bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
          "a scratch file can be written");
    return path;
}

} // namespace qd::fuzz

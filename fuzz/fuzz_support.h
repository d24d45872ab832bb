#pragma once

// What every fuzz target shares: the libFuzzer entry points, a property
// check that stops the run, and the few services a reader needs around it.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace qd::fuzz {

// Called once before the first input (from LLVMFuzzerInitialize), after
// the QCoreApplication exists; each target defines it.
void initialize();

// Stops the run when a property does not hold: libFuzzer keeps the input as
// a crash, the corpus replay fails.
void check(bool holds, const char* property);
void checkFinite(double value, const char* what);

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A folder of the target's own for files it hands to a reader; empty at
// start, kept for the whole run.
QString scratchFolder();

// Writes the bytes to a file in the scratch folder; answers its path.
QString writeScratchFile(const QString& name, const QByteArray& bytes);

} // namespace qd::fuzz

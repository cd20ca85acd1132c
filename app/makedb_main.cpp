// Build tool: lays the installation database into the program folder when it is absent.
// With --reproducible (the package's) the file comes out the same bytes every time it is made.
#include "app/installdb.h"
#include "datalayer/dberror.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <random>

namespace {

// Stands for every random byte of a reproducible file: SQLCipher's key salt and page IVs and the
// seed of admin's stored password. The key is the program's fixed password, known to every copy
// of it, so a salt or IV known in advance gives nobody more than the program already does.
std::optional<std::mt19937> g_fixedRandom; // its sequence is fixed by the C++ standard
long g_fixedBytes = 0;

quint8 FixedByte()
{
    ++g_fixedBytes;
    return quint8((*g_fixedRandom)() & 0xff);
}

} // namespace

// SQLCipher asks OpenSSL for its random bytes by this name, and this program's own definition
// comes first (exported by the link). Without --reproducible the call goes on to OpenSSL.
extern "C" int RAND_bytes(unsigned char *buf, int num)
{
    if (g_fixedRandom) {
        for (int i = 0; i < num; ++i)
            buf[i] = FixedByte();
        return 1;
    }
    using RandBytes = int (*)(unsigned char *, int);
    static const auto next = reinterpret_cast<RandBytes>(dlsym(RTLD_NEXT, "RAND_bytes"));
    return next ? next(buf, num) : 0; // 0: OpenSSL's failure, which SQLCipher reports
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool reproducible = argc == 3 && std::strcmp(argv[1], "--reproducible") == 0;
    if (argc != 2 && !reproducible) {
        std::fprintf(stderr, "usage: tessaly_makedb [--reproducible] PATH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[argc - 1]);
    if (QFile::exists(path))
        return 0; // an existing database is the shop's data: never touched
    try {
        if (reproducible) {
            g_fixedRandom.emplace();
            const quint8 passwordSeed = FixedByte();
            CreateInstallationDatabase(path, passwordSeed);
            // Only the seed byte taken: SQLCipher's bytes came from elsewhere and differ each time.
            if (g_fixedBytes == 1) {
                QFile::remove(path);
                std::fprintf(stderr, "tessaly_makedb: SQLCipher's random bytes could not be fixed\n");
                return 1;
            }
        } else {
            CreateInstallationDatabase(path);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "tessaly_makedb: %s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("made %s\n", qPrintable(path));
    return 0;
}

// The link exercise of the timing fuzz through the real hidapi: for the kernel test, where the
// virtual mouse is behind hidraw nodes and its firmware timing comes from its own configuration.
//
// Usage: quillon-link-check FAMILY SCODE ISENCODE ROUNDS SEED
// Prints one line; exit status 0 when every round passed, 1 otherwise.
#include "DevInfo.h"
#include "Hid_Thread.h"
#include "LinkExercise.h"

#include <QCoreApplication>
#include <cstdio>

#include <hidapi.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6) {
        std::fprintf(stderr, "usage: quillon-link-check FAMILY SCODE ISENCODE ROUNDS SEED\n");
        return 2;
    }
    auto e = QSharedPointer<DevInfo>::create();
    e->type = 1;
    e->vid = 0x04d9;
    e->pid = 0xa1ee;
    e->usagePage = e->usage = 0xff00;
    e->usagePage2 = e->usage2 = 0xff01;
    e->reportLength = 32;
    e->sCode = a[2];
    e->isEncode = a[3] == QLatin1String("true");
    hid_device_info *all = hid_enumerate(e->vid, e->pid);
    for (auto *i = all; i; i = i->next) {
        if (i->usage_page == e->usagePage && i->usage == e->usage)
            e->path = QString::fromLocal8Bit(i->path);
        if (i->usage_page == e->usagePage2 && i->usage == e->usage2)
            e->path2 = QString::fromLocal8Bit(i->path);
    }
    hid_free_enumeration(all);
    if (e->path.isEmpty()) {
        std::printf("link check: no command interface found\n");
        return 1;
    }
    Hid_Thread hid;
    hid.deviceList = {e};
    QRandomGenerator random(a[5].toUInt());
    const int rounds = a[4].toInt();
    for (int round = 1; round <= rounds; ++round) {
        const QString problem = exerciseLink(hid, 0, a[1] == QLatin1String("560"), random);
        if (!problem.isEmpty()) {
            std::printf("link check: round %d of %d FAILED: %s\n", round, rounds, qPrintable(problem));
            return 1;
        }
    }
    std::printf("link check: %d rounds passed\n", rounds);
    return 0;
}

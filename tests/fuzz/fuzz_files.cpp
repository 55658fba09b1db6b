// The readers of the files a user may edit or import: each run writes the input as one file of a
// scratch modules/ folder and reads it the way the program does. FUZZ_FILE selects the file:
// namelist (setting/name.bin), macro (a .mc imported as macro/<name>.bin), gun
// (gun/gunData.bin), lang (i18n/<lang>.ini), profile (a .pf imported over p1.bin).
#if !defined(FUZZ_NAMELIST) && !defined(FUZZ_MACRO) && !defined(FUZZ_GUN) && !defined(FUZZ_LANG) \
    && !defined(FUZZ_PROFILE)
#error "FUZZ_NAMELIST, FUZZ_MACRO, FUZZ_GUN, FUZZ_LANG or FUZZ_PROFILE"
#endif

#include "GunStore.h"
#include "LangStore.h"
#include "MacroStore.h"
#include "NameListStore.h"
#include "ProfileFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
QTemporaryDir *scratch = nullptr;

QString modules() { return scratch->filePath(QStringLiteral("modules")); }

// Damaged files are kept aside once per content; between runs they would pile up.
void removeKeptAside()
{
    for (const char *sub : {"setting", "macro", "gun", "i18n"}) {
        QDir dir(modules() + QLatin1Char('/') + QLatin1String(sub));
        for (const QString &name : dir.entryList({QStringLiteral("*.damaged*")}, QDir::Files))
            dir.remove(name);
    }
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);  // a warning per damaged input would only slow the run
    // In memory where there is such a folder: every run writes and renames files.
    scratch = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
        ? new QTemporaryDir(QStringLiteral("/dev/shm/quillon-fuzz-XXXXXX"))
        : new QTemporaryDir;
    for (const char *sub : {"setting", "macro", "gun", "i18n"})
        QDir().mkpath(modules() + QLatin1Char('/') + QLatin1String(sub));
    // The shipped files the readers expect beside the one under test.
    const QString shipped = QStringLiteral(QUILLON_MODULES_DIR);
    for (const char *file : {"setting/apConfig.bin", "setting/apConfigD.bin", "setting/pD.bin", "setting/p1.bin",
                             "setting/name.bin"})
        QFile::copy(shipped + QLatin1Char('/') + QLatin1String(file),
                    modules() + QLatin1Char('/') + QLatin1String(file));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString dir = modules();
#if defined(FUZZ_NAMELIST)
    writeFile(dir + QStringLiteral("/setting/name.bin"), data, size);
    NameListStore names(dir);
    for (uint type = 0; type < 4; ++type)
        (void)names.getNameList(type);
#elif defined(FUZZ_MACRO)
    const QString chosen = scratch->filePath(QStringLiteral("import.mc"));
    writeFile(chosen, data, size);
    MacroStore macros(dir);
    QFile::remove(macros.macroFilePath(QStringLiteral("fuzz")));
    if (macros.loadMacroFile(QStringLiteral("fuzz"), chosen))
        (void)macros.loadMacroIni(QStringLiteral("fuzz"));
#elif defined(FUZZ_GUN)
    writeFile(dir + QStringLiteral("/gun/gunData.bin"), data, size);
    GunStore guns(dir);
    for (const QString &key : guns.getGunDataKey())
        (void)guns.getGunData(key);
#elif defined(FUZZ_LANG)
    writeFile(dir + QStringLiteral("/i18n/Fuzz.ini"), data, size);
    LangStore lang(dir);
    for (const char *group : {"other", "keyCode", "main", "dpi"})
        (void)lang.getLangStrings(QLatin1String(group), QStringLiteral("Fuzz"));
#elif defined(FUZZ_PROFILE)
    const QString chosen = scratch->filePath(QStringLiteral("import.pf"));
    writeFile(chosen, data, size);
    ProfileFiles files(dir + QStringLiteral("/setting"));
    if (files.replaceProfile(0, chosen)) {
        files.setCurrentProfile(0);
        (void)files.baseMatrix();
        for (int k = 0; k < 16; ++k)
            (void)files.keyDefine(QString::number(k), false);
        for (const char *key : {"mouse/reportRate", "dpi/dpiData", "light/lightData", "mouse/dpiValueArray",
                                "mouse/currentDpiCount", "mouse/lightValue", "mouse/colorValue", "mouse/scrollRate"})
            (void)files.getDataList(QLatin1String(key), false);
    }
#endif
    removeKeptAside();
    return 0;
}

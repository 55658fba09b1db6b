/*
 * Handles the --trace and --diagnose options. Trace stores an absolute file path in QUILLON_TRACE.
 * Diagnose runs without a display, enters the data folder and prints a report: version, session,
 * the hidraw nodes of the table's mice, the udev rule, each entry's resolved interfaces and
 * handshake results. The exit code says whether a handshake was answered.
 */
#include "Diagnose.h"
#include "StoreFiles.h"

#include "DataFolder.h"
#include "DeviceTable.h"
#include "Hid_Thread.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Diagnose {
namespace {

// Described in CommandLine's table, which --help and the manual page show.
const QCommandLineOption diagnoseOption(QStringLiteral("diagnose"));
const QCommandLineOption traceOption(QStringLiteral("trace"), QString(), QStringLiteral("FILE"));

QString userName(uid_t uid)
{
    // Without a password entry the id itself is printed, e.g. "1234".
    const passwd *p = getpwuid(uid);
    return p ? QString::fromLocal8Bit(p->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group *g = getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

// The extended entries of a file's access ACL (the xattr's binary form), as getfacl shows them:
// "user:alice:rw-". Empty when the file has none.
QStringList aclEntries(const QByteArray &path)
{
    char buf[1024];
    // A failure returns -1 and a node without extended ACL has no such attribute; both fall under
    // n < 4 and give an empty list.
    const ssize_t n = getxattr(path.constData(), "system.posix_acl_access", buf, sizeof buf);
    QStringList out;
    if (n < 4)
        return out;
    // Header: u32 version 2; entries: u16 tag, u16 perm, u32 id (little-endian).
    for (ssize_t off = 4; off + 8 <= n; off += 8) {
        // Bytes are assembled by hand, so the result does not depend on the host's byte order.
        const auto u16 = [&](ssize_t at) { return uint(uchar(buf[at])) | uint(uchar(buf[at + 1])) << 8; };
        const uint tag = u16(off), perm = u16(off + 2);
        const uint id = u16(off + 4) | u16(off + 6) << 16;
        // Bit 4 is read, 2 write, 1 execute: perm 6 gives "rw-".
        const QString rwx = QString(perm & 4 ? 'r' : '-') + (perm & 2 ? 'w' : '-') + (perm & 1 ? 'x' : '-');
        // Only these three tags are listed; other entries of the attribute are dropped.
        if (tag == 0x02)
            out << QStringLiteral("user:%1:%2").arg(userName(id), rwx);
        else if (tag == 0x08)
            out << QStringLiteral("group:%1:%2").arg(groupName(id), rwx);
        else if (tag == 0x10)
            out << QStringLiteral("mask::%1").arg(rwx);
    }
    return out;
}

// udev's tags of a device node (its database entry), e.g. "uaccess".
QStringList udevTags(dev_t rdev)
{
    // Character devices are filed as c<major>:<minor>: major 241, minor 3 gives c241:3.
    QFile f(QStringLiteral("/run/udev/data/c%1:%2").arg(major(rdev)).arg(minor(rdev)));
    QStringList tags;
    if (!f.open(QIODevice::ReadOnly))
        return tags;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("G:"))
            tags << QString::fromLatin1(line.mid(2));
    return tags;
}

// Keeps permission and special bits, four octal digits: mode 020660 gives "0660".
QString octal(uint mode) { return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0')); }

void printNodes(QTextStream &out, const DeviceTable::Table &table)
{
    out << "hidraw nodes of the table's mice:\n";
    int count = 0;
    const QDir sys(QStringLiteral("/sys/class/hidraw"));
    for (const QString &name : sys.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        // The HID device is named "BBBB:VVVV:PPPP.NNNN".
        const QString hid = QFileInfo(sys.filePath(name + QStringLiteral("/device"))).canonicalFilePath().section('/', -1);
        const QStringList ids = hid.section('.', 0, 0).split(':');
        if (ids.size() != 3)
            continue;
        const uint vid = ids[1].toUInt(nullptr, 16), pid = ids[2].toUInt(nullptr, 16);
        const bool ours = std::any_of(table.cbegin(), table.cend(),
                                      [&](const auto &e) { return e->vid == vid && e->pid == pid; });
        if (!ours)
            continue;
        ++count;
        const QByteArray node = "/dev/" + name.toLocal8Bit();
        struct stat st{};
        if (stat(node.constData(), &st) != 0) {
            out << "  " << node << " (" << hid << "): " << std::strerror(errno) << '\n';
            continue;
        }
        const bool mayOpen = access(node.constData(), R_OK | W_OK) == 0;
        // errno is saved at once, before the lookups and the output can change it.
        const int why = errno;
        const QStringList acl = aclEntries(node);
        out << "  " << node << " (" << hid << "): owner " << userName(st.st_uid) << ':' << groupName(st.st_gid)
            << ", mode " << octal(st.st_mode) << ", ACL " << (acl.isEmpty() ? QStringLiteral("none") : acl.join(' '))
            << ", udev tags " << (udevTags(st.st_rdev).isEmpty() ? QStringLiteral("none") : udevTags(st.st_rdev).join(' '))
            << "; this user " << (mayOpen ? QStringLiteral("may open it") : QStringLiteral("may not open it (%1)")
                                                                             .arg(QString::fromLocal8Bit(std::strerror(why))))
            << '\n';
    }
    if (count == 0)
        out << "  none\n";
}

void printRule(QTextStream &out)
{
    QStringList found;
    for (const char *dir : {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
        const QString path = QString::fromLatin1(dir) + QStringLiteral("/70-quillon.rules");
        if (QFileInfo::exists(path) && !found.contains(QFileInfo(path).canonicalFilePath()))
            found << path;
    }
    out << "udev rule: " << (found.isEmpty() ? QStringLiteral("not installed (70-quillon.rules)") : found.join(", "))
        << '\n';
}

} // namespace

void addOptions(QCommandLineParser &parser)
{
    parser.addOption(diagnoseOption);
    parser.addOption(traceOption);
}

std::optional<int> handle(const QCommandLineParser &parser, int &argc, char **argv)
{
    // Handled before diagnose; a relative FILE is made absolute now, since enter later changes the
    // current folder.
    if (parser.isSet(traceOption))
        qputenv("QUILLON_TRACE", QFile::encodeName(QFileInfo(parser.value(traceOption)).absoluteFilePath()));
    // nullopt tells the caller no report was asked for.
    if (!parser.isSet(diagnoseOption))
        return std::nullopt;
    QCoreApplication app(argc, argv);  // no display needed
    // Entered first: the configuration path and the folder printed at the end depend on it.
    DataFolder::enter();
    QTextStream out(stdout);
    return run(out);
}

int run(QTextStream &out)
{
    out << "quillon " << QStringLiteral(QUILLON_VERSION) << '\n';
    const auto env = [](const char *name) {
        const QString v = qEnvironmentVariable(name);
        return v.isEmpty() ? QStringLiteral("unset") : v;
    };
    out << "session: " << env("XDG_SESSION_TYPE") << " (WAYLAND_DISPLAY " << env("WAYLAND_DISPLAY") << ", DISPLAY "
        << env("DISPLAY") << "), desktop " << env("XDG_CURRENT_DESKTOP") << '\n';

    QSettings config(StoreFiles::globalConfigPath(), QSettings::IniFormat);
    DeviceTable::Table table = DeviceTable::read(config);
    printNodes(out, table);
    printRule(out);

    // Resolved after the node listing, which reads sysfs alone.
    DeviceTable::resolveAll(table);
    Hid_Thread hid;
    bool answered = false;
    out << "device table: " << table.size() << " entries\n";
    for (int n = 0; n < table.size(); ++n) {
        const DevInfo &e = *table[n];
        const auto path = [](const QString &p) { return p.isEmpty() ? QStringLiteral("not found") : p; };
        // Ids print as four hex digits: vid 0x46d gives 046d.
        out << "  entry " << n << " (" << QStringLiteral("%1:%2").arg(e.vid, 4, 16, QLatin1Char('0')).arg(e.pid, 4, 16, QLatin1Char('0'))
            << "): command interface " << path(e.path) << ", notification interface " << path(e.path2) << '\n';
    }
    // The handshake takes an entry's index, so the whole table is handed over first.
    hid.deviceList = table;
    // Stops at the first entry that answers; entries without a command interface are skipped.
    for (int n = 0; n < table.size() && !answered; ++n) {
        if (table[n]->path.isEmpty())
            continue;
        const QString path = table[n]->path;
        answered = hid.chkDeviceIsEnCode(n);
        out << "handshake with entry " << n << ": ";
        // Without an answer, a non-zero lastOpenError is printed through strerror as the open
        // failure.
        if (answered)
            out << "answered";
        else if (hid.lastOpenError())
            out << "cannot open " << path << " (" << std::strerror(hid.lastOpenError()) << ')';
        else
            out << "no answer (wrong secrecy code, or not this mouse)";
        out << '\n';
    }
    // Printed only when no entry found a command interface, so no handshake was tried.
    if (!answered && std::none_of(table.cbegin(), table.cend(), [](const auto &e) { return !e->path.isEmpty(); }))
        out << "handshake: no mouse of the table found\n";
    // 553 is printed when the key is absent.
    out << "firmware family (configured): "
        << config.value(QStringLiteral("mouse/icType"), QStringLiteral("553")).toString() << '\n';
    out << "data folder: " << QDir::currentPath() << '\n';
    out.flush();
    // 1 also for an empty table or one whose mice are all absent.
    return answered ? 0 : 1;
}

} // namespace Diagnose

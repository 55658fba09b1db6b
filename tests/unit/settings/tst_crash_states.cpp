// What a power cut can leave, beyond what kill -9 can: every store operation runs once with its
// file-system calls recorded (open, write, chmod, fsync, close, rename, link, unlink, mkdir,
// through the stores' FileSystem seam); then every state a crash could leave is built from the
// recording - any prefix of the calls, with the directory changes that no later sync of their
// folder made durable kept or dropped in any combination (a folder made and not yet synced into
// its parent may vanish with everything in it), and the data written to a file since its last
// fsync kept or lost - and checked:
//   - every settings file is absent or complete: its content before the operation or a
//     content the operation put in place whole (never empty, cut short or mixed);
//   - a file that existed keeps its permissions;
//   - every button bound to a macro names a listed macro whose file exists (before any repair),
//     and for a macro rename or delete the next start finds the old state or the new one;
//   - once the operation has returned, all it changed is durable, and the temporary files
//     that killed writers left beside a file it replaced are gone;
//   - every folder it made was made through the seam (a folder made behind the checker's back
//     could not be modelled).
#include "../stores/DiskRead.h"
#include "AtomicFile.h"
#include "DataFolder.h"
#include "FileSystem.h"
#include "GunStore.h"
#include "IniFile.h"
#include "MacroStore.h"
#include "NameListStore.h"
#include "ProfileFiles.h"
#include "linux/KConfigText.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- recording ----

struct Call
{
    // One recorded seam call. a and b are its paths relative to the root (b only for rename and
    // link), and fd is the descriptor it used or, for Open, the one it returned. failed marks a
    // call that returned an error, whether injected or real.
    enum Kind { Open, Write, Chmod, Fsync, Close, Rename, Link, Unlink, Mkdir } kind;
    QString a, b;     // paths relative to the recorded tree
    int fd = -1;
    int flags = 0;
    mode_t mode = 0;
    // For Write, the bytes handed in, cut to the count actually written when that count is
    // positive.
    QByteArray data;
    bool failed = false;
};

// A FileSystem seam installed for its lifetime that appends every call to calls and forwards it to
// the base implementation. replay later rebuilds the file and folder state from calls alone, so a
// call made outside the seam is invisible to the checker.
class Recorder : public FileSystem
{
public:
    QString root;
    QList<Call> calls;
    std::function<bool(const Call &)> injectFailure;  // true: the call fails with ENOSPC

    explicit Recorder(const QString &root) : root(root) { FileSystem::install(this); }
    ~Recorder() override { FileSystem::install(nullptr); }

    // The failure check comes before the real open, so an injected failure creates nothing on
    // disk.
    int open(const QByteArray &path, int flags, mode_t mode) override
    {
        Call c{Call::Open, rel(path)};
        c.flags = flags;
        c.mode = mode;
        if (fail(c))
            return -1;
        const int fd = FileSystem::open(path, flags, mode);
        return done(c, fd, fd);
    }
    // Recorded after the real call, because only then is the final name known. Its mode stays 0,
    // which replay turns into 0600, and injectFailure is never asked about it.
    int mkstemp(QByteArray &pathTemplate) override
    {
        const int fd = FileSystem::mkstemp(pathTemplate);
        Call c{Call::Open, rel(pathTemplate)};
        c.flags = O_CREAT | O_EXCL | O_RDWR;
        return done(c, fd, fd);
    }
    ssize_t write(int fd, const char *data, size_t size) override
    {
        Call c{Call::Write};
        c.fd = fd;
        c.data = QByteArray(data, qsizetype(size));
        if (fail(c))
            return -1;
        const ssize_t n = FileSystem::write(fd, data, size);
        // A short write keeps only the bytes that reached the file, so replay never holds more
        // than was written.
        if (n > 0)
            c.data.truncate(n);
        return done(c, fd, int(n));
    }
    int fchmod(int fd, mode_t mode) override
    {
        Call c{Call::Chmod};
        c.fd = fd;
        c.mode = mode;
        return fail(c) ? -1 : done(c, fd, FileSystem::fchmod(fd, mode));
    }
    int fsync(int fd) override
    {
        Call c{Call::Fsync};
        c.fd = fd;
        return fail(c) ? -1 : done(c, fd, FileSystem::fsync(fd));
    }
    // The real close runs before the failure check, so an injected failure still releases the
    // descriptor while reporting -1.
    int close(int fd) override
    {
        Call c{Call::Close};
        c.fd = fd;
        const int result = FileSystem::close(fd);
        return fail(c) ? -1 : done(c, fd, result);
    }
    int rename(const QByteArray &from, const QByteArray &to) override
    {
        Call c{Call::Rename, rel(from), rel(to)};
        return fail(c) ? -1 : done(c, -1, FileSystem::rename(from, to));
    }
    int link(const QByteArray &from, const QByteArray &to) override
    {
        Call c{Call::Link, rel(from), rel(to)};
        return fail(c) ? -1 : done(c, -1, FileSystem::link(from, to));
    }
    int unlink(const QByteArray &path) override
    {
        Call c{Call::Unlink, rel(path)};
        return fail(c) ? -1 : done(c, -1, FileSystem::unlink(path));
    }
    int mkdir(const QByteArray &path, mode_t mode) override
    {
        Call c{Call::Mkdir, rel(path)};
        c.mode = mode;
        return fail(c) ? -1 : done(c, -1, FileSystem::mkdir(path, mode));
    }

private:
    // Paths are made absolute first so that relative and absolute forms give the same relative
    // name; paths outside root come out starting with "..".
    QString rel(const QByteArray &path) const
    {
        return QDir(root).relativeFilePath(QFileInfo(QFile::decodeName(path)).absoluteFilePath());
    }
    // An injected failure is itself recorded, marked failed, so replay can mark that file's write
    // as unfinished.
    bool fail(Call &c)
    {
        if (!injectFailure || !injectFailure(c))
            return false;
        c.failed = true;
        calls.append(c);
        errno = ENOSPC;
        return true;
    }
    // An Open stores its returned descriptor so that later calls on that descriptor can be matched
    // to their file.
    int done(Call &c, int fd, int result)
    {
        if (c.kind == Call::Open)
            c.fd = fd;
        c.failed = result < 0;
        calls.append(c);
        return result;
    }
};

// ---- the tree before the operation ----

struct File
{
    QByteArray data;
    mode_t mode = 0644;
    int inode = -1;  // names of one file (hard links) share it; -1: a file of its own
};
using Tree = QMap<QString, File>;

// Lists every file below root, hidden ones included, with its bytes and its permission bits
// (st_mode & 07777). inode is left at -1 here, because replay numbers the files itself.
Tree readTree(const QString &root)
{
    Tree tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        tree.insert(QDir(root).relativeFilePath(path), {fileBytes(path), mode_t(st.st_mode & 07777)});
    }
    return tree;
}

// Temporary files of the writers: ".<name>.tmp-XXXXXX", "<name>.part", the macro store's
// intent record. They are not settings files; the operations that use them are checked by the
// files they put in place.
bool isTemporary(const QString &path)
{
    // Any name starting with a dot or ending in .part counts as temporary and is left out of the
    // whole-file checks.
    const QString name = QFileInfo(path).fileName();
    return name.startsWith(u'.') || name.endsWith(QLatin1String(".part"));
}

QString folderOf(const QString &path)
{
    // "a/b/c" gives "a/b", and a name without a slash gives the empty string, which stands for
    // root itself.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QSet<QString> readFolders(const QString &root)
{
    // The empty string is included for root, so walks up through folderOf always stop by root.
    QSet<QString> folders{QString()};
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.insert(QDir(root).relativeFilePath(it.next()));
    return folders;
}

// Folders that files were made in without the folder being made through the seam.
QStringList foldersOutsideTheSeam(const QSet<QString> &before, const QList<Call> &calls)
{
    // For each successful open, mkdir, rename or link, walks up from the folder of the name it
    // creates until reaching a folder that existed before. Each folder on the way must come from
    // an earlier successful Mkdir. For example, if modules existed and only modules/x was made, an
    // open of modules/x/y/f reports modules/x/y. Names outside root are skipped.
    QSet<QString> made;
    QStringList outside;
    for (const Call &c : calls) {
        if (c.failed)
            continue;
        if (c.kind == Call::Mkdir)
            made.insert(c.a);
        if (c.kind != Call::Open && c.kind != Call::Mkdir && c.kind != Call::Rename && c.kind != Call::Link)
            continue;
        for (QString f = folderOf(c.kind == Call::Rename || c.kind == Call::Link ? c.b : c.a);
             !before.contains(f) && !f.startsWith(QLatin1String("..")); f = folderOf(f)) {
            if (!made.contains(f) && !outside.contains(f))
                outside << f;
        }
    }
    return outside;
}

// ---- the states a crash can leave ----

struct DirOp
{
    Call::Kind kind;  // Open (a new name), Rename, Link, Unlink, Mkdir (a new folder)
    QString a, b;
    int inode;        // the file the op names
    bool durable = false;
};

// Indexed by file number. data is what the process wrote, synced is what the last fsync covered,
// and failedWrite records whether a write, fsync or close on the file failed. names maps each name
// the process can see to its file number.
struct Replay
{
    QList<QByteArray> data, synced;
    QList<mode_t> mode;
    QList<bool> failedWrite;          // some write, sync or close of it failed
    QList<DirOp> ops;
    QMap<QString, int> names;         // what the process sees
    QMap<QString, QSet<int>> boundAt;  // every file each name held during the calls
};

Replay replay(const Tree &before, const QList<Call> &calls, qsizetype count)
{
    // Files of before get the numbers 0, 1, … in map order, the same numbering that crashStates
    // uses to rebuild names. Then the first count calls are applied in order.
    Replay r;
    for (auto it = before.begin(); it != before.end(); ++it) {
        r.names.insert(it.key(), int(r.data.size()));
        r.data.append(it->data);
        r.synced.append(it->data);
        r.mode.append(it->mode);
        r.failedWrite.append(false);
    }
    QMap<int, int> fdInode;      // -1: a folder
    QMap<int, QString> fdFolder;
    for (qsizetype i = 0; i < count; ++i) {
        const Call &c = calls[i];
        // A failed write, fsync or close marks its file, which then never counts as content put in
        // place whole. Other failed calls change nothing.
        if (c.failed) {
            if (fdInode.value(c.fd, -1) >= 0 && (c.kind == Call::Write || c.kind == Call::Fsync || c.kind == Call::Close))
                r.failedWrite[fdInode.value(c.fd)] = true;
            continue;
        }
        switch (c.kind) {
        case Call::Open:
            // A folder opened so it can be fsynced; its descriptor maps to -1 and to the folder's
            // path.
            if (c.flags & O_DIRECTORY) {
                fdInode.insert(c.fd, -1);
                fdFolder.insert(c.fd, c.a);
            } else if (r.names.contains(c.a)) {
                fdInode.insert(c.fd, r.names.value(c.a));
                if (c.flags & O_TRUNC)
                    r.data[r.names.value(c.a)].clear();
            } else {
                // A new name gets a new empty file and an Open change that a crash may drop. The
                // umask is read by setting it and putting it back. Mode 0666 with umask 022 gives
                // 0644, and mode 0 from mkstemp gives 0600.
                const int inode = int(r.data.size());
                r.data.append(QByteArray());
                r.synced.append(QByteArray());
                const mode_t mask = ::umask(0);
                ::umask(mask);
                r.mode.append(c.mode ? (c.mode & ~mask) : 0600);
                r.failedWrite.append(false);
                r.names.insert(c.a, inode);
                r.boundAt[c.a].insert(inode);
                r.ops.append({Call::Open, c.a, QString(), inode});
                fdInode.insert(c.fd, inode);
            }
            break;
        case Call::Write:
            // Writes are appended in call order; file positions are not modelled.
            r.data[fdInode.value(c.fd)] += c.data;
            break;
        case Call::Chmod:
            // A file keeps a single mode, so a chmod counts as reaching the disk at once.
            r.mode[fdInode.value(c.fd)] = c.mode;
            break;
        case Call::Fsync:
            // An fsync of a folder makes durable every earlier change whose new name lies directly
            // in that folder. For a rename or link that is the destination; for the other changes
            // it is the name itself.
            if (fdInode.value(c.fd) < 0) {
                for (DirOp &op : r.ops)
                    if (folderOf(op.kind == Call::Rename || op.kind == Call::Link ? op.b : op.a) == fdFolder.value(c.fd))
                        op.durable = true;
            } else {
                // An fsync of a file fixes its current data as what a crash keeps.
                r.synced[fdInode.value(c.fd)] = r.data[fdInode.value(c.fd)];
            }
            break;
        case Call::Close:
            break;
        case Call::Rename: {
            // An unknown source gets file number -1, and the destination records that file among
            // those it has held.
            const int inode = r.names.value(c.a, -1);
            r.ops.append({Call::Rename, c.a, c.b, inode});
            r.names.remove(c.a);
            r.names.insert(c.b, inode);
            r.boundAt[c.b].insert(inode);
            break;
        }
        case Call::Link: {
            const int inode = r.names.value(c.a, -1);
            r.ops.append({Call::Link, c.a, c.b, inode});
            r.names.insert(c.b, inode);
            r.boundAt[c.b].insert(inode);
            break;
        }
        case Call::Unlink:
            r.ops.append({Call::Unlink, c.a, QString(), r.names.value(c.a, -1)});
            r.names.remove(c.a);
            break;
        case Call::Mkdir:
            // A folder has no file number; when its Mkdir is dropped, crashStates drops everything
            // below it.
            r.ops.append({Call::Mkdir, c.a, QString(), -1});
            break;
        }
    }
    return r;
}

// Every state after the first `count` calls: each combination of the directory changes not yet
// made durable, and of the files whose data is not yet synced.
void crashStates(const Tree &before, const Replay &r, const std::function<void(const Tree &)> &check)
{
    // Changes that are not durable, which a crash may keep or lose one by one.
    QList<int> open;  // ops that may or may not have reached the disk
    for (int i = 0; i < r.ops.size(); ++i)
        if (!r.ops[i].durable)
            open.append(i);
    // With up to ten open changes, all 2^n subsets are tried (at most 1024). Beyond ten, only
    // prefixes in call order are tried, giving n+1 choices. So 3 open changes give 8 folder states
    // and 12 give 13.
    const bool allSubsets = open.size() <= 10;
    const int choices = allSubsets ? (1 << open.size()) : int(open.size()) + 1;
    QSet<QByteArray> seen;
    for (int choice = 0; choice < choices; ++choice) {
        QSet<int> kept;
        for (int j = 0; j < open.size(); ++j)
            if (allSubsets ? (choice >> j) & 1 : j < choice)
                kept.insert(open[j]);
        QMap<QString, int> names;
        // Starts from the tree before the operation, numbered exactly as replay numbered it.
        for (auto it = before.begin(); it != before.end(); ++it)
            names.insert(it.key(), int(std::distance(before.begin(), it)));
        bool possible = true;
        // Durable changes and the kept open ones are applied in call order. The combination cannot
        // happen, and is skipped, if a kept rename, link or unlink finds its source not holding
        // the expected file, or a link finds its destination taken.
        for (int i = 0; i < r.ops.size() && possible; ++i) {
            const DirOp &op = r.ops[i];
            if (!op.durable && !kept.contains(i))
                continue;
            switch (op.kind) {
            case Call::Open:
                names.insert(op.a, op.inode);
                break;
            case Call::Rename:
                possible = names.value(op.a, -1) == op.inode;
                names.remove(op.a);
                names.insert(op.b, op.inode);
                break;
            case Call::Link:
                possible = names.value(op.a, -1) == op.inode && !names.contains(op.b);
                names.insert(op.b, op.inode);
                break;
            case Call::Unlink:
                possible = names.value(op.a, -1) == op.inode;
                names.remove(op.a);
                break;
            default:
                break;
            }
        }
        if (!possible)
            continue;
        // A folder whose making did not reach the disk takes everything in it along.
        QSet<QString> lostFolders;
        for (int i = 0; i < r.ops.size(); ++i)
            if (r.ops[i].kind == Call::Mkdir && !r.ops[i].durable && !kept.contains(i))
                lostFolders.insert(r.ops[i].a);
        // A name is dropped if any of its ancestor folders was lost, at any depth.
        for (auto it = names.begin(); it != names.end();) {
            bool lost = false;
            for (QString f = folderOf(it.key()); !f.isEmpty() && !lost; f = folderOf(f))
                lost = lostFolders.contains(f);
            it = lost ? names.erase(it) : std::next(it);
        }
        // Files whose written data differs from their last sync, each counted once however many
        // names it has.
        QList<int> dirty;
        for (const int inode : std::as_const(names))
            if (r.data[inode] != r.synced[inode] && !dirty.contains(inode))
                dirty.append(inode);
        // Each dirty file independently keeps its written data or falls back to its synced data,
        // giving 2^d combinations. All names of one file share the choice, because the choice is
        // made per file number.
        for (int lost = 0; lost < (1 << dirty.size()); ++lost) {
            Tree state;
            QByteArray key;
            for (auto it = names.begin(); it != names.end(); ++it) {
                const int inode = it.value();
                const int d = int(dirty.indexOf(inode));
                const QByteArray &data = d >= 0 && ((lost >> d) & 1) ? r.synced[inode] : r.data[inode];
                state.insert(it.key(), {data, r.mode[inode], inode});
                // The key holds the names, a hash of each content, the modes and the file numbers.
                // States already checked under another combination are skipped.
                key += it.key().toUtf8() + '\0' + QByteArray::number(qHashBits(data.constData(), data.size())) + '\0'
                       + QByteArray::number(r.mode[inode]) + '\0' + QByteArray::number(inode) + '\n';
            }
            if (!seen.contains(key)) {
                seen.insert(key);
                check(state);
            }
        }
    }
}

// ---- the macro invariant, on a state written out to a folder ----

void writeOut(const Tree &state, const QString &modules, const QTemporaryDir &dir)
{
    // Writes the names under modules/ into dir with that prefix stripped. A later name of a file
    // already written becomes a hard link, and if linking fails the content is written again as a
    // copy.
    QMap<int, QString> written;  // names of one file become hard links again
    for (auto it = state.begin(); it != state.end(); ++it) {
        if (!it.key().startsWith(modules + u'/'))
            continue;
        const QString path = dir.filePath(it.key().mid(modules.size() + 1));
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (it->inode >= 0 && written.contains(it->inode)
            && ::link(QFile::encodeName(written.value(it->inode)).constData(), QFile::encodeName(path).constData()) == 0)
            continue;
        written.insert(it->inode, path);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(it->data);
    }
}

QString bindingsWithoutMacro(const Tree &state, const QString &modules)
{
    // Qt messages from the stores are silenced while they read the state, and the scope guard
    // restores the handler on every return.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    QTemporaryDir dir;
    writeOut(state, modules, dir);
    QStringList listed;
    for (const QVariant &v : NameListStore(dir.path()).getNameList(0))
        listed.append(v.toString());
    QStringList broken;
    // Profiles p1 to p6, buttons 0 to 15. An entry whose first value is 4, the form prepareTree
    // gives bound buttons, names a slot in its third value. For example, p1 button 3 holds
    // {4,0,3,0} and slot 3 holds "M", so M must be in name list 0 and modules/macro/M.bin must
    // exist in the state.
    for (int n = 1; n <= 6; ++n) {
        const IniFile profile(dir.filePath(QStringLiteral("setting/p%1.bin").arg(n)));
        for (int b = 0; b < 16; ++b) {
            const QVariantList entry = StoreFiles::toList(profile.value(QStringLiteral("mouseKeyMatrix/%1").arg(b)));
            if (entry.size() < 3 || entry[0].toInt() != 4)
                continue;
            const QString name = StoreFiles::toText(profile.value(QStringLiteral("mouseMacroKey/%1").arg(entry[2].toInt())));
            if (!listed.contains(name) || !state.contains(modules + QStringLiteral("/macro/") + name + QStringLiteral(".bin")))
                broken << QStringLiteral("p%1 button %2 -> %3").arg(n).arg(b).arg(name);
        }
    }
    // Empty when every binding holds.
    return broken.join(QStringLiteral("; "));
}

// ---- what the next start makes of a state: the old state or the new one ----

QList<IniFile *> profilesOf(ProfileFiles &files);

// What start-up leaves for the macros. p4 is out of boundTo and slotNames because prepareTree
// gives its button 3 the macro Other.
struct MacroState
{
    QStringList listed;
    QSet<QString> files;      // macro names with a file
    QSet<QString> boundTo;    // names the buttons 3 of p1, p2, p3, p5, p6 play
    QSet<QString> slotNames;  // names their mouseMacroKey/3 hold
};

// Runs the start-up (completion of an interrupted operation, then the repair) on the state and
// describes the macros. `repaired` counts the bindings the repair had to reset.
MacroState afterStart(const Tree &state, int *repaired)
{
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    QTemporaryDir dir;
    writeOut(state, QStringLiteral("modules"), dir);
    ProfileFiles files(dir.filePath(QStringLiteral("setting")));
    const MacroStore store(dir.path());
    store.finishInterrupted(profilesOf(files), files.defaults());
    *repaired = store.repairBindings(profilesOf(files), files.defaults());
    MacroState m;
    for (const QVariant &v : NameListStore(dir.path()).getNameList(0))
        m.listed.append(v.toString());
    for (const QString &f : QDir(dir.filePath(QStringLiteral("macro"))).entryList({QStringLiteral("*.bin")}, QDir::Files))
        m.files.insert(f.chopped(4));
    for (int n : {1, 2, 3, 5, 6}) {
        const IniFile p(dir.filePath(QStringLiteral("setting/p%1.bin").arg(n)));
        const QString name = p.value(QStringLiteral("mouseMacroKey/3")).toString();
        m.slotNames.insert(name);
        if (StoreFiles::toList(p.value(QStringLiteral("mouseKeyMatrix/3"))).value(0).toInt() == 4)
            m.boundTo.insert(name);
    }
    // An intent record still present after start-up is added as a fake listed name, so no
    // old-or-new check can pass.
    if (QFile::exists(store.intentPath()))
        m.listed.append(QStringLiteral("<intent record left>"));
    return m;
}

// The rename of M to N: all on M, or all on N.
QString renameOldOrNew(const MacroState &m)
{
    // Everything is on name when name is listed with a file while other is neither, and every
    // button 3 and slot 3 of those profiles names it.
    const auto on = [&](const QString &name, const QString &other) {
        return m.listed.contains(name) && !m.listed.contains(other) && m.files.contains(name) && !m.files.contains(other)
               && m.boundTo == QSet<QString>{name} && m.slotNames == QSet<QString>{name};
    };
    if (on(QStringLiteral("M"), QStringLiteral("N")) || on(QStringLiteral("N"), QStringLiteral("M")))
        return {};
    return QStringLiteral("after the next start, neither the old nor the new state: listed %1, files %2, bound to %3")
        .arg(m.listed.join(u','), QStringList(m.files.values()).join(u','), QStringList(m.boundTo.values()).join(u','));
}

// A record naming another macro: M and Other stay as they were, listed, with their files.
QString bothKept(const MacroState &m)
{
    // Slot names are not checked here. M and Other must stay listed with their files, and the
    // buttons must play M alone.
    if (m.listed.contains(QStringLiteral("M")) && m.listed.contains(QStringLiteral("Other")) && m.files.contains(QStringLiteral("M"))
        && m.files.contains(QStringLiteral("Other")) && m.boundTo == QSet<QString>{QStringLiteral("M")})
        return {};
    return QStringLiteral("after the next start, a macro changed: listed %1, files %2, bound to %3")
        .arg(m.listed.join(u','), QStringList(m.files.values()).join(u','), QStringList(m.boundTo.values()).join(u','));
}

// The delete of M: M listed, with its file, bound; or none of these.
QString deleteOldOrNew(const MacroState &m)
{
    const QString M = QStringLiteral("M");
    // The old state is M listed, with its file and with the buttons bound to it. The new state is
    // none of these and no button bound to any macro.
    if ((m.listed.contains(M) && m.files.contains(M) && m.boundTo == QSet<QString>{M})
        || (!m.listed.contains(M) && !m.files.contains(M) && m.boundTo.isEmpty()))
        return {};
    return QStringLiteral("after the next start, neither the old nor the new state: listed %1, files %2, bound to %3")
        .arg(m.listed.join(u','), QStringList(m.files.values()).join(u','), QStringList(m.boundTo.values()).join(u','));
}

// ---- the operations ----

QList<IniFile *> profilesOf(ProfileFiles &files)
{
    // Declared earlier because afterStart needs it; gives each of the ProfileFiles::profileCount
    // profiles in order.
    QList<IniFile *> list;
    for (int n = 0; n < ProfileFiles::profileCount; ++n)
        list.append(files.profile(n));
    return list;
}

// If failure is empty, no call is made to fail; if oldOrNew is empty, the start-up check is
// skipped.
struct Operation
{
    const char *name;
    std::function<void(const QString &root)> run;  // root holds modules/ (and exchange/, usr/, home/)
    std::function<bool(const Call &)> failure;     // a call made to fail, or none
    std::function<QString(const MacroState &)> oldOrNew = {};  // after the next start
};

QList<Operation> operations()
{
    // The list is built afresh on each call, and both the data rows and the test index it, so its
    // order must stay the same. withFiles opens ProfileFiles on modules/setting and hands the
    // modules path on.
    const auto m = [](const QString &root) { return root + QStringLiteral("/modules"); };
    const auto withFiles = [m](std::function<void(ProfileFiles &, const QString &)> f) {
        return [m, f](const QString &root) {
            ProfileFiles files(m(root) + QStringLiteral("/setting"));
            f(files, m(root));
        };
    };
    // The names refer to what prepareTree set up: M bound on five profiles, Other on p4, Unbound
    // only in slot 5, Gone in slot 6 with no macro file, and a damaged p7.
    return {
        {"setData", withFiles([](ProfileFiles &f, const QString &) { f.setData(QStringLiteral("mouse/reportRate"), 2); }), {}},
        {"setGlobalData", withFiles([](ProfileFiles &f, const QString &) { f.setGlobalData(QStringLiteral("common/language"), QStringLiteral("Deutsch")); }), {}},
        {"batch of keys in two files", withFiles([](ProfileFiles &f, const QString &) {
             f.beginBatch();
             f.setGlobalData(QStringLiteral("mouse/profileNo"), 4);
             f.setDataList(QStringLiteral("mouse/dpiValueArray"), {400, 800, 1600, 3200, 4800, 6400, 8000, 12000});
             f.setData(QStringLiteral("mouse/currentDpiCount"), 3);
             f.commitBatch();
         }), {}},
        {"storeKeyMatrix", withFiles([](ProfileFiles &f, const QString &) {
             QVariantList src;
             for (int i = 0; i < 64; ++i)
                 src << (i % 4 == 0 ? 1 : i);
             f.storeKeyMatrix(src);
         }), {}},
        {"resetProfile", withFiles([](ProfileFiles &f, const QString &) { f.resetProfile(0); }), {}},
        {"loadProfile", withFiles([](ProfileFiles &f, const QString &d) { f.replaceProfile(1, d + QStringLiteral("/../exchange/in.pf")); }), {}},
        {"copyProfile", withFiles([](ProfileFiles &f, const QString &) { f.copyProfile(0, 4); }), {}},
        {"saveProfile", withFiles([](ProfileFiles &f, const QString &d) { f.exportProfile(0, d + QStringLiteral("/../exchange/out.pf")); }), {}},
        {"resetApconfig", withFiles([](ProfileFiles &f, const QString &) { f.resetGlobal(); }), {}},
        {"createMacroIni", [m](const QString &r) { MacroStore(m(r)).createMacroIni(QStringLiteral("Fresh"), 0); }, {}},
        {"saveMacroIni", [m](const QString &r) { MacroStore(m(r)).saveMacroIni(QStringLiteral("M"), {"1,B", "0,20", "2,B"}, 3); }, {}},
        {"loadMacroFile", [m](const QString &r) { MacroStore(m(r)).loadMacroFile(QStringLiteral("Imported"), r + QStringLiteral("/exchange/in.mc")); }, {}},
        {"saveMacroFile", [m](const QString &r) { MacroStore(m(r)).saveMacroFile(QStringLiteral("M"), r + QStringLiteral("/exchange/out.mc")); }, {}},
        {"deleteMacroIni", [m](const QString &r) { MacroStore(m(r)).deleteMacroIni(QStringLiteral("Unbound")); }, {}},
        {"renameMacro", withFiles([](ProfileFiles &f, const QString &d) { MacroStore(d).renameMacro(QStringLiteral("M"), QStringLiteral("N"), profilesOf(f)); }), {},
         renameOldOrNew},
        {"deleteMacro", withFiles([](ProfileFiles &f, const QString &d) { MacroStore(d).deleteMacro(QStringLiteral("M"), profilesOf(f), f.defaults()); }), {},
         deleteOldOrNew},
        {"renameMacro, third profile fails", withFiles([](ProfileFiles &f, const QString &d) { MacroStore(d).renameMacro(QStringLiteral("M"), QStringLiteral("N"), profilesOf(f)); }),
         [](const Call &c) { return c.kind == Call::Rename && c.b.endsWith(QLatin1String("setting/p3.bin")); }, renameOldOrNew},
        {"modifyMacroNameUpdateProfile", withFiles([](ProfileFiles &f, const QString &d) {
             MacroStore(d).modifyMacroNameUpdateProfile(QStringLiteral("Unbound"), QStringLiteral("U2"), profilesOf(f));
         }), {}},
        {"deleteMacroUpdateProfile", withFiles([](ProfileFiles &f, const QString &d) {
             MacroStore(d).deleteMacroUpdateProfile(QStringLiteral("Gone"), profilesOf(f), f.defaults());
         }), {}},
        {"finishInterrupted", withFiles([](ProfileFiles &f, const QString &d) {
             // The intent record is written as an interrupted rename of M to N would leave it, and
             // is then completed.
             AtomicFile::replace(MacroStore(d).intentPath(), "[pending]\nop=rename\nname=M\nnewName=N\n");
             MacroStore(d).finishInterrupted(profilesOf(f), f.defaults());
         }), {}, renameOldOrNew},
        {"finishInterrupted, record naming another macro", withFiles([](ProfileFiles &f, const QString &d) {
             // The record asks to rename M onto Other, a name already in use; both macros must
             // stay.
             AtomicFile::replace(MacroStore(d).intentPath(), "[pending]\nop=rename\nname=M\nnewName=Other\n");
             MacroStore(d).finishInterrupted(profilesOf(f), f.defaults());
         }), {}, bothKept},
        {"repairBindings", withFiles([](ProfileFiles &f, const QString &d) { MacroStore(d).repairBindings(profilesOf(f), f.defaults()); }), {}},
        {"updataNameList", [m](const QString &r) { NameListStore(m(r)).updataNameList(0, {"M", "Other", "Unbound", "New"}); }, {}},
        {"mouseSaveGundata", [m](const QString &r) { GunStore(m(r)).mouseSaveGundata(2, {"AKM", "L-Click", 12, 0, 30, 5}); }, {}},
        {"setXYSensitive", withFiles([](ProfileFiles &f, const QString &) { GunStore::setXYSensitive(f.current(), 0, 7); }), {}},
        {"damaged file kept aside", withFiles([](ProfileFiles &, const QString &d) {
             IniFile file(d + QStringLiteral("/setting/p7.bin"));  // holds a line without '='
             file.setValue(QStringLiteral("mouse/reportRate"), 1);
             file.sync();
         }), {}},
        {"setData, no room", withFiles([](ProfileFiles &f, const QString &) { f.setData(QStringLiteral("mouse/reportRate"), 2); }),
         [](const Call &c) { return c.kind == Call::Write; }},
        {"per-user copy", [](const QString &r) {
             DataFolder::choose(r + QStringLiteral("/usr/bin"), r + QStringLiteral("/modules"), r + QStringLiteral("/home/quillon"));
         }, {}},
        {"desktop pointer settings file", [](const QString &r) {
             KConfigText config;
             config.set(QStringLiteral("[Mouse]"), QStringLiteral("XLbInptPointerAcceleration"), QStringLiteral("0.5"));
             config.write(r + QStringLiteral("/home/.config/kcminputrc"));
         }, {}},
        {"per-user copy, no room", [](const QString &r) {
             // Only writes of more than eight bytes fail, so short writes get through and the copy
             // stops part-way.
             DataFolder::choose(r + QStringLiteral("/usr/bin"), r + QStringLiteral("/modules"), r + QStringLiteral("/home/quillon"));
         }, [](const Call &c) { return c.kind == Call::Write && c.data.size() > 8; }},
    };
}

void writeFile(const QString &path, const QByteArray &data)
{
    // A QVERIFY failing here returns from this helper only; the test goes on.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The shipped modules/ tree with macros bound in the profiles, exchange files, a damaged
// profile, and temporary files of killed writers beside some files.
void prepareTree(const QString &root)
{
    // p2 is set to 0600, so any replacement of it must keep a mode other than the default.
    const QString modules = root + QStringLiteral("/modules");
    QDirIterator it(QStringLiteral(QUILLON_SHIPPED_MODULES), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString rel = QDir(QStringLiteral(QUILLON_SHIPPED_MODULES)).relativeFilePath(source);
        if (rel.startsWith(QLatin1String("i18n/")) || rel.startsWith(QLatin1String("img/")))
            continue;  // not written by any operation; keeps the states small
        writeFile(modules + u'/' + rel, fileBytes(source));
    }
    QDir().mkpath(modules + QStringLiteral("/macro"));
    QDir().mkpath(root + QStringLiteral("/usr/bin"));
    QDir().mkpath(root + QStringLiteral("/home"));
    MacroStore store(modules);
    for (const char *name : {"M", "Other", "Unbound"}) {
        QVERIFY(store.createMacroIni(QString::fromLatin1(name), 0));
        QVERIFY(store.saveMacroIni(QString::fromLatin1(name), {"1,A", "2,A"}, 1));
    }
    QVERIFY(NameListStore(modules).updataNameList(0, {"M", "Other", "Unbound"}));
    for (int n = 1; n <= 6; ++n) {
        IniFile p(modules + QStringLiteral("/setting/p%1.bin").arg(n));
        // Button 3 of every profile plays the macro in slot 3: Other on p4 and M on the rest.
        p.setValue(QStringLiteral("mouseKeyMatrix/3"), QVariantList{4, 0, 3, 0});
        p.setValue(QStringLiteral("mouseMacroKey/3"), n == 4 ? QStringLiteral("Other") : QStringLiteral("M"));
        p.setValue(QStringLiteral("mouseMacroKey/5"), QStringLiteral("Unbound"));  // no button plays it
        p.setValue(QStringLiteral("mouseMacroKey/6"), QStringLiteral("Gone"));
        QVERIFY(p.sync());
    }
    ::chmod(QFile::encodeName(modules + QStringLiteral("/setting/p2.bin")).constData(), 0600);
    writeFile(modules + QStringLiteral("/setting/p7.bin"), fileBytes(modules + QStringLiteral("/setting/p7.bin")) + "a line without an equals sign\n");
    writeFile(root + QStringLiteral("/exchange/in.pf"), fileBytes(modules + QStringLiteral("/setting/pD.bin")) + "\n[extra]\nk=1\n");
    writeFile(root + QStringLiteral("/exchange/out.pf"), "an export from last week\n");
    writeFile(root + QStringLiteral("/exchange/in.mc"), "[config]\nindex=0\ntotal=1\nrepeat=2\ndid=-1\n\n[macro]\n0=\"1,C\"\n");
    writeFile(root + QStringLiteral("/exchange/out.mc"), "an old export\n");
    // These are named the way the writers name their temporary files. The test checks that those
    // beside a replaced file are removed.
    for (const char *stale : {"setting/.p1.bin.tmp-Kd83Js", "setting/.name.bin.tmp-0a9XcQ", "macro/.M.bin.tmp-Zz1234"})
        writeFile(modules + u'/' + QString::fromLatin1(stale), "half");
}

} // namespace

// Runs each operation of operations() once under a Recorder, then checks every crash state of
// every prefix of its calls.
class TestCrashStates : public QObject
{
    Q_OBJECT

private slots:
    void everyCrashStateHoldsEveryFileWhole_data()
    {
        // One row per operation, carrying its index into operations().
        QTest::addColumn<int>("index");
        const QList<Operation> ops = operations();
        for (int i = 0; i < ops.size(); ++i)
            QTest::newRow(ops[i].name) << i;
    }
    void everyCrashStateHoldsEveryFileWhole()
    {
        QFETCH(int, index);
        const Operation op = operations().at(index);
        QTemporaryDir dir;
        const QString root = dir.path();
        // A fresh tree per operation, read before the run. before gives the old contents, and
        // foldersBefore gives the folders that need no Mkdir.
        prepareTree(root);
        const Tree before = readTree(root);
        const QSet<QString> foldersBefore = readFolders(root);

        QList<Call> calls;
        {
            // Messages are silenced during the run. The recorder is destroyed at the end of the
            // block, which removes the seam before after is read.
            QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
            Recorder recorder(root);
            recorder.injectFailure = op.failure;
            op.run(root);
            calls = recorder.calls;
            qInstallMessageHandler(previous);
        }
        QVERIFY2(!calls.isEmpty(), "the operation made no file-system call");
        const QStringList outside = foldersOutsideTheSeam(foldersBefore, calls);
        QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("folders made outside the file-system seam: ") + outside.join(u',')));
        const Tree after = readTree(root);
        // The replay of all calls: its data is each file's final content, and boundAt lists the
        // files each name held.
        const Replay whole = replay(before, calls, calls.size());

        // A name may hold what it held before or any file the operation put under it whole.
        const auto allowed = [&](const QString &path, const File &f) {
            if (before.contains(path) && before[path].data == f.data)
                return true;
            for (const int inode : whole.boundAt.value(path))
                if (!whole.failedWrite[inode] && whole.data[inode] == f.data)
                    return true;
            return false;
        };
        QHash<QByteArray, QString> invariantCache, startCache;
        int states = 0;
        QStringList faults;
        // count runs up to calls.size() inclusive; that last count is the state right after the
        // operation returns.
        for (qsizetype count = 0; count <= calls.size(); ++count) {
            const Replay r = replay(before, calls, count);
            crashStates(before, r, [&](const Tree &state) {
                ++states;
                // After more than five faults, states are still counted but no longer checked.
                if (faults.size() > 5)
                    return;
                for (auto it = state.begin(); it != state.end(); ++it) {
                    if (isTemporary(it.key()))
                        continue;
                    if (!allowed(it.key(), *it))
                        faults << QStringLiteral("after %1 calls: %2 is neither whole old nor whole new (%3 bytes)")
                                      .arg(count).arg(it.key()).arg(it->data.size());
                    else if (before.contains(it.key()) && before[it.key()].mode != it->mode)
                        faults << QStringLiteral("after %1 calls: %2 has permissions %3, not %4")
                                      .arg(count).arg(it.key()).arg(it->mode, 0, 8).arg(before[it.key()].mode, 0, 8);
                }
                // A name of before that is missing from a state is a fault unless the run unlinked
                // it or renamed it away. This check runs only when the run made some directory
                // change.
                for (auto it = before.begin(); it != before.end(); ++it) {
                    if (!isTemporary(it.key()) && !state.contains(it.key()) && !whole.ops.isEmpty()) {
                        bool removed = false;
                        for (const DirOp &o : whole.ops)
                            removed |= (o.kind == Call::Unlink && o.a == it.key()) || (o.kind == Call::Rename && o.a == it.key());
                        if (!removed)
                            faults << QStringLiteral("after %1 calls: %2 is gone").arg(count).arg(it.key());
                    }
                }
                {
                    // Only the profiles, the name list and the macro files decide the invariant,
                    // so states equal in those share one result.
                    QByteArray key;
                    for (auto it = state.begin(); it != state.end(); ++it)
                        if (it.key().contains(QLatin1String("setting/p")) || it.key().contains(QLatin1String("name.bin"))
                            || it.key().contains(QLatin1String("/macro/")))
                            key += it.key().toUtf8() + '\0' + it->data + '\0';
                    if (!invariantCache.contains(key))
                        invariantCache.insert(key, bindingsWithoutMacro(state, QStringLiteral("modules")));
                    if (!invariantCache.value(key).isEmpty())
                        faults << QStringLiteral("after %1 calls: %2").arg(count).arg(invariantCache.value(key));
                }
                if (op.oldOrNew) {
                    // File numbers are part of the key because writeOut turns shared numbers into
                    // hard links.
                    QByteArray key;
                    for (auto it = state.begin(); it != state.end(); ++it)
                        if (it.key().startsWith(QLatin1String("modules/")))
                            key += it.key().toUtf8() + '\0' + it->data + '\0' + QByteArray::number(it->inode) + '\0';
                    if (!startCache.contains(key)) {
                        int repaired = 0;
                        const MacroState m = afterStart(state, &repaired);
                        QString fault = op.oldOrNew(m);
                        // Any binding the repair had to reset makes the result non-empty, which
                        // fails the state.
                        if (repaired)
                            fault += QStringLiteral(" %1 bindings repaired").arg(repaired);
                        startCache.insert(key, fault);
                    }
                    if (!startCache.value(key).isEmpty())
                        faults << QStringLiteral("after %1 calls: %2").arg(count).arg(startCache.value(key));
                }
                // Once the operation has returned, what it did is on the disk.
                if (count == calls.size()) {
                    // Every state after all calls must match the real tree after the run in every
                    // non-temporary name, in both content and presence.
                    for (auto it = after.begin(); it != after.end(); ++it)
                        if (!isTemporary(it.key()) && (!state.contains(it.key()) || state[it.key()].data != it->data))
                            faults << QStringLiteral("after the operation returned, %1 may still be lost").arg(it.key());
                    for (auto it = state.begin(); it != state.end(); ++it)
                        if (!isTemporary(it.key()) && !after.contains(it.key()))
                            faults << QStringLiteral("after the operation returned, %1 may come back").arg(it.key());
                }
            });
        }
        // Temporary files of killed writers beside a file that was replaced are gone.
        for (auto it = before.begin(); it != before.end(); ++it) {
            const QString name = QFileInfo(it.key()).fileName();
            if (!name.contains(QLatin1String(".tmp-")))
                continue;
            // For modules/setting/.p1.bin.tmp-Kd83Js, ".tmp-" starts at index 7 of the file name,
            // so mid(1, 6) gives "p1.bin" and the target is modules/setting/p1.bin.
            const QString target = folderOf(it.key()) + u'/' + name.mid(1, name.indexOf(QLatin1String(".tmp-")) - 1);
            bool replaced = false;
            for (const DirOp &o : whole.ops)
                replaced |= o.kind == Call::Rename && o.b == target;
            // A leftover is a fault only when the run renamed a file onto its target.
            if (replaced && after.contains(it.key()))
                faults << QStringLiteral("%1 was left beside %2").arg(it.key(), target);
        }
        faults.removeDuplicates();
        // Duplicates are removed and at most six faults are printed.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 6).join(u'\n')));
        // Reports the call count and the number of states checked. For operations with a start-up
        // check, it also reports how many distinct states start-up ran on.
        qInfo("%s: %lld calls, %d crash states checked%s", op.name, qlonglong(calls.size()), states,
              op.oldOrNew ? qPrintable(QStringLiteral(", %1 of them started from").arg(startCache.size())) : "");
    }
};

QTEST_GUILESS_MAIN(TestCrashStates)
#include "tst_crash_states.moc"

#pragma once
#include <QByteArray>
#include <QString>

// Replaces a file so that it holds either its complete old content or its complete new
// content, whatever fails (no space, quota, file-size limit, I/O error, read-only folder,
// the process killed half-way): the bytes go to a temporary file beside the target, every
// write and the final flush are checked, the data is synced to the disk, and only then is
// the temporary file renamed over the target, and the folder is synced. A target that is a
// symbolic link stays one: the file it points to is replaced (the temporary file lies beside
// that file). Temporary files of writers killed before their rename are removed.
//
// QSaveFile is not used: in Qt 6.4 its commit does not report a failed final flush of a
// small buffered write, and on a full disk it renamed an empty file over the target.
class AtomicFile
{
public:
    explicit AtomicFile(const QString &target);
    ~AtomicFile();  // an uncommitted temporary file is removed
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    bool open();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Flush, sync, rename. False (temporary file gone, target untouched) on any failure.
    bool commit();
    void discard();

    QString errorString() const { return error; }

    // The whole job for one block of bytes.
    static bool replace(const QString &target, const QByteArray &content, QString *errorString = nullptr);

private:
    bool fail(const QString &what);

    QString target;
    QString tmpName;
    int fd = -1;
    QString error;
};

#pragma once

#include "descriptor.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace platform {

// The values of a configuration write that stopped before its end, kept beside the program for
// each module apart until they are written or let go: one store for every configurator. It owns
// the folder (created for its owner only: the file names tell modules and the files hold their
// passwords; anything but a plain folder of the user's in its place, a link or a folder of another
// user included, is refused by name and left as it is), reads and writes only regular files in it,
// never through a link, moves a file that
// cannot be used aside once (so that it is said once), and notes each event in the program's log
// in the same words in every program. A program supplies its record format (the bytes of a file,
// and why a file's bytes cannot be used) and how it names a module ("(ROr-u, firmware 01.05, numer
// 123456)", "JQ-3/GSM nr 26031601"). The logs never hold a value, only what became of them.
//
// Each change opens the folder once, without following a link in its place, checks it through that
// descriptor (a folder of the user's, closed to its owner when others may use it) and makes, reads,
// renames and removes every file in it relative to the descriptor, so that the folder's name
// swapped for a link after the look changes nothing. A path elsewhere (a file beside the program an
// earlier version kept values in) is reached relative to a descriptor of its own folder, the file
// never through a link. A kept file others may read is closed to its owner when it is read or moved.
class KeptStore
{
public:
    // Writes one line to the program's daily log.
    using Log = std::function<void(const QString &text)>;
    struct Format
    {
        qint64 maxSize = 0; // no kept file of the program is larger
        bool text = false;  // Windows-1250 text: a NUL or another control character refuses a file
    };

    KeptStore(QString folder, Format format, Log log);

    const QString &folder() const { return m_folder; }
    // A file of the folder.
    QString filePath(const QString &name) const;

    // Whether anything is at path, a link that leads nowhere included.
    static bool present(const QString &path);
    // Why nothing can be kept in the folder: what stands in its place when that is not a folder (a
    // link named with where it leads), "„<folder>”: to jest dowiązanie symboliczne do „/tmp/x”, nie
    // folder; pozostawiono go bez zmian.", or a folder of another user, "„<folder>”: ten folder należy
    // do użytkownika „nobody”, nie do „jan”; pozostawiono go bez zmian."; empty when a folder of the
    // user's or nothing is there.
    QString folderRefusal() const;
    // Why the file at path is not the program's own to read, replace or remove: for a file of the
    // folder, the folder's refusal; else what stands in the file's place when it is not a regular
    // file ("to jest potok (FIFO), nie zwykły plik", a link with where it leads). Empty when a
    // regular file or nothing is there.
    QString refusal(const QString &path) const;
    // Why values could not be kept in the file at path now (the refusal, as a sentence that names
    // the file); empty when nothing stands in the way that the program can see beforehand.
    QString keepRefusal(const QString &path) const;
    // keepRefusal() of a file at path in whose place node stands ("to jest potok (FIFO), nie zwykły
    // plik").
    static QString nodeRefusal(const QString &path, const QString &node);

    // The bytes of a kept file: nullopt with an empty why when nothing is there, with the reason
    // when what is there cannot be read (not the program's own, too large, not text).
    std::optional<QByteArray> read(const QString &path, QString *why) const;

    // Keeps the values of a module in the file at path: the folder is made when missing, the file
    // is written whole through a temporary file, readable by its owner only. Logged when the file
    // changes ("zachowano ..."); a file that holds these bytes already is left as it is, with no
    // second line. False, and why, when it cannot be done (not logged: what became of the values is
    // the caller's to say, once for each event, see notKept()); also when the folder's name led
    // elsewhere by the time the file was in place (the file then goes, and why names what stands at
    // the folder's name now).
    // written: whether the file changed (false when it held these bytes already).
    bool keep(const QString &path, const QByteArray &bytes, const QString &module, QString *why,
              bool *written = nullptr);
    // Removes a kept file when it is a regular file (anything else stays); logged. True when it
    // went.
    bool remove(const QString &path);
    // A kept file that cannot be used (why): a regular file is moved aside (the name with
    // ".uszkodzony"), so that it is said once; anything else is left as it is, and said once in a
    // run. Logged. Returns what a box says of it ("Nie można użyć wartości przerwanego zapisu
    // konfiguracji zachowanych w pliku „…”: <why>.\nPlik przeniesiono do „….uszkodzony”; żadne
    // wartości z niego nie zostaną zaproponowane."), or of the folder when that is what stands in
    // the way ("Wartości przerwanych zapisów konfiguracji nie mogą być odczytane ani zachowane:
    // …"); empty when that has been said already in this run.
    // said: the reason that text gives of what stands in the way, as keepRefusal() words it (empty
    // when it names none that stays: a file moved aside).
    QString refuse(const QString &path, const QString &why, QString *said = nullptr);

    // Looked over as the program starts: each file of the folder whose name `ours` accepts that
    // cannot be used (not a regular file, not readable, or `check` finds its bytes unusable: why,
    // empty when they can be used) is refused as refuse() says; a folder the store refuses (no
    // folder, or another user's) is said too. Returns what is said, one text for each, for one
    // box; what it says is not said again at a read. reasons: what stands in the way as those texts
    // say it, each as keepRefusal() words it (see refuse()).
    QStringList review(const std::function<bool(const QString &name)> &ours,
                       const std::function<QString(const QString &path, const QByteArray &bytes)> &check,
                       QStringList *reasons = nullptr);

    // What became of a module's kept values, each a line of the log.
    // They are kept in the file at path (a keep() that changes the file says so itself).
    void kept(const QString &module, const QString &path) const;
    void offered(const QString &module, const QString &path) const;
    void unanswered(const QString &module) const;
    void taken(const QString &module) const;
    void left(const QString &module, const QString &path) const;
    void declined(const QString &module) const;
    void completed(const QString &module) const;
    // The values could not be kept (why): they are in the program's memory only.
    void notKept(const QString &module, const QString &why) const;
    // The values, held in memory only, were saved by the technician to a file of their choice.
    void savedElsewhere(const QString &module, const QString &path) const;
    // Any other event, in the program's own words.
    void note(const QString &text) const;

    // The moments of a change at which a test may put something else in the folder's place: the
    // folder opened (before it is checked and closed to its owner), before the temporary file of a
    // keep(), before its rename over the file, before a file is removed, before one is moved aside;
    // the folder made (before it is opened), its name not opened as a folder (before what stands
    // there is looked at), a link seen there (before it is read).
    enum class Step {
        FolderOpened,
        BeforeTemporary,
        BeforeRename,
        BeforeRemove,
        BeforeMoveAside,
        FolderMade,
        FolderNotOpened,
        FolderLooked
    };
    // Tests only: called at each step; an empty function, none.
    void setStepCall(std::function<void(Step step)> call) { m_step = std::move(call); }
    // Tests only: the user whose folder the store takes for its own (the one the program runs as).
    void setOwnUser(uid_t uid) { m_ownUser = uid; }

private:
    // The store's folder held through its descriptor (created for its owner only when asked):
    // closed when it cannot be used, with why (empty when it is missing), and whether what stands
    // there is refused (refused) rather than out of reach.
    Descriptor openFolder(bool create, QString *why, bool *refused = nullptr) const;
    // The folder of path held: the store's folder for a file of it, else path's own folder (reached
    // as its path says; it is not the store's).
    Descriptor openFolderOf(const QString &path, bool create, QString *why) const;
    bool inFolder(const QString &path) const;
    // read() and refuse() of a file of the folder held by folder.
    std::optional<QByteArray> readIn(int folder, const QString &path, QString *why) const;
    QString refuseIn(int folder, const QString &path, const QString &why, QString *said);
    // The folder refused (reason), said once in a run: what a box says of it, or empty.
    QString refuseFolder(const QString &reason, QString *said);
    // Why values written into the folder held by folder are not where its name leads now; empty when
    // they are.
    QString folderChanged(int folder) const;
    void at(Step step) const;

    QString m_folder;
    Format m_format;
    Log m_log;
    // Whether what key names is said for the first time in this run (it is said now).
    bool firstTime(const QString &key);

    QSet<QString> m_said; // what has been said of the nodes left as they are
    std::function<void(Step)> m_step;
    uid_t m_ownUser;
};

} // namespace platform

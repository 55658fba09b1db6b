#pragma once
#include <QAbstractListModel>
#include <QJSValue>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class SettingsBackend;
class MacroLibrary;

// One row per mouse button: the four code bytes of its function and the label the key list
// shows. Script callers use it as they used a list model: count, get(i), set(i, entry),
// setProperty(i, role, value).
class ButtonTable : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using Codes = std::array<int, 4>;
    enum Role { KeyCode0 = Qt::UserRole + 1, KeyCode1, KeyCode2, KeyCode3, KeyText };

    explicit ButtonTable(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows.size()); }
    Codes codes(int button) const { return rows.at(size_t(button)).codes; }
    QString text(int button) const { return rows.at(size_t(button)).text; }
    // Replaces entry `button`, or appends it when button is the count.
    void put(int button, const Codes &codes, const QString &text);

    Q_INVOKABLE QVariantMap get(int button) const;
    Q_INVOKABLE void set(int button, const QVariantMap &entry);
    Q_INVOKABLE void setProperty(int button, const QString &role, const QVariant &value);

signals:
    void countChanged();

private:
    struct Row
    {
        Codes codes;
        QString text;
    };
    std::vector<Row> rows;
};

// The buttons of the current profile as the window edits them: the 16 entries of the key
// matrix, the factory entries of the default profile, whether the list differs from the
// profile (needsSave), and the matrix stored and sent to the mouse.
class ButtonActions : public ButtonTable
{
    Q_OBJECT
    Q_PROPERTY(ButtonTable *factory READ factory CONSTANT)
    // Writable for the page's callers that still clear or raise the flag themselves.
    Q_PROPERTY(bool needsSave READ needsSave WRITE setNeedsSave NOTIFY needsSaveChanged)
    // The fire periods of the guns of fire modes 1-3, asked for whenever the matrix is sent
    // (a function returning three numbers); without one, 10 ms each.
    Q_PROPERTY(QJSValue periodSource READ periodSource WRITE setPeriodSource NOTIFY periodSourceChanged)
    // What puts a bound macro in its slot (a function of slot and name): the window's, whose
    // macro editor, once made, sends the macro as it holds it. Without one the macro library
    // sends the stored macro.
    Q_PROPERTY(QJSValue macroSender READ macroSender WRITE setMacroSender NOTIFY macroSenderChanged)
public:
    static constexpr int Buttons = 16;
    static constexpr int TypeMouse = 0, TypeFire = 1, TypeCombo = 2, TypeMedia = 3, TypeMacro = 4,
                         TypeDpi = 5, TypeWindows = 6, TypeShortcut = 7, TypeGun = 8;
    static constexpr int LeftButton = 0xF0;
    // What a button holds before anything was read, and when both its stored and its factory
    // entry are damaged.
    static const std::array<Codes, Buttons> builtInTable;

    explicit ButtonActions(SettingsBackend *backend, QObject *parent = nullptr);

    ButtonTable *factory() const { return factoryTable; }
    bool needsSave() const { return unsaved; }
    void setNeedsSave(bool value);
    QJSValue periodSource() const { return periods; }
    void setPeriodSource(const QJSValue &source);
    QJSValue macroSender() const { return sender; }
    void setMacroSender(const QJSValue &f);
    // A front end without a script engine hands the periods in this way.
    void setPeriodFunction(std::function<QVariantList()> f) { periodFunction = std::move(f); }
    // Puts bound macros in their slots when no macroSender is set.
    void setMacroLibrary(MacroLibrary *library) { macros = library; }

    // One code byte from a stored value (a whole number 0...255, or its decimal text), else -1.
    static int byteOf(const QVariant &value);
    // The four codes of a stored entry; nothing when it is not exactly four code bytes.
    static std::optional<Codes> entryOf(const QVariant &list);
    // The label of a function: texts are the key-assignment texts, keyNames the names of the
    // key codes (in the order of keyCodes()), macroName the macro bound to a slot.
    static QString label(const Codes &codes, const QStringList &texts, const QStringList &keyNames,
                         const std::function<QString(int)> &macroName);
    static const std::vector<int> &keyCodes();
    static QString keyName(int code, const QStringList &keyNames);

    // The texts labels are made of: the key-assignment dialog's and the key names.
    Q_INVOKABLE void setTexts(const QVariant &assignTexts, const QVariant &keyNames);
    Q_INVOKABLE QString labelOf(const QVariant &codes);
    // The same with other texts (the key-assignment dialog's own).
    Q_INVOKABLE QString labelWith(const QVariant &codes, const QVariant &assignTexts, const QVariant &keyNames);

    // Reads the current profile (a damaged entry takes its factory entry); with send, puts the
    // bound macros in their slots and sends the matrix.
    Q_INVOKABLE void load(bool send);
    // Stores the list in the profile, and sends it with send.
    Q_INVOKABLE void save(bool send);
    Q_INVOKABLE void revert();
    // Every button back to its factory entry; nothing reaches the mouse before saving.
    Q_INVOKABLE void defaults();
    // Sends the matrix the profile holds (not the list's unsaved edits).
    Q_INVOKABLE void sendStored();
    // The key-assignment dialog's choice for a button; a macro is bound to its slot.
    Q_INVOKABLE void setEntry(int button, const QVariantList &codes, const QString &text);
    Q_INVOKABLE void bindMacro(int slot, const QString &name);
    // The macro the profile binds to macro slot `slot` ("" for none).
    Q_INVOKABLE QString boundMacro(int slot) const { return profileMacro(slot); }
    // The key-assignment dialog's function for a button, taken when it differs from the entry:
    // other codes, or a macro on the same slot but another than the one bound there. True when
    // the entry changed.
    Q_INVOKABLE bool choose(int button, const QVariantList &codes, const QString &text, const QString &macroName);
    // The button's factory entry, at once; false when it holds that already.
    Q_INVOKABLE bool toFactory(int button);
    // Unsaved is what differs from the stored entries now.
    Q_INVOKABLE void edited();
    Q_INVOKABLE bool differsFromProfile() const;
    // True when `selected` is the only button that clicks left: it must not be reassigned.
    Q_INVOKABLE bool checkOneLeftKey(int selected) const;

signals:
    void needsSaveChanged();
    void periodSourceChanged();
    void macroSenderChanged();

private:
    QVariantList matrixOf(const ButtonTable &table) const;
    QVariantList storedMatrix() const;
    QVariantList gunPeriods();
    QString profileMacro(int slot) const;
    QString labelOf(const Codes &codes) const;
    void sendMacros();
    void sendMacro(int slot, const QString &name);

    SettingsBackend *store;
    MacroLibrary *macros = nullptr;
    ButtonTable *factoryTable;
    bool unsaved = false;
    QJSValue periods;
    QJSValue sender;
    std::function<QVariantList()> periodFunction;
    QStringList assignTexts;
    QStringList names;
};

// Runs the QML tests of the main page against recording stand-ins for the three objects the
// program publishes to QML (ui_View, hid, ui_Ctl).
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QVariant>
#include <QtQuickTest>

class FakeView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap globals MEMBER globals)
    Q_PROPERTY(QVariantList calls MEMBER calls)
    Q_PROPERTY(QVariantList enabledLog MEMBER enabledLog)
    Q_PROPERTY(int currentDPI MEMBER currentDPI)
    Q_PROPERTY(int currentProfile MEMBER currentProfile)
public:
    QVariantMap globals;
    QVariantList calls;
    QVariantList enabledLog;
    int currentDPI = 1;
    int currentProfile = 1;

    Q_INVOKABLE QVariant getGlobalData(QVariant key)
    {
        calls << QStringLiteral("getGlobalData ") + key.toString();
        return globals.value(key.toString());
    }
    Q_INVOKABLE QStringList getLangStrings(QString typeStr, QString langCode)
    {
        calls << QStringLiteral("getLangStrings %1 %2").arg(typeStr, langCode);
        return {typeStr + QLatin1Char(':') + langCode};
    }
    Q_INVOKABLE QVariant mouseGetCurrentDPI() { return currentDPI; }
    Q_INVOKABLE QVariant mouseReadCurrentProfile()
    {
        calls << QStringLiteral("mouseReadCurrentProfile");
        return currentProfile;
    }
    Q_INVOKABLE void setEnabled(bool enabled) { enabledLog << enabled; }
    Q_INVOKABLE void setCurrentProfile(int profile)
    {
        calls << QStringLiteral("setCurrentProfile %1").arg(profile);
    }
    Q_INVOKABLE void reset()
    {
        globals.clear();
        calls.clear();
        enabledLog.clear();
        currentDPI = 1;
        currentProfile = 1;
    }
};

class FakeLink : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList calls MEMBER calls)
public:
    QVariantList calls;
    Q_INVOKABLE void hid560_02H_SetCurrentProfile(uchar profile)
    {
        calls << QStringLiteral("02H %1").arg(profile);
    }
    Q_INVOKABLE void reset() { calls.clear(); }
};

class FakeControler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList calls MEMBER calls)
public:
    QVariantList calls;
    Q_INVOKABLE void onMinimize() { calls << QStringLiteral("minimize"); }
    Q_INVOKABLE void onClose() { calls << QStringLiteral("close"); }
    Q_INVOKABLE void onXChanged(int x) { calls << QStringLiteral("x %1").arg(x); }
    Q_INVOKABLE void onYChanged(int y) { calls << QStringLiteral("y %1").arg(y); }
    Q_INVOKABLE void reset() { calls.clear(); }
};

class Setup : public QObject
{
    Q_OBJECT
    FakeView view;
    FakeLink link;
    FakeControler controler;
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->rootContext()->setContextProperty(QStringLiteral("ui_View"), &view);
        engine->rootContext()->setContextProperty(QStringLiteral("hid"), &link);
        engine->rootContext()->setContextProperty(QStringLiteral("ui_Ctl"), &controler);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(qml_main, Setup)
#include "tst_qml_main.moc"

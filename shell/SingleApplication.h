#pragma once
#include <QApplication>
#include <QString>

class LocalListener;
class QLocalSocket;

// A GUI application of which one copy runs per executable and user. The first instance listens
// on a local socket; a later one finds it there and can hand it a text message.
class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    SingleApplication(int &argc, char **argv);
    ~SingleApplication() override;

    bool isRunning() const { return running; }
    // This instance listens for later ones. When it neither listens nor found a running one, a
    // later start could not find it either: the caller must not go on as the one instance.
    bool isListening() const;
    // What stands in the way of listening (one line); empty when it listens.
    QString endpointProblem() const { return problem; }
    // Sends message to the running instance and waits up to timeout ms for its acknowledgement.
    bool sendMessage(const QString &message, int timeout = 5000);

    // Socket path derived from the executable's absolute path and the user; copies of the
    // program in different folders do not see each other. Empty when the user has no private
    // folder for it.
    static QString endpointFor(const QString &executablePath);

signals:
    void messageReceived(const QString &message);

private:
    void acceptConnection(QLocalSocket *socket);

    QString endpoint;
    QString problem;
    LocalListener *server = nullptr;
    bool running = false;
};

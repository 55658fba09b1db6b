// Holds the QML page and images compiled in by qt_add_resources.
